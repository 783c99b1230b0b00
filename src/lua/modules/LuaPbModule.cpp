/*
 * Lets Lua scripts load protobuf schemas at run time and convert between Lua tables and serialized
 * messages, with no generated classes. All three Lua functions share one userdata as their
 * upvalue; it holds the pointer to the current schema. Loading builds a replacement schema from
 * the old and new files and switches the pointer, so later encodes and decodes see the new types.
 * Encoding looks up a type, fills a dynamic message from a table by reflection and serializes it.
 * Decoding parses bytes into such a message, then pushes it as nested tables. Types must therefore
 * be loaded before either conversion can find them.
 */
#include "src/lua/modules/LuaPbModule.h"

#include "engine/core/Format.h"
#include "src/lua/modules/LuaModuleCall.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace LuaModules {
// Each module's internals in a namespace of their own: the modules share
// helper names and may be compiled in one batch.
namespace pb_module {
namespace {

namespace gpb = google::protobuf;

// Deep enough for any real message; stops a table that contains itself.
constexpr int kMaxDepth = 100;

// One environment's loaded types. Members are destroyed in reverse order, so
// the factory's prototypes go before the descriptors they were built from.
struct Schema {
  // Starts empty and has no link to the library's own pool, so even the standard google/protobuf
  // types can be found here only after their files have been built into it.
  gpb::DescriptorPool pool;
  // Dynamic messages depend on this factory, so none may outlive the schema. Encoding and decoding
  // keep theirs local to a single call.
  gpb::DynamicMessageFactory factory{&pool};
  // LoadBody replays this list to rebuild the schema. Build order means every file's imports stand
  // before it, and borrowed standard files are recorded here too.
  gpb::FileDescriptorSet files;  // every file in the pool, in build order
};

// Registry key of the schema userdata.
const char kSchemaKey = 's';

// The module's upvalue: a full userdata holding the schema pointer, freed by __gc.
Schema* SchemaOf(lua_State* L) { return *static_cast<Schema**>(lua_touserdata(L, lua_upvalueindex(1))); }

// The slot is null if the schema was never constructed; deleting null does nothing, so no test is
// needed.
int CollectSchema(lua_State* L) {
  auto** slot = static_cast<Schema**>(lua_touserdata(L, 1));
  delete *slot;
  *slot = nullptr;
  return 0;
}

// ---------------------------------------------------------------- load

class FirstError : public gpb::DescriptorPool::ErrorCollector {
public:
  // One bad definition can set off several follow-up errors. Only the first is kept, prefixed with
  // the element's name when there is one, for example "game.Item.id: message".
  void AddError(const std::string& /*filename*/, const std::string& element, const gpb::Message* /*descriptor*/,
                ErrorLocation /*location*/, const std::string& message) override {
    if (text.empty()) {
      text = element.empty() ? message : element + ": " + message;
    }
  }

