/*
 * Checks a Lua module that loads protobuf schemas at run time and converts between Lua tables and
 * protobuf bytes. The schemas are built here as descriptor messages, serialized into descriptor
 * sets and handed to each Lua state as global strings, so no generated code or schema file is
 * needed. Tests run Lua chunks that load a set first and then encode or decode by message name;
 * the empty string returned to C++ means the chunk passed. Problems with input bytes or schemas
 * come back as nil and a message, while misuse by the script raises an error. The schema belongs
 * to the Lua state, so what one test loads does not reach another.
 */
#include "src/lua/modules/LuaPbModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.pb.h>
#include <lua.hpp>

#include <initializer_list>
#include <ostream>
#include <string>

namespace {

using ::testing::HasSubstr;
namespace gpb = google::protobuf;
using Field = gpb::FieldDescriptorProto;

// typeName is needed for message and enum fields only, and starts with a dot because it is fully
// qualified. The returned field is still owned by message; callers use it to add what only some
// fields need, such as a oneof index or a default.
Field* AddField(gpb::DescriptorProto* message, const std::string& name, int number, Field::Type type,
                Field::Label label = Field::LABEL_OPTIONAL, const std::string& typeName = "") {
  Field* field = message->add_field();
  field->set_name(name);
  field->set_number(number);
  field->set_type(type);
  field->set_label(label);
  if (!typeName.empty()) {
    field->set_type_name(typeName);
  }
  return field;
}

// A map field of game.Player.
void AddMapField(gpb::DescriptorProto* message, const std::string& name, const std::string& entryName, int number,
                 Field::Type keyType, Field::Type valueType, const std::string& valueTypeName = "") {
  // Protobuf describes a map as a repeated field of a nested entry message with key as field 1 and
  // value as field 2. The entry's name must be the field's name in camel case plus "Entry", so
  // attrs goes with AttrsEntry.
  gpb::DescriptorProto* entry = message->add_nested_type();
  entry->set_name(entryName);
  // Without this option the field would be an ordinary list of key and value messages.
  entry->mutable_options()->set_map_entry(true);
  AddField(entry, "key", 1, keyType);
  AddField(entry, "value", 2, valueType, Field::LABEL_OPTIONAL, valueTypeName);
  // The type name is fixed to game.Player, so the helper does not fit other messages.
  AddField(message, name, number, Field::TYPE_MESSAGE, Field::LABEL_REPEATED, ".game.Player." + entryName);
}

gpb::FileDescriptorProto Proto3File(const std::string& name, const std::string& package) {
  gpb::FileDescriptorProto file;
  file.set_name(name);
  file.set_package(package);
  // A descriptor without a syntax counts as proto2, which has other rules for presence, defaults
  // and enums.
  file.set_syntax("proto3");
  return file;
}

// common.proto: enum Job, message Item, message Node (recursive).
gpb::FileDescriptorProto CommonFile(bool changed = false) {
  gpb::FileDescriptorProto file = Proto3File("common.proto", "game");
  gpb::EnumDescriptorProto* job = file.add_enum_type();
  job->set_name("Job");
  int number = 0;
  // Numbers follow the order of the names: 0, 1, 2. A proto3 enum has to begin with zero, and that
  // value is the default for an unset job.
  for (const char* value : {"JOB_NONE", "WARRIOR", "MAGE"}) {
    gpb::EnumValueDescriptorProto* entry = job->add_value();
    entry->set_name(value);
    entry->set_number(number++);
  }
  gpb::DescriptorProto* item = file.add_message_type();
  item->set_name("Item");
  AddField(item, "id", 1, Field::TYPE_INT32);
  // The changed variant renames field 2 but keeps the file's name, which makes it a conflicting
  // definition of common.proto.
  AddField(item, changed ? "amount" : "count", 2, Field::TYPE_INT64);
  gpb::DescriptorProto* node = file.add_message_type();
  node->set_name("Node");
  AddField(node, "value", 1, Field::TYPE_INT32);
  // A node may contain another node, which lets a test feed in a Lua table that refers to itself.
  AddField(node, "next", 2, Field::TYPE_MESSAGE, Field::LABEL_OPTIONAL, ".game.Node");
  return file;
}

// game.proto (imports common.proto): message Player with one field of every kind.
gpb::FileDescriptorProto GameFile() {
  gpb::FileDescriptorProto file = Proto3File("game.proto", "game");
  // Job and Item are defined in the other file, so their names resolve only through this import.
  file.add_dependency("common.proto");
  gpb::DescriptorProto* player = file.add_message_type();
  player->set_name("Player");
  AddField(player, "name", 1, Field::TYPE_STRING);
  AddField(player, "level", 2, Field::TYPE_INT32);
  AddField(player, "gold", 3, Field::TYPE_UINT32);
  AddField(player, "exp", 4, Field::TYPE_INT64);
  AddField(player, "uid", 5, Field::TYPE_UINT64);
  AddField(player, "speed", 6, Field::TYPE_FLOAT);
  AddField(player, "ratio", 7, Field::TYPE_DOUBLE);
  AddField(player, "online", 8, Field::TYPE_BOOL);
  AddField(player, "avatar", 9, Field::TYPE_BYTES);
  AddField(player, "job", 10, Field::TYPE_ENUM, Field::LABEL_OPTIONAL, ".game.Job");
  AddField(player, "weapon", 11, Field::TYPE_MESSAGE, Field::LABEL_OPTIONAL, ".game.Item");
  AddField(player, "bag", 12, Field::TYPE_MESSAGE, Field::LABEL_REPEATED, ".game.Item");
  AddField(player, "scores", 13, Field::TYPE_INT32, Field::LABEL_REPEATED);
  AddMapField(player, "attrs", "AttrsEntry", 14, Field::TYPE_STRING, Field::TYPE_INT32);
  AddMapField(player, "slots", "SlotsEntry", 15, Field::TYPE_INT32, Field::TYPE_MESSAGE, ".game.Item");
  // Members refer to a oneof by its position among the declarations. This one is added first and
  // is therefore index 0.
  player->add_oneof_decl()->set_name("target");
  AddField(player, "npc", 16, Field::TYPE_STRING)->set_oneof_index(0);
  AddField(player, "monster", 17, Field::TYPE_INT32)->set_oneof_index(0);
  AddField(player, "jobs", 18, Field::TYPE_ENUM, Field::LABEL_REPEATED, ".game.Job");
  // proto3 `optional int32 hp = 19;`
  player->add_oneof_decl()->set_name("_hp");
  Field* hp = AddField(player, "hp", 19, Field::TYPE_INT32);
  hp->set_oneof_index(1);
  // Marks the oneof as a mere carrier of presence, so that hp is an optional field and not a
  // choice between members.
  hp->set_proto3_optional(true);
  return file;
}

// legacy.proto (proto2): required fields, defaults and a closed enum.
gpb::FileDescriptorProto LegacyFile() {
  // No syntax is set, which makes this a proto2 file.
  gpb::FileDescriptorProto file;
  file.set_name("legacy.proto");
  file.set_package("legacy");
  gpb::DescriptorProto* login = file.add_message_type();
  login->set_name("Login");
  gpb::EnumDescriptorProto* kind = login->add_enum_type();
  kind->set_name("Kind");
  kind->add_value()->set_name("GUEST");
  // Proto2 allows an enum without a zero value. This one is closed, so a number such as 7 is
  // refused, while the open game.Job accepts it.
  kind->mutable_value(0)->set_number(1);
  kind->add_value()->set_name("MEMBER");
  kind->mutable_value(1)->set_number(2);
  AddField(login, "account", 1, Field::TYPE_STRING, Field::LABEL_REQUIRED);
  // Descriptors carry defaults as text, even for numbers.
  AddField(login, "zone", 2, Field::TYPE_INT32)->set_default_value("1");
  AddField(login, "kind", 3, Field::TYPE_ENUM, Field::LABEL_OPTIONAL, ".legacy.Login.Kind");
  AddField(login, "notes", 4, Field::TYPE_STRING, Field::LABEL_REPEATED);
  return file;
}

// stamp.proto: imports the standard timestamp type without carrying it.
gpb::FileDescriptorProto StampFile() {
  gpb::FileDescriptorProto file = Proto3File("stamp.proto", "game");
  // The set made from this file leaves the import out, so loading works only if the timestamp
  // definition is supplied from elsewhere.
  file.add_dependency("google/protobuf/timestamp.proto");
  gpb::DescriptorProto* event = file.add_message_type();
  event->set_name("Event");
  AddField(event, "at", 1, Field::TYPE_MESSAGE, Field::LABEL_OPTIONAL, ".google.protobuf.Timestamp");
  return file;
}

// A file whose field names a type that exists nowhere.
gpb::FileDescriptorProto BrokenFile() {
  gpb::FileDescriptorProto file = Proto3File("broken.proto", "game");
  gpb::DescriptorProto* message = file.add_message_type();
  message->set_name("Broken");
  // The descriptor can be built and serialized all the same; the missing type shows up only when
  // the file is loaded.
  AddField(message, "what", 1, Field::TYPE_MESSAGE, Field::LABEL_OPTIONAL, ".game.Missing");
  return file;
}

// Makes a file with no messages, just one import, which is all that a cycle of two files needs.
gpb::FileDescriptorProto Importing(const std::string& name, const std::string& import) {
  gpb::FileDescriptorProto file = Proto3File(name, "cycle");
  file.add_dependency(import);
  return file;
}

// Keeps the files in the order given, so the caller decides whether an import comes before or
// after the file that needs it.
std::string SetOf(std::initializer_list<gpb::FileDescriptorProto> files) {
  gpb::FileDescriptorSet set;
  for (const gpb::FileDescriptorProto& file : files) {
    *set.add_file() = file;
  }
  return set.SerializeAsString();
}

class LuaPbModuleTest : public ::testing::Test {
protected:
  void SetUp() override { L_ = NewState(); }
  void TearDown() override { lua_close(L_); }