  std::string text;
};

// A file may be built only when this returns true, because the pool resolves imports while
// building. A file without imports is ready at once.
bool ImportsReady(const gpb::DescriptorPool& pool, const gpb::FileDescriptorProto& file) {
  for (const std::string& import : file.dependency()) {
    if (pool.FindFileByName(import) == nullptr) {
      return false;
    }
  }
  return true;
}

// Nothing pending can be built: borrow a missing standard file from the
// library, or explain what is missing.
void ResolveMissingImport(const gpb::DescriptorPool& pool, std::vector<const gpb::FileDescriptorProto*>& pending,
                          std::deque<gpb::FileDescriptorProto>& borrowed) {
  // An import that is itself waiting in the list is not missing; it only has to be built first, or
  // is part of a cycle.
  auto isPending = [&](const std::string& name) {
    for (const gpb::FileDescriptorProto* file : pending) {
      if (file->name() == name) {
        return true;
      }
    }
    return false;
  };
  for (const gpb::FileDescriptorProto* file : pending) {
    for (const std::string& import : file->dependency()) {
      if (pool.FindFileByName(import) != nullptr || isPending(import)) {
        continue;
      }
      // The rfind call with position 0 is a prefix test. Limiting the lookup to google/protobuf/
      // keeps other files compiled into the program from silently satisfying a script's import.
      const gpb::FileDescriptor* standard = import.rfind("google/protobuf/", 0) == 0
                                                ? gpb::DescriptorPool::generated_pool()->FindFileByName(import)
                                                : nullptr;
      if (standard == nullptr) {
        throw SoftFailure(engine::Format("pb.load: '{0}' imports '{1}', which is not loaded", file->name(), import));
      }
      // The copy must stay at a fixed address because the pending list stores a pointer to it. A
      // deque keeps its existing elements in place when it grows at the end, which a vector would
      // not.
      standard->CopyTo(&borrowed.emplace_back());
      pending.push_back(&borrowed.back());
      // Appending to the pending list invalidates the iterators of both surrounding loops, so the
      // function has to return here. If the borrowed file has missing imports of its own, a later
      // call handles them.
      return;
    }
  }
  // Getting here means every unbuilt import is itself pending, yet no pending file could be built,
  // so at least one group of files imports itself in a circle. The message lists all pending
  // files, including those that merely depend on the circle.
  std::string names;
  for (const gpb::FileDescriptorProto* file : pending) {
    names += (names.empty() ? "'" : ", '") + file->name() + "'";
  }
  throw SoftFailure("pb.load: files import each other in a cycle: " + names);
}

// Builds `pending` into the schema in dependency order.
void BuildAll(Schema& schema, std::vector<const gpb::FileDescriptorProto*> pending) {
  // Owns the standard files added along the way. It must live as long as the loop, since the
  // pending list points into it.
  std::deque<gpb::FileDescriptorProto> borrowed;
  // Every round builds at least one file, borrows one or throws, so the loop ends. With pending
  // files [b, a], where b imports a, the first pass skips b and builds a, and the second builds b.
  while (!pending.empty()) {
    bool progress = false;
    for (auto it = pending.begin(); it != pending.end();) {
      const gpb::FileDescriptorProto& file = **it;
      if (!ImportsReady(schema.pool, file)) {
        ++it;
        continue;
      }
      // Has to be read before the build, which adds the name to the pool itself. It selects the
      // error message and keeps a repeated file from being recorded twice.
      const bool known = schema.pool.FindFileByName(file.name()) != nullptr;
      FirstError errors;
      // An identical file already in the pool is simply returned again.
      if (schema.pool.BuildFileCollectingErrors(file, &errors) == nullptr) {
        if (known) {
          throw SoftFailure(
              engine::Format("pb.load: '{0}' is already loaded with different contents", file.name()));
        }
        throw SoftFailure(engine::Format("pb.load: cannot load '{0}': {1}", file.name(), errors.text));
      }
      if (!known) {
        *schema.files.add_file() = file;
      }
      // Erasing returns the iterator to the next file, so the loop must not advance it as well.
      // Files further down the list can already use the one just built in this same pass.
      it = pending.erase(it);
      progress = true;
    }
    if (!progress) {
      ResolveMissingImport(schema.pool, pending, borrowed);
    }
  }
}

// Builds a new schema from the loaded files plus the new ones and swaps it in
// only when all of them build, so a failed load changes nothing.
int LoadBody(lua_State* L, Schema*& slot, std::string_view bytes) {
  // Must outlive BuildAll, because the pending list holds pointers to its files rather than
  // copies. The same goes for the files of the old schema.
  gpb::FileDescriptorSet incoming;
  // ParseFromArray takes its size as an int, so a larger input is refused before the cast could
  // change the value.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX) ||
      !incoming.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    throw SoftFailure("pb.load: the bytes are not a serialized FileDescriptorSet");
  }
  auto fresh = std::make_unique<Schema>();
  std::vector<const gpb::FileDescriptorProto*> pending;
  // The old files go first. If a new file has the same name but different contents, it is then the
  // new one that is rejected. Their stored order also lets them build in the first pass.
  for (const gpb::FileDescriptorProto& file : slot->files.file()) {
    pending.push_back(&file);
  }
  for (const gpb::FileDescriptorProto& file : incoming.file()) {
    pending.push_back(&file);
  }
  BuildAll(*fresh, pending);
  // Takes over the old schema and deletes it on return, when the slot already points to the new
  // one. Nothing after BuildAll needs the old file list, since the new schema holds its own
  // copies.
  const std::unique_ptr<Schema> previous(slot);
  slot = fresh.release();
  lua_pushboolean(L, 1);
  return 1;
}

// Accepts fully qualified names with or without the leading dot used in descriptors: ".game.Item"
// and "game.Item" find the same type. The function name only serves as the prefix of the error
// message.
const gpb::Descriptor* FindType(Schema& schema, std::string_view name, const char* function) {
  if (!name.empty() && name.front() == '.') {
    name.remove_prefix(1);
  }
  const gpb::Descriptor* type = schema.pool.FindMessageTypeByName(std::string(name));
  if (type == nullptr) {
    throw ModuleError(engine::Format("{0}: unknown message type '{1}'", function, name));
  }
  return type;
}

// ---------------------------------------------------------------- encode

bool IsProto3(const gpb::FieldDescriptor* field) {
  // Decides two checks in TableReader: proto3 strings must be UTF-8, and proto3 enums may hold
  // numbers that have no name.
  return field->file()->syntax() == gpb::FileDescriptor::SYNTAX_PROTO3;
}

// Structural UTF-8 check (no overlong forms, no surrogates, at most U+10FFFF),
// the rule the wire format applies to proto3 string fields.
bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte sets how many continuation bytes follow and which range the first of them may
    // take; later ones always use 0x80 to 0xBF. For E2 82 AC, extra is 2, both continuation bytes
    // are in range, and i moves from 0 to 3.
    std::size_t extra = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      // E0 followed by less than A0 would be an overlong form, and ED followed by more than 9F a
      // surrogate. So ED A0 80, which would be U+D800, fails on its second byte.
      low = c == 0xE0 ? 0xA0 : 0x80;
      high = c == 0xED ? 0x9F : 0xBF;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      // F0 followed by less than 90 would be overlong, and F4 followed by more than 8F would
      // exceed U+10FFFF.
      low = c == 0xF0 ? 0x90 : 0x80;
      high = c == 0xF4 ? 0x8F : 0xBF;
    } else {
      // Covers stray continuation bytes 80 to BF, C0 and C1, which could only start overlong
      // forms, and F5 to FF.
      return false;
    }
    // Catches a sequence cut off by the end of the text before the loop reads past it. With E2 82
    // alone, 2 bytes remain and extra is 2, so the text is rejected.
    if (text.size() - i <= extra) {
      return false;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
        return false;
      }
    }
    i += extra + 1;
  }
  return true;
}

// Where a value goes, for error messages.
struct Where {
  // Describe dereferences this without a test, so it must be set before a Where is used in an
  // error.
  const gpb::FieldDescriptor* field = nullptr;
  lua_Integer element = 0;  // 1-based element of a repeated field, 0 if none
  const char* part = nullptr;  // "key" or "value" of a map entry

  std::string Describe() const {
    std::string text = "field '" + field->full_name() + "'";
    if (element > 0) {
      text += engine::Format(" element {0}", static_cast<long long>(element));
    }
    if (part != nullptr) {
      text += std::string(" ") + part;
    }
    return text;
  }
};

// Writes a Lua table into a message. Reads the table raw and never converts a
// value in place, so lua_next stays valid.
class TableReader {
public:
  // Holds only the Lua state and the depth is passed along as a parameter, so the recursion shares
  // no other state. Value indexes handed between the methods must be absolute, because the methods
  // push keys and values while they still use them.
  explicit TableReader(lua_State* L) : L_(L) {}

  // Sets one field for each pair in the table and recurses through SetField and Store for nested
  // messages. The outermost call has depth 1, so 100 levels are accepted and the 101st throws.
  // Keys absent from the table leave their fields unset, and an empty table leaves the message
  // empty.
  void Fill(int index, gpb::Message& message, int depth) {
    const gpb::Descriptor* type = message.GetDescriptor();
    if (depth > kMaxDepth) {
      throw ModuleError(engine::Format(
          "pb.encode: messages nested deeper than {0} levels at '{1}' (does a table contain itself?)", kMaxDepth,
          type->full_name()));
    }
    // Each level reserves its own slots: a key and value here, plus another pair while an array or
    // map is walked. lua_checkstack reports failure by its result instead of raising a Lua error,
    // so the failure can leave as a C++ exception and the message is destroyed properly.
    if (!lua_checkstack(L_, 6)) {
      throw ModuleError("pb.encode: Lua stack overflow");
    }
    // A relative index would point at a different slot as soon as the nil below is pushed.
    index = lua_absindex(L_, index);
    lua_pushnil(L_);
    while (lua_next(L_, index) != 0) {
      // This test has to come before lua_tolstring, which would turn a number key into a string on
      // the stack and confuse the next lua_next.
      if (lua_type(L_, -2) != LUA_TSTRING) {
        throw ModuleError(engine::Format("pb.encode: message '{0}' has a key of type {1}; field names are strings",
                                         type->full_name(), luaL_typename(L_, -2)));
      }
      std::size_t size = 0;
      const char* name = lua_tolstring(L_, -2, &size);
      const gpb::FieldDescriptor* field = type->FindFieldByName(std::string(name, size));
      if (field == nullptr) {
        throw ModuleError(engine::Format("pb.encode: message '{0}' has no field '{1}'", type->full_name(),
                                         std::string_view(name, size)));
      }
      SetField(lua_gettop(L_), message, field, depth);
      // Removes the value but leaves the key, which lua_next needs to find the following pair.
      lua_pop(L_, 1);
    }
  }

private:
  ModuleError Problem(const Where& where, const std::string& what) const {
    return ModuleError("pb.encode: " + where.Describe() + ": " + what);
  }