  // Static and separate from SetUp so that a test can make a second, independent state. The caller
  // has to close it.
  static lua_State* NewState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L, LuaModules::OpenPbModule);
    lua_setfield(L, -2, "pb");
    lua_pop(L, 1);
    // Game files in reverse dependency order: load sorts them out.
    SetGlobal(L, "SET_ALL", SetOf({GameFile(), CommonFile()}));
    SetGlobal(L, "SET_COMMON", SetOf({CommonFile()}));
    SetGlobal(L, "SET_COMMON_CHANGED", SetOf({CommonFile(true)}));
    SetGlobal(L, "SET_GAME_ONLY", SetOf({GameFile()}));
    SetGlobal(L, "SET_LEGACY", SetOf({LegacyFile()}));
    SetGlobal(L, "SET_STAMP", SetOf({StampFile()}));
    // The valid file comes first, so a loader that adds files one at a time would already have
    // taken legacy.proto when broken.proto fails.
    SetGlobal(L, "SET_LEGACY_AND_BROKEN", SetOf({LegacyFile(), BrokenFile()}));
    SetGlobal(L, "SET_CYCLE", SetOf({Importing("a.proto", "b.proto"), Importing("b.proto", "a.proto")}));
    return L;
  }

  static void SetGlobal(lua_State* L, const char* name, const std::string& bytes) {
    // Passes the length explicitly, because serialized descriptors may contain zero bytes that
    // would end a C string early.
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, name);
  }

  // Runs `code` with `pb` in scope; returns the error message, or "" on success.
  static std::string Run(lua_State* L, const std::string& code) {
    const std::string chunk = "local pb = require 'pb'\n" + code;
    // A chunk that does not compile and one that fails while running both leave a single message
    // on the stack, so syntax errors in a test's code are reported like failed asserts.
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=test") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
      std::string message = lua_tostring(L, -1);
      lua_pop(L, 1);
      return message;
    }
    return "";
  }
  // Shorthand for the fixture's own state; tests with a second state call the static form.
  std::string Run(const std::string& code) { return Run(L_, code); }

  lua_State* L_ = nullptr;
};