  // Compares the exact Lua type, so the usual conversions do not apply: the string "5" is refused
  // for a number field, and the number 5 for a string field.
  void Expect(int value, int type, const Where& where, const char* note = "") const {
    if (lua_type(L_, value) != type) {
      throw Problem(where, engine::Format("{0} expected{1}, got {2}", lua_typename(L_, type), note,
                                          luaL_typename(L_, value)));
    }
  }

  // Accepts floats with an integer value: 3.0 gives 3, while 3.5 is refused. Both bounds are
  // inclusive, and callers rely on them to make their narrowing casts lossless.
  lua_Integer Integer(int value, const Where& where, lua_Integer low, lua_Integer high) const {
    Expect(value, LUA_TNUMBER, where);
    int isInteger = 0;
    const lua_Integer number = lua_tointegerx(L_, value, &isInteger);
    if (!isInteger) {
      throw Problem(where, engine::Format("{0} has no integer representation", lua_tonumberx(L_, value, nullptr)));
    }
    if (number < low || number > high) {
      throw Problem(where, engine::Format("{0} is out of range ({1} to {2})", static_cast<long long>(number),
                                          static_cast<long long>(low), static_cast<long long>(high)));
    }
    return number;
  }

  // The view points into Lua's own string, so it is valid only while that value stays on the stack
  // or in its table. Zero bytes inside the string are kept.
  std::string_view String(int value, const Where& where) const {
    Expect(value, LUA_TSTRING, where);
    std::size_t size = 0;
    const char* data = lua_tolstring(L_, value, &size);
    return {data, size};
  }

  // Takes a value name or a number. Strings are looked up only as names, so "2" is not read as the
  // number 2.
  int EnumNumber(int value, const gpb::FieldDescriptor* field, const Where& where) const {
    const gpb::EnumDescriptor* type = field->enum_type();
    if (lua_type(L_, value) == LUA_TSTRING) {
      const std::string_view name = String(value, where);
      const gpb::EnumValueDescriptor* known = type->FindValueByName(std::string(name));
      if (known == nullptr) {
        throw Problem(where, engine::Format("'{0}' is not a value of enum '{1}'", name, type->full_name()));
      }
      return known->number();
    }
    if (lua_type(L_, value) != LUA_TNUMBER) {
      throw Problem(where, engine::Format("enum name or number expected, got {0}", luaL_typename(L_, value)));
    }
    const auto number = static_cast<int>(Integer(value, where, INT32_MIN, INT32_MAX));
    // proto2 enums are closed: an unknown number would not survive the wire.
    if (!IsProto3(field) && type->FindValueByNumber(number) == nullptr) {
      throw Problem(where, engine::Format("{0} is not a value of enum '{1}'", number, type->full_name()));
    }
    return number;
  }

  // Stores the Lua value at `value` into `field` (appending when `add`).
  void Store(int value, gpb::Message& message, const gpb::FieldDescriptor* field, bool add, int depth,
             const Where& where) {
    // Repeated fields use the Add calls and single fields the Set calls; reflection requires the
    // one that matches the field. Each case checks the Lua value before touching the message.
    const gpb::Reflection* reflection = message.GetReflection();
    gpb::Message* target = &message;
    switch (field->cpp_type()) {
      case gpb::FieldDescriptor::CPPTYPE_INT32: {
        const auto number = static_cast<std::int32_t>(Integer(value, where, INT32_MIN, INT32_MAX));
        add ? reflection->AddInt32(target, field, number) : reflection->SetInt32(target, field, number);
        return;
      }
      case gpb::FieldDescriptor::CPPTYPE_INT64: {
        const auto number = static_cast<std::int64_t>(Integer(value, where, LUA_MININTEGER, LUA_MAXINTEGER));
        add ? reflection->AddInt64(target, field, number) : reflection->SetInt64(target, field, number);
        return;
      }
      case gpb::FieldDescriptor::CPPTYPE_UINT32: {
        const auto number = static_cast<std::uint32_t>(Integer(value, where, 0, UINT32_MAX));
        add ? reflection->AddUInt32(target, field, number) : reflection->SetUInt32(target, field, number);
        return;
      }
      case gpb::FieldDescriptor::CPPTYPE_UINT64: {
        // All 64 bits: negative Lua integers stand for values from 2^63 up.
        const auto number = static_cast<std::uint64_t>(Integer(value, where, LUA_MININTEGER, LUA_MAXINTEGER));
        add ? reflection->AddUInt64(target, field, number) : reflection->SetUInt64(target, field, number);
        return;
      }
      case gpb::FieldDescriptor::CPPTYPE_DOUBLE: {
        Expect(value, LUA_TNUMBER, where);
        const double number = lua_tonumberx(L_, value, nullptr);
        add ? reflection->AddDouble(target, field, number) : reflection->SetDouble(target, field, number);
        return;
      }
      case gpb::FieldDescriptor::CPPTYPE_FLOAT: {
        Expect(value, LUA_TNUMBER, where);
        const double number = lua_tonumberx(L_, value, nullptr);
        // Infinities and NaN pass, because a float can represent them. A finite value such as 1e39
        // is refused, since its conversion to float would be undefined.
        if (std::isfinite(number) && std::fabs(number) > FLT_MAX) {
          throw Problem(where, engine::Format("{0} does not fit a float", number));
        }
        const auto single = static_cast<float>(number);
        add ? reflection->AddFloat(target, field, single) : reflection->SetFloat(target, field, single);
        return;
      }
      case gpb::FieldDescriptor::CPPTYPE_BOOL: {
        Expect(value, LUA_TBOOLEAN, where);
        const bool flag = lua_toboolean(L_, value) != 0;
        add ? reflection->AddBool(target, field, flag) : reflection->SetBool(target, field, flag);
        return;
      }
      case gpb::FieldDescriptor::CPPTYPE_STRING: {
        const std::string_view text = String(value, where);
        // This case handles both string and bytes fields. Only proto3 string fields are checked;
        // bytes and proto2 strings are stored as they are.
        if (field->type() == gpb::FieldDescriptor::TYPE_STRING && IsProto3(field) && !IsUtf8(text)) {
          throw Problem(where, "the string is not valid UTF-8 (binary data belongs in a bytes field)");
        }
        add ? reflection->AddString(target, field, std::string(text))
            : reflection->SetString(target, field, std::string(text));
        return;
      }
      case gpb::FieldDescriptor::CPPTYPE_ENUM: {
        const int number = EnumNumber(value, field, where);
        add ? reflection->AddEnumValue(target, field, number) : reflection->SetEnumValue(target, field, number);
        return;
      }
      case gpb::FieldDescriptor::CPPTYPE_MESSAGE: {
        Expect(value, LUA_TTABLE, where);
        // Creating the child marks a single field as present even if its table is empty, so {}
        // encodes as an empty message rather than as an absent one.
        gpb::Message* child = add ? reflection->AddMessage(target, field) : reflection->MutableMessage(target, field);
        Fill(value, *child, depth + 1);
        return;
      }
    }
  }

  void SetField(int value, gpb::Message& message, const gpb::FieldDescriptor* field, int depth) {
    // Maps must be tested first, because a map field also counts as repeated.
    if (field->is_map()) {
      StoreMap(value, message, field, depth);
    } else if (field->is_repeated()) {
      StoreRepeated(value, message, field, depth);
    } else {
      // Lua does not define the order in which lua_next visits keys, and setting one oneof member
      // clears the other. Without this check, the member that survives would depend on that order.
      // The "real" variant leaves out the artificial oneof that protobuf wraps around a proto3
      // optional field.
      if (const gpb::OneofDescriptor* oneof = field->real_containing_oneof()) {
        const gpb::FieldDescriptor* other = message.GetReflection()->GetOneofFieldDescriptor(message, oneof);
        if (other != nullptr && other != field) {
          throw ModuleError(engine::Format("pb.encode: fields '{0}' and '{1}' belong to oneof '{2}'; set only one",
                                           other->name(), field->name(), oneof->full_name()));
        }
      }
      Store(value, message, field, false, depth, Where{field});
    }
  }