TEST_F(LuaPbModuleTest, EveryKindOfFieldRoundTrips) {
  // The values sit at the edges of their types: 4294967295 is the largest uint32, and -1 in uid
  // stands for all 64 bits set, since Lua has no unsigned integers. 1.5 is exact in a 32-bit float
  // and so compares equal after the trip. Enum values may be given by name or number, and known
  // ones come back as names, so jobs = {'WARRIOR', 2} returns 'WARRIOR' and 'MAGE'. bag[1] was
  // written without a count and reads back with the default 0.
  EXPECT_EQ(Run(R"(
    assert(pb.load(SET_ALL))
    local player = {
      name = '勇者', level = -150, gold = 4294967295, exp = math.mininteger, uid = -1,
      speed = 1.5, ratio = 0.1, online = true, avatar = '\0\1\255', job = 'MAGE',
      weapon = {id = 7, count = math.maxinteger},
      bag = {{id = 1}, {id = 2, count = 3}}, scores = {1, -2, 3},
      attrs = {str = 5, agi = -1}, slots = {[1] = {id = 9}, [-4] = {id = 10}},
      npc = 'guard', jobs = {'WARRIOR', 2}, hp = 0,
    }
    local back = assert(pb.decode('game.Player', pb.encode('game.Player', player)))
    assert(back.name == '勇者' and back.level == -150 and back.gold == 4294967295)
    assert(back.exp == math.mininteger and math.type(back.exp) == 'integer')
    assert(back.uid == -1, 'uint64 keeps all 64 bits')
    assert(back.speed == 1.5 and math.type(back.speed) == 'float' and back.ratio == 0.1)
    assert(back.online == true and back.avatar == '\0\1\255' and back.job == 'MAGE')
    assert(back.weapon.id == 7 and back.weapon.count == math.maxinteger)
    assert(#back.bag == 2 and back.bag[1].id == 1 and back.bag[1].count == 0 and back.bag[2].count == 3)
    assert(#back.scores == 3 and back.scores[2] == -2)
    assert(back.attrs.str == 5 and back.attrs.agi == -1)
    assert(back.slots[1].id == 9 and back.slots[-4].id == 10)
    assert(back.npc == 'guard' and back.monster == nil)
    assert(back.jobs[1] == 'WARRIOR' and back.jobs[2] == 'MAGE')
    assert(back.hp == 0, 'a set proto3 optional field is kept even at its default')
  )"),
            "");
}

TEST_F(LuaPbModuleTest, WireBytesAndDecodedDefaults) {
  // A tag is the field number times 8 plus the wire type, so level (field 2, varint) starts with
  // 16. The value 150 does not fit in 7 bits: its low 7 bits are 22, written as 22 + 128 = 150 to
  // say that more follows, and then comes 1. For legacy.Login an unset zone reads as nil and not
  // as its declared default 1, so a script can tell an absent field from one that was set to 1.
  EXPECT_EQ(Run(R"(
    assert(pb.load(SET_ALL))
    assert(pb.encode('game.Player', {level = 150}) == '\16\150\1')
    assert(pb.encode('.game.Item', {id = 1}) == '\8\1', 'a leading dot is accepted')
    assert(pb.encode('game.Player', {}) == '')
    assert(pb.encode('game.Player', {ratio = 2}) == pb.encode('game.Player', {ratio = 2.0}))

    -- fields without presence come back with their defaults; others only when set
    local p = assert(pb.decode('game.Player', ''))
    assert(p.name == '' and p.level == 0 and p.gold == 0 and p.exp == 0 and p.uid == 0)
    assert(p.speed == 0 and math.type(p.speed) == 'float' and p.online == false and p.avatar == '')
    assert(p.job == 'JOB_NONE')
    assert(type(p.bag) == 'table' and #p.bag == 0 and next(p.attrs) == nil and next(p.slots) == nil)
    assert(p.weapon == nil and p.npc == nil and p.monster == nil and p.hp == nil)

    -- a oneof member at its default value is still set
    assert(pb.decode('game.Player', pb.encode('game.Player', {monster = 0})).monster == 0)
    -- an unknown number of an open enum comes back as the number
    assert(pb.decode('game.Player', pb.encode('game.Player', {job = 7})).job == 7)

    assert(pb.load(SET_LEGACY))
    local login = assert(pb.decode('legacy.Login', pb.encode('legacy.Login', {account = 'a'})))
    assert(login.account == 'a' and login.zone == nil and login.kind == nil and #login.notes == 0)
    login = pb.decode('legacy.Login', pb.encode('legacy.Login', {account = 'a', zone = 1, kind = 'MEMBER'}))
    assert(login.zone == 1 and login.kind == 'MEMBER')
  )"),
            "");
}

TEST_F(LuaPbModuleTest, BadBytesGiveNilAndAMessageNeverACrash) {
  // The first case is a varint that does not end, because 255 says that another byte follows. In
  // '\18\1' the tag announces one byte of data and none is there. The random part is seeded, so a
  // failure can be repeated with the same Lua. It accepts a table or a message, as random bytes
  // may happen to be valid, but a raised error fails the test.
  EXPECT_EQ(Run(R"(
    assert(pb.load(SET_ALL))
    assert(pb.load(SET_LEGACY))
    local full = pb.encode('game.Player', {name = 'abc', bag = {{id = 1}}})
    local cases = {
      {'game.Player', '\255\255\255'},
      {'game.Player', full:sub(1, #full - 1)},
      {'game.Player', '\18\1'},
      {'game.Player', '\10\1\255'},     -- proto3 string that is not UTF-8
      {'game.Player', '\7'},            -- wire type 7 does not exist
      {'legacy.Login', ''},             -- required field missing
    }
    for i, c in ipairs(cases) do
      local value, err = pb.decode(c[1], c[2])
      assert(value == nil, 'case ' .. i .. ' decoded')
      assert(err:find("pb.decode: cannot decode '" .. c[1] .. "'", 1, true), err)
    end
    local _, err = pb.decode('legacy.Login', '')
    assert(err:find('missing required fields account', 1, true), err)

    math.randomseed(7)
    for _ = 1, 3000 do
      local bytes = {}
      for k = 1, math.random(0, 40) do bytes[k] = string.char(math.random(0, 255)) end
      local ok, value, message = pcall(pb.decode, 'game.Player', table.concat(bytes))
      assert(ok, value)
      assert(type(value) == 'table' or type(message) == 'string')
    end
  )"),
            "");
}

TEST_F(LuaPbModuleTest, LoadResolvesImportsAndFailsWithoutChangingTheSchema) {
  // The steps build on each other, so their order matters: SET_GAME_ONLY is refused at first and
  // accepted once SET_COMMON is in. After each refusal of new types, an encode shows that nothing
  // was kept, and it goes through pcall because encode raises where load returns nil and a
  // message. After the conflicting file, count still encodes as field 2, tag 16, so the first
  // definition stayed in force.
  EXPECT_EQ(Run(R"(
    local ok, err = pb.load('\255\255')
    assert(ok == nil and err:find('not a serialized FileDescriptorSet'), err)

    ok, err = pb.load(SET_GAME_ONLY)
    assert(ok == nil and err:find("'game.proto' imports 'common.proto', which is not loaded", 1, true), err)
    assert(not pcall(pb.encode, 'game.Player', {}), 'nothing of the failed set was kept')

    assert(pb.load(SET_COMMON))
    assert(pb.load(SET_GAME_ONLY), 'the import is now satisfied by the earlier load')
    assert(pb.load(SET_COMMON), 'the same file again is accepted')
    assert(pb.load(SET_ALL))

    ok, err = pb.load(SET_COMMON_CHANGED)
    assert(ok == nil and err:find("'common.proto' is already loaded with different contents", 1, true), err)
    assert(pb.encode('game.Item', {count = 1}) == '\16\1', 'the first definition still holds')

    ok, err = pb.load(SET_LEGACY_AND_BROKEN)
    assert(ok == nil and err:find("cannot load 'broken.proto'", 1, true) and err:find('game.Missing', 1, true), err)
    assert(not pcall(pb.encode, 'legacy.Login', {account = 'a'}), 'a failed load adds nothing')

    ok, err = pb.load(SET_CYCLE)
    assert(ok == nil and err:find('import each other in a cycle', 1, true), err)

    -- the standard timestamp type comes from the library
    assert(pb.load(SET_STAMP))
    local e = pb.decode('game.Event', pb.encode('game.Event', {at = {seconds = 5, nanos = 1}}))
    assert(e.at.seconds == 5 and e.at.nanos == 1)
  )"),
            "");
}

// A type loaded in one state is unknown in another, and closing the other state does not disturb
// the first. Clearing package.loaded at the end makes require run the opener again: it returns a
// new module table, yet game.Item is still known, so the schema is tied to the state and not to
// the table.
TEST_F(LuaPbModuleTest, EachLuaStateHasItsOwnSchema) {
  ASSERT_EQ(Run("assert(pb.load(SET_ALL))"), "");
  lua_State* other = NewState();
  // The other state has the descriptor bytes as globals but did not call pb.load, so the type is
  // unknown there.
  EXPECT_THAT(Run(other, "pb.encode('game.Item', {})"), HasSubstr("unknown message type 'game.Item'"));
  lua_close(other);
  EXPECT_EQ(Run("assert(pb.encode('game.Item', {id = 1}))"), "");
  // opening the module again in the same state shares the schema
  EXPECT_EQ(Run("package.loaded.pb = nil assert(require('pb') ~= pb) assert(require('pb').encode('game.Item', {}))"),
            "");
}

struct PbErrorCase {
  const char* code;
  // A part of the message that is enough to identify the error; prefixes such as the chunk
  // position may be left out.
  const char* message;
};

// Makes GoogleTest show the Lua code of a failing case.
void PrintTo(const PbErrorCase& c, std::ostream* os) { *os << c.code; }

class LuaPbModuleErrorTest : public LuaPbModuleTest, public ::testing::WithParamInterface<PbErrorCase> {};

TEST_P(LuaPbModuleErrorTest, EncodeRaisesAnErrorNamingTheField) {
  // Each case starts in a new state and needs both schemas. ASSERT stops here if loading fails, so
  // that the case does not end in a misleading "unknown message type".
  ASSERT_EQ(Run("assert(pb.load(SET_ALL)) assert(pb.load(SET_LEGACY))"), "");
  // A case that raises nothing gives "", which does not contain the expected text and so fails.
  EXPECT_THAT(Run(GetParam().code), HasSubstr(GetParam().message));
}

// 2^31 // 1 is a float with a whole value: it counts as an integer and then fails the int32 range,
// whose maximum is 2147483647, whereas 1.5 already fails as an integer. An error in a nested table
// names the inner message's field, so a bad weapon id is reported as game.Item.id. Keys 1 and 3
// without 2 are not an array. The node that contains itself would recurse without end, so the
// limit of 100 levels has to stop it.
INSTANTIATE_TEST_SUITE_P(
    Table, LuaPbModuleErrorTest,
    ::testing::Values(
        PbErrorCase{"pb.encode('game.Nope', {})", "pb.encode: unknown message type 'game.Nope'"},
        PbErrorCase{"pb.decode('game.Nope', '')", "pb.decode: unknown message type 'game.Nope'"},
        PbErrorCase{"pb.encode('game.Player', {levl = 1})", "message 'game.Player' has no field 'levl'"},
        PbErrorCase{"pb.encode('game.Player', {[1] = 2})", "message 'game.Player' has a key of type number"},
        PbErrorCase{"pb.encode('game.Player', {level = '1'})",
                  "field 'game.Player.level': number expected, got string"},
        PbErrorCase{"pb.encode('game.Player', {level = 2^31 // 1})",
                  "field 'game.Player.level': 2147483648 is out of range"},
        PbErrorCase{"pb.encode('game.Player', {level = 1.5})", "has no integer representation"},
        PbErrorCase{"pb.encode('game.Player', {gold = -1})", "field 'game.Player.gold': -1 is out of range"},
        PbErrorCase{"pb.encode('game.Player', {speed = 1e300})", "does not fit a float"},
        PbErrorCase{"pb.encode('game.Player', {online = 1})", "field 'game.Player.online': boolean expected"},
        PbErrorCase{"pb.encode('game.Player', {name = 5})", "field 'game.Player.name': string expected, got number"},
        PbErrorCase{"pb.encode('game.Player', {name = '\\255'})", "field 'game.Player.name': the string is not valid"},
        PbErrorCase{"pb.encode('game.Player', {job = 'PRIEST'})", "'PRIEST' is not a value of enum 'game.Job'"},
        PbErrorCase{"pb.encode('game.Player', {job = true})", "enum name or number expected, got boolean"},
        PbErrorCase{"pb.encode('game.Player', {weapon = 5})", "field 'game.Player.weapon': table expected, got number"},
        PbErrorCase{"pb.encode('game.Player', {weapon = {id = 'x'}})", "field 'game.Item.id': number expected"},
        PbErrorCase{"pb.encode('game.Player', {bag = {{id = 1}, [3] = {id = 3}}})",
                  "field 'game.Player.bag': expected an array with keys 1..n"},
        PbErrorCase{"pb.encode('game.Player', {bag = {x = {}}})", "expected an array with keys 1..n"},
        PbErrorCase{"pb.encode('game.Player', {scores = 3})", "field 'game.Player.scores': table expected (an array)"},
        PbErrorCase{"pb.encode('game.Player', {scores = {1, 'a'}})",
                  "field 'game.Player.scores' element 2: number expected, got string"},
        PbErrorCase{"pb.encode('game.Player', {attrs = {[1] = 2}})",
                  "field 'game.Player.attrs' key: string expected, got number"},
        PbErrorCase{"pb.encode('game.Player', {attrs = {a = 'x'}})",
                  "field 'game.Player.attrs' value: number expected, got string"},
        PbErrorCase{"pb.encode('game.Player', {slots = {[1.5] = {}}})", "field 'game.Player.slots' key: 1.5 has no"},
        PbErrorCase{"pb.encode('game.Player', {npc = 'a', monster = 1})", "belong to oneof 'game.Player.target'"},
        PbErrorCase{"local n = {} n.next = n pb.encode('game.Node', n)", "nested deeper than 100 levels"},
        PbErrorCase{"pb.encode('legacy.Login', {zone = 2})",
                  "message 'legacy.Login' is missing required fields: account"},
        PbErrorCase{"pb.encode('legacy.Login', {account = 'a', kind = 7})",
                  "7 is not a value of enum 'legacy.Login.Kind'"},
        PbErrorCase{"pb.encode('legacy.Login', {account = 'a', notes = {'x', false}})",
                  "field 'legacy.Login.notes' element 2: string expected, got boolean"},
        PbErrorCase{"pb.encode('game.Player')", "bad argument #2"},
        PbErrorCase{"pb.decode('game.Player')", "bad argument #2"},
        PbErrorCase{"pb.load()", "bad argument #1"}));

}  // namespace