  void StoreRepeated(int value, gpb::Message& message, const gpb::FieldDescriptor* field, int depth) {
    Expect(value, LUA_TTABLE, Where{field}, " (an array)");
    // Counts every pair, since the length alone says nothing about extra keys. {10, 20, x = 1} has
    // 3 pairs but length 2 and is refused.
    lua_Integer count = 0;
    lua_pushnil(L_);
    while (lua_next(L_, value) != 0) {
      ++count;
      lua_pop(L_, 1);
    }
    const auto length = static_cast<lua_Integer>(lua_rawlen(L_, value));
    if (count != length) {
      throw Problem(Where{field}, "expected an array with keys 1..n");
    }
    for (lua_Integer i = 1; i <= length; ++i) {
      // Equal counts can still hide a gap: for {1, 2, nil, 4, x = 5} the length may be reported as
      // 4, which matches its 4 pairs, but element 3 is nil. Once all n positions are filled and
      // there are n pairs, no other key can exist.
      if (lua_rawgeti(L_, value, i) == LUA_TNIL) {
        throw Problem(Where{field}, "expected an array with keys 1..n");
      }
      Store(lua_gettop(L_), message, field, true, depth, Where{field, i});
      lua_pop(L_, 1);
    }
  }

  void StoreMap(int value, gpb::Message& message, const gpb::FieldDescriptor* field, int depth) {
    Expect(value, LUA_TTABLE, Where{field}, " (a map)");
    const gpb::Descriptor* entryType = field->message_type();
    lua_pushnil(L_);
    while (lua_next(L_, value) != 0) {
      // Reflection presents a map as a repeated list of entry messages with a key and a value
      // field, so each Lua pair becomes one appended entry. The entry adds no nesting level of its
      // own; a message used as the value does.
      gpb::Message* entry = message.GetReflection()->AddMessage(&message, field);
      const int top = lua_gettop(L_);
      // The key sits just below the value. Store reads it without converting it, so it can still
      // be handed back to lua_next, and a string key for an integer map is refused.
      Store(top - 1, *entry, entryType->map_key(), false, depth, Where{field, 0, "key"});
      Store(top, *entry, entryType->map_value(), false, depth, Where{field, 0, "value"});
      lua_pop(L_, 1);
    }
  }

  lua_State* L_;
};

int EncodeBody(lua_State* L, Schema& schema, std::string_view typeName) {
  const gpb::Descriptor* type = FindType(schema, typeName, "pb.encode");
  const std::unique_ptr<gpb::Message> message(schema.factory.GetPrototype(type)->New());
  // Index 2 is the table argument, whose type Encode has already checked.
  TableReader(L).Fill(2, *message, 1);
  // Required fields exist only in proto2. Checking them here gives an error that names the missing
  // ones, and lets the partial serializer below skip the same test.
  if (!message->IsInitialized()) {
    throw ModuleError(engine::Format("pb.encode: message '{0}' is missing required fields: {1}", type->full_name(),
                                     message->InitializationErrorString()));
  }
  if (message->ByteSizeLong() > static_cast<std::size_t>(INT_MAX)) {
    throw ModuleError(engine::Format("pb.encode: message '{0}' is larger than 2 GB", type->full_name()));
  }
  std::string bytes;
  if (!message->SerializePartialToString(&bytes)) {
    throw ModuleError(engine::Format("pb.encode: cannot serialize '{0}'", type->full_name()));
  }
  return PushStringProtected(L, bytes);
}

// ---------------------------------------------------------------- decode
// The pushers below run under lua_pcall and own nothing; the message and the
// scratch string live in the caller's frame.

struct DecodeContext {
  // Borrowed from DecodeBody, which keeps the message alive until the push has finished.
  const gpb::Message* message = nullptr;
  std::string scratch;
};

// Declared early because PushValue and PushMessage call each other for nested messages.
void PushMessage(lua_State* L, const gpb::Message& message, DecodeContext& context);

// Pushes the field's value, or its element `index` when index >= 0.
void PushValue(lua_State* L, const gpb::Message& message, const gpb::FieldDescriptor* field, int index,
               DecodeContext& context) {
  // A negative index selects the single-value getters. Map keys and values also use it, since they
  // are plain fields of their entry message.
  const gpb::Reflection* r = message.GetReflection();
  const bool single = index < 0;
  switch (field->cpp_type()) {
    case gpb::FieldDescriptor::CPPTYPE_INT32:
      lua_pushinteger(L, single ? r->GetInt32(message, field) : r->GetRepeatedInt32(message, field, index));
      return;
    case gpb::FieldDescriptor::CPPTYPE_INT64:
      lua_pushinteger(L, single ? r->GetInt64(message, field) : r->GetRepeatedInt64(message, field, index));
      return;
    case gpb::FieldDescriptor::CPPTYPE_UINT32:
      lua_pushinteger(L, single ? r->GetUInt32(message, field) : r->GetRepeatedUInt32(message, field, index));
      return;
    case gpb::FieldDescriptor::CPPTYPE_UINT64:
      // Keeps all 64 bits, so 2^64 - 1 arrives in Lua as -1. Encoding turns -1 back into the same
      // value.
      lua_pushinteger(L, static_cast<lua_Integer>(single ? r->GetUInt64(message, field)
                                                         : r->GetRepeatedUInt64(message, field, index)));
      return;
    case gpb::FieldDescriptor::CPPTYPE_DOUBLE:
      lua_pushnumber(L, single ? r->GetDouble(message, field) : r->GetRepeatedDouble(message, field, index));
      return;
    case gpb::FieldDescriptor::CPPTYPE_FLOAT:
      lua_pushnumber(L, single ? r->GetFloat(message, field) : r->GetRepeatedFloat(message, field, index));
      return;
    case gpb::FieldDescriptor::CPPTYPE_BOOL:
      lua_pushboolean(L, single ? r->GetBool(message, field) : r->GetRepeatedBool(message, field, index));
      return;
    case gpb::FieldDescriptor::CPPTYPE_STRING: {
      // The reference may point into the message or to the scratch string, which the next string
      // can overwrite. It is used at once, as lua_pushlstring makes Lua's own copy.
      const std::string& text = single ? r->GetStringReference(message, field, &context.scratch)
                                       : r->GetRepeatedStringReference(message, field, index, &context.scratch);
      lua_pushlstring(L, text.data(), text.size());
      return;
    }
    case gpb::FieldDescriptor::CPPTYPE_ENUM: {
      const int number = single ? r->GetEnumValue(message, field) : r->GetRepeatedEnumValue(message, field, index);
      const gpb::EnumValueDescriptor* known = field->enum_type()->FindValueByNumber(number);
      // Values without a name are pushed as numbers, so scripts must expect both forms. EnumNumber
      // takes either, and the result can be encoded again.
      if (known != nullptr) {
        lua_pushlstring(L, known->name().data(), known->name().size());
      } else {
        lua_pushinteger(L, number);
      }
      return;
    }
    case gpb::FieldDescriptor::CPPTYPE_MESSAGE:
      PushMessage(L, single ? r->GetMessage(message, field) : r->GetRepeatedMessage(message, field, index), context);
      return;
  }
}

void PushMessage(lua_State* L, const gpb::Message& message, DecodeContext& context) {
  // At most four slots are used per level: the message table, a map or array table, a key and a
  // value. A nested message reserves its own. Unlike the check in Fill, this one raises a Lua
  // error, which is allowed here because nothing in these functions needs a destructor.
  luaL_checkstack(L, 6, "pb.decode: messages nested too deeply");
  const gpb::Descriptor* type = message.GetDescriptor();
  const gpb::Reflection* r = message.GetReflection();
  lua_createtable(L, 0, type->field_count());
  for (int i = 0; i < type->field_count(); ++i) {
    const gpb::FieldDescriptor* field = type->field(i);
    if (field->is_map()) {
      const int size = r->FieldSize(message, field);
      const gpb::Descriptor* entryType = field->message_type();
      // Created even when the map has no entries, and the same holds for arrays below, so scripts
      // can loop over such fields without testing for nil.
      lua_createtable(L, 0, size);
      for (int k = 0; k < size; ++k) {
        const gpb::Message& entry = r->GetRepeatedMessage(message, field, k);
        PushValue(L, entry, entryType->map_key(), -1, context);
        PushValue(L, entry, entryType->map_value(), -1, context);
        lua_rawset(L, -3);
      }
    } else if (field->is_repeated()) {
      const int size = r->FieldSize(message, field);
      lua_createtable(L, size, 0);
      for (int k = 0; k < size; ++k) {
        PushValue(L, message, field, k, context);
        // Protobuf counts elements from 0 and Lua from 1.
        lua_rawseti(L, -2, k + 1);
      }
    } else if (field->has_presence() && !r->HasField(message, field)) {
      continue;
    } else {
      PushValue(L, message, field, -1, context);
    }
    lua_setfield(L, -2, field->name().c_str());
  }
}

// Has the signature of a plain Lua C function, so the context arrives as a userdata argument at
// index 1 instead of as a C++ parameter.
int PushDecoded(lua_State* L) {
  auto* context = static_cast<DecodeContext*>(lua_touserdata(L, 1));
  PushMessage(L, *context->message, *context);
  return 1;
}

int DecodeBody(lua_State* L, Schema& schema, std::string_view typeName, std::string_view bytes) {
  const gpb::Descriptor* type = FindType(schema, typeName, "pb.decode");
  const std::unique_ptr<gpb::Message> message(schema.factory.GetPrototype(type)->New());
  // Stays false when the size does not fit the int that the parser takes, so oversized input ends
  // in the same error as malformed input.
  bool parsed = false;
  if (bytes.size() <= static_cast<std::size_t>(INT_MAX)) {
    // Bad bytes come from outside and are reported to the script; the
    // library's own complaint (for example about UTF-8) would only be noise.
    const gpb::LogSilencer quiet;
    // The partial parse accepts messages without their required fields, so that case gets its own
    // error below instead of being reported as bad bytes.
    parsed = message->ParsePartialFromArray(bytes.data(), static_cast<int>(bytes.size()));
  }
  if (!parsed) {
    throw SoftFailure(engine::Format("pb.decode: cannot decode '{0}': the bytes are not a valid encoding of it",
                                     type->full_name()));
  }
  if (!message->IsInitialized()) {
    throw SoftFailure(engine::Format("pb.decode: cannot decode '{0}': missing required fields {1}",
                                     type->full_name(), message->InitializationErrorString()));
  }
  DecodeContext context;
  context.message = message.get();
  return PushProtected(L, PushDecoded, &context);
}

// ---------------------------------------------------------------- Lua functions

int Load(lua_State* L) {
  std::size_t size = 0;
  const char* bytes = luaL_checklstring(L, 1, &size);
  // Passes on the slot itself rather than the pointer in it, as Encode and Decode do, because
  // LoadBody has to replace the pointer.
  auto** slot = static_cast<Schema**>(lua_touserdata(L, lua_upvalueindex(1)));
  return Guarded(L, [&] { return LoadBody(L, *slot, std::string_view(bytes, size)); });
}

int Encode(lua_State* L) {
  // The argument checks raise Lua errors, so they run before any C++ object that needs a
  // destructor exists. The name stays on the stack at index 1, which keeps the pointer valid for
  // the whole call.
  std::size_t size = 0;
  const char* typeName = luaL_checklstring(L, 1, &size);
  luaL_checktype(L, 2, LUA_TTABLE);
  lua_settop(L, 2);
  Schema* schema = SchemaOf(L);
  return Guarded(L, [&] { return EncodeBody(L, *schema, std::string_view(typeName, size)); });
}

int Decode(lua_State* L) {
  std::size_t nameSize = 0;
  const char* typeName = luaL_checklstring(L, 1, &nameSize);
  std::size_t size = 0;
  const char* bytes = luaL_checklstring(L, 2, &size);
  Schema* schema = SchemaOf(L);
  // Both views point to strings that remain at stack indexes 1 and 2 until the function returns.
  return Guarded(L, [&] {
    return DecodeBody(L, *schema, std::string_view(typeName, nameSize), std::string_view(bytes, size));
  });
}

}  // namespace
}  // namespace pb_module

int OpenPbModule(lua_State* L) {
  using namespace pb_module;
  static const luaL_Reg functions[] = {
      {"load", Load},
      {"encode", Encode},
      {"decode", Decode},
      {nullptr, nullptr},
  };
  // One schema per Lua state, even if the module is opened again.
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kSchemaKey) != LUA_TUSERDATA) {
    // Drops whatever the lookup pushed, normally nil, so that the userdata takes its place. After
    // this block the userdata is on top of the stack on either path.
    lua_pop(L, 1);
    auto** slot = static_cast<Schema**>(lua_newuserdata(L, sizeof(Schema*)));
    *slot = nullptr;
    // The slot is already null and __gc is in the metatable before it is attached. Lua marks an
    // object for finalization only if the field is present at that moment, and a collection before
    // the schema exists then deletes null.
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, CollectSchema);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    Guarded(L, [&] {
      *slot = new Schema();
      return 0;
    });
    // Stores a copy of the reference and keeps the original on the stack, where it is needed as
    // the upvalue. The registry entry also keeps the schema alive if scripts drop the module
    // table.
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kSchemaKey);
  }
  luaL_newlibtable(L, functions);
  // The userdata lies just below the new table. luaL_setfuncs gives all functions this one value
  // as their shared upvalue and pops it, which leaves the module table on top as the result.
  lua_pushvalue(L, -2);
  luaL_setfuncs(L, functions, 1);
  return 1;
}

}  // namespace LuaModules
