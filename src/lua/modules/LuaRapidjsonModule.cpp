/*
 * Converts Lua values to JSON text and back for scripts. Encoding walks the Lua value recursively
 * and sends events to a RapidJSON writer, choosing array or object for each table. Decoding first
 * parses the whole text into a Document under a depth limit and only then pushes that tree to Lua.
 * Both directions share two marker metatables kept in the registry and one light userdata for
 * null, so opening the module has to create the markers before the functions are used. Arguments
 * are checked before Guarded is entered; inside it, failures travel as C++ exceptions.
 */
#include "src/lua/modules/LuaRapidjsonModule.h"

#include "engine/core/Format.h"
#include "src/lua/modules/LuaModuleCall.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace LuaModules {
// Each module's internals in a namespace of their own: the modules share
// helper names and may be compiled in one batch.
namespace rapidjson_module {
namespace {

// Counts open tables or containers, not scalars: 256 nested arrays pass in both directions and the
// 257th is refused.
constexpr int kMaxDepth = 256;

// Distinct addresses: registry keys of the two marker metatables, and the
// light userdata that stands for JSON null.
const char kAnchors[3] = {'o', 'a', 'n'};
const void* const kObjectMarkKey = &kAnchors[0];
const void* const kArrayMarkKey = &kAnchors[1];

void PushNull(lua_State* L) { lua_pushlightuserdata(L, const_cast<char*>(&kAnchors[2])); }

bool IsNull(lua_State* L, int index) {
  return lua_type(L, index) == LUA_TLIGHTUSERDATA && lua_touserdata(L, index) == &kAnchors[2];
}

enum class Mark { None, Object, Array };

// The marker of the table at `index`; uses two stack slots.
Mark MarkOf(lua_State* L, int index) {
  // Nothing is pushed when there is no metatable, so this return leaves the stack balanced.
  if (!lua_getmetatable(L, index)) {
    return Mark::None;
  }
  Mark mark = Mark::None;
  lua_rawgetp(L, LUA_REGISTRYINDEX, kArrayMarkKey);
  if (lua_rawequal(L, -1, -2)) {
    mark = Mark::Array;
  } else {
    lua_pop(L, 1);
    lua_rawgetp(L, LUA_REGISTRYINDEX, kObjectMarkKey);
    if (lua_rawequal(L, -1, -2)) {
      mark = Mark::Object;
    }
  }
  // Either branch leaves the table's metatable and one registry value on the stack, so two slots
  // are dropped.
  lua_pop(L, 2);
  return mark;
}

enum class Shape { Object, Array, BadArray };

// The length is the number of keys for Array and BadArray, and stays 0 for Object.
struct TableShape {
  Shape shape = Shape::Object;
  lua_Integer length = 0;
};

// How encode writes the table at absolute `index`; uses three stack slots and
// raises nothing.
TableShape ShapeOf(lua_State* L, int index) {
  const Mark mark = MarkOf(L, index);
  lua_Integer count = 0;
  lua_Integer largest = 0;
  bool onlyPositiveIntegers = true;
  lua_pushnil(L);
  while (lua_next(L, index) != 0) {
    ++count;
    if (lua_isinteger(L, -2)) {
      largest = std::max(largest, lua_tointegerx(L, -2, nullptr));
      onlyPositiveIntegers = onlyPositiveIntegers && lua_tointegerx(L, -2, nullptr) >= 1;
    } else {
      onlyPositiveIntegers = false;
    }
    lua_pop(L, 1);
  }
  // Keys in a table are distinct, so n integers that are all at least 1 and have n as the largest
  // must be exactly 1..n. Keys 1, 2, 4 give count 3 and largest 4, so they are no sequence. An
  // empty table gives 0 and 0 and passes, which lets a marked empty array be written as [].
  const bool sequence = onlyPositiveIntegers && largest == count;
  if (mark == Mark::Array) {
    return {sequence ? Shape::Array : Shape::BadArray, count};
  }
  // The count test keeps an unmarked empty table out of this case, so it falls through to Object.
  if (mark == Mark::None && count > 0 && sequence) {
    return {Shape::Array, count};
  }
  return {Shape::Object, 0};
}

// Validate copies what it reads to an output stream; this one drops it, since only the verdict
// matters.
struct DiscardingStream {
  using Ch = char;
  void Put(char) {}
};

// Each Validate call consumes one code point. The loop ends by position and not at a zero byte, so
// text after an embedded zero is checked too.
bool IsUtf8(const char* data, std::size_t size) {
  rapidjson::MemoryStream input(data, size);
  DiscardingStream sink;
  while (input.Tell() < size) {
    if (!rapidjson::UTF8<>::Validate(input, sink)) {
      return false;
    }
  }
  return true;
}

// Shortest text that reads back as the same double, always marked as a float.
std::string_view FormatDouble(double value, char (&buffer)[48]) {
  if (!std::isfinite(value)) {
    throw ModuleError("rapidjson.encode: cannot encode NaN or infinity");
  }
  // Three bytes are held back so that the ".0" below always fits; the shortest form of a double is
  // far shorter than the 45 left. The returned view points into the caller's buffer.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer) - 3, value);
  std::size_t size = static_cast<std::size_t>(result.ptr - buffer);
  // 1.0 comes out of to_chars as "1" and becomes "1.0", while "0.5" and "1e+22" already read as
  // floats and stay as they are.
  if (std::string_view(buffer, size).find_first_of(".e") == std::string_view::npos) {
    buffer[size++] = '.';
    buffer[size++] = '0';
  }
  return {buffer, size};
}

// One Encoder serves one encode call. An exception leaves path_ unpopped, which does no harm
// because the object is discarded with it.
template <typename Writer>
class Encoder {
public:
  Encoder(lua_State* L, Writer& writer) : L_(L), writer_(writer) {}

  void Write(int index, int depth) {
    // Nested calls push more values, so a relative index such as -1 would soon point at something
    // else.
    index = lua_absindex(L_, index);
    switch (lua_type(L_, index)) {
      case LUA_TNIL:
        writer_.Null();
        return;
      case LUA_TBOOLEAN:
        writer_.Bool(lua_toboolean(L_, index) != 0);
        return;
      case LUA_TNUMBER:
        if (lua_isinteger(L_, index)) {
          writer_.Int64(lua_tointegerx(L_, index, nullptr));
        } else {
          char buffer[48];
          const std::string_view text = FormatDouble(lua_tonumberx(L_, index, nullptr), buffer);
          // RawValue puts the text out unchanged, which keeps the digits and the ".0" chosen by
          // FormatDouble.
          writer_.RawValue(text.data(), text.size(), rapidjson::kNumberType);
        }
        return;
      case LUA_TSTRING: {
        const std::string_view text = StringAt(index, "a string");
        writer_.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
        return;
      }
      case LUA_TLIGHTUSERDATA:
        if (IsNull(L_, index)) {
          writer_.Null();
          return;
        }
        break;
      case LUA_TTABLE:
        WriteTable(index, depth + 1);
        return;
      default:
        break;
    }
    throw ModuleError(engine::Format("rapidjson.encode: cannot encode a {0} value", luaL_typename(L_, index)));
  }

private:
  // The writer copies bytes as they are, so the text is checked here.
  std::string_view StringAt(int index, const char* what) const {
    std::size_t size = 0;
    // lua_tolstring would turn a number into a string in place, so callers come here only after
    // seeing LUA_TSTRING. The view points into Lua's own string and holds while that value stays
    // on the stack.
    const char* data = lua_tolstring(L_, index, &size);
    // Callers narrow the size to SizeType, which would cut a longer length short.
    if (size > std::numeric_limits<rapidjson::SizeType>::max()) {
      throw ModuleError(engine::Format("rapidjson.encode: {0} is too long", what));
    }
    if (!IsUtf8(data, size)) {
      throw ModuleError(engine::Format("rapidjson.encode: {0} is not valid UTF-8", what));
    }
    return {data, size};
  }

  void WriteTable(int index, int depth) {
    if (depth > kMaxDepth) {
      throw ModuleError(engine::Format("rapidjson.encode: nesting deeper than {0} levels", kMaxDepth));
    }
    const void* identity = lua_topointer(L_, index);
    // path_ holds only the tables still open, so a table reached twice through siblings is written
    // twice, and only one that is its own ancestor is refused. The depth check above keeps this
    // search to at most 255 entries.
    if (std::find(path_.begin(), path_.end(), identity) != path_.end()) {
      throw ModuleError("rapidjson.encode: a table contains itself (cycle)");
    }
    // Covers the three slots of ShapeOf and the key and value of the loops below. lua_checkstack
    // reports failure by its result, so the error can leave as an exception like the others.
    if (!lua_checkstack(L_, 4)) {
      throw ModuleError("rapidjson.encode: Lua stack overflow");
    }
    const TableShape shape = ShapeOf(L_, index);
    if (shape.shape == Shape::BadArray) {
      throw ModuleError("rapidjson.encode: a table marked as array has keys other than 1..n");
    }
    path_.push_back(identity);
    if (shape.shape == Shape::Array) {
      writer_.StartArray();
      // Goes by index because lua_next promises no order, not even for integer keys.
      for (lua_Integer i = 1; i <= shape.length; ++i) {
        lua_rawgeti(L_, index, i);
        Write(-1, depth);
        lua_pop(L_, 1);
      }
      writer_.EndArray();
    } else {
      writer_.StartObject();
      lua_pushnil(L_);
      while (lua_next(L_, index) != 0) {
        // lua_next leaves the key just below the value. The key must stay there after the value is
        // popped, as the next step starts from it.
        WriteKey(lua_gettop(L_) - 1);
        Write(-1, depth);
        lua_pop(L_, 1);
      }
      writer_.EndObject();
    }
    path_.pop_back();
  }

  // Never converts the key in place: lua_next needs it unchanged.
  void WriteKey(int index) {
    // Declared outside the branches because text may point into it until Key has been called.
    char buffer[48];
    std::string_view text;
    if (lua_type(L_, index) == LUA_TSTRING) {
      text = StringAt(index, "a table key");
    } else if (lua_isinteger(L_, index)) {
      const auto result = std::to_chars(buffer, buffer + sizeof(buffer), lua_tointegerx(L_, index, nullptr));
      text = std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer));
    } else if (lua_type(L_, index) == LUA_TNUMBER) {
      text = FormatDouble(lua_tonumberx(L_, index, nullptr), buffer);
    } else {
      throw ModuleError(engine::Format("rapidjson.encode: cannot encode a table key of type {0}",
                                       luaL_typename(L_, index)));
    }
    writer_.Key(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  }

  lua_State* L_;
  Writer& writer_;
  std::vector<const void*> path_;  // tables being written, outermost first
};

template <typename Writer>
int EncodeInto(lua_State* L, Writer& writer, const rapidjson::StringBuffer& buffer) {
  // The value is expected at stack index 1, where Encode leaves it; depth 0 means no table is open
  // yet.
  Encoder<Writer>(L, writer).Write(1, 0);
  return PushStringProtected(L, std::string_view(buffer.GetString(), buffer.GetSize()));
}

// The two writers are unrelated types with non-virtual methods, which is why Encoder and
// EncodeInto are templates.
int EncodeBody(lua_State* L, bool pretty) {
  rapidjson::StringBuffer buffer;
  if (pretty) {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 2);
    return EncodeInto(L, writer, buffer);
  }
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  return EncodeInto(L, writer, buffer);
}

// Forwards the parser's events to the document, refusing to nest deeper than
// kMaxDepth.
struct DepthLimitedHandler {
  using Ch = char;
  rapidjson::Document& document;
  int depth = 0;
  bool tooDeep = false;

  bool Null() { return document.Null(); }
  bool Bool(bool b) { return document.Bool(b); }
  bool Int(int i) { return document.Int(i); }
  bool Uint(unsigned u) { return document.Uint(u); }
  bool Int64(int64_t i) { return document.Int64(i); }
  bool Uint64(uint64_t u) { return document.Uint64(u); }
  bool Double(double d) { return document.Double(d); }
  // Part of the handler interface; the reader calls it only when told to keep numbers as strings,
  // which the flags used here do not do.
  bool RawNumber(const Ch* s, rapidjson::SizeType n, bool copy) { return document.RawNumber(s, n, copy); }
  bool String(const Ch* s, rapidjson::SizeType n, bool copy) { return document.String(s, n, copy); }
  bool Key(const Ch* s, rapidjson::SizeType n, bool copy) { return document.Key(s, n, copy); }
  // Enter comes first, so the document never sees a container that is refused. The false result
  // makes the reader stop with a termination error.
  bool StartObject() { return Enter() && document.StartObject(); }
  bool EndObject(rapidjson::SizeType n) { --depth; return document.EndObject(n); }
  bool StartArray() { return Enter() && document.StartArray(); }
  bool EndArray(rapidjson::SizeType n) { --depth; return document.EndArray(n); }

  bool Enter() {
    if (++depth > kMaxDepth) {
      tooDeep = true;
      return false;
    }
    return true;
  }
};

// The generator that Document::Populate calls. Populate does not hand back the parse result, so it
// is kept here for DecodeBody, along with the depth flag.
struct ParseGenerator {
  rapidjson::MemoryStream& stream;
  rapidjson::Reader reader;
  rapidjson::ParseResult result;
  bool tooDeep = false;

  bool operator()(rapidjson::Document& document) {
    // Iterative, so a deeply nested text cannot exhaust the C stack; the
    // trailing text is checked by the caller because the parser would take
    // an embedded zero byte for the end.
    constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag |
                                rapidjson::kParseValidateEncodingFlag | rapidjson::kParseStopWhenDoneFlag;
    DepthLimitedHandler handler{document};
    result = reader.Parse<kFlags>(stream, handler);
    tooDeep = handler.tooDeep;
    return !result.IsError();
  }
};

// Leaves exactly one new value on the stack. The two metatable arguments must be absolute indices,
// since the recursion moves the top; the parser's depth limit also bounds this recursion.
void PushJson(lua_State* L, const rapidjson::Value& value, int objectMeta, int arrayMeta) {
  luaL_checkstack(L, 4, "rapidjson.decode: Lua stack overflow");
  switch (value.GetType()) {
    case rapidjson::kNullType:
      PushNull(L);
      return;
    case rapidjson::kFalseType:
      lua_pushboolean(L, 0);
      return;
    case rapidjson::kTrueType:
      lua_pushboolean(L, 1);
      return;
    case rapidjson::kStringType:
      lua_pushlstring(L, value.GetString(), value.GetStringLength());
      return;
    case rapidjson::kNumberType:
      // 9223372036854775807 still fits and becomes an integer; 9223372036854775808 does not and
      // becomes a float, which may round large values.
      if (value.IsInt64()) {
        lua_pushinteger(L, value.GetInt64());
      } else {
        lua_pushnumber(L, value.GetDouble());
      }
      return;
    case rapidjson::kArrayType: {
      // The size is only a hint, capped at 1048576 entries; a longer array grows as it is filled.
      lua_createtable(L, static_cast<int>(std::min<rapidjson::SizeType>(value.Size(), 1u << 20)), 0);
      lua_Integer position = 0;
      for (const rapidjson::Value& element : value.GetArray()) {
        PushJson(L, element, objectMeta, arrayMeta);
        lua_rawseti(L, -2, ++position);
      }
      lua_pushvalue(L, arrayMeta);
      lua_setmetatable(L, -2);
      return;
    }
    case rapidjson::kObjectType:
      lua_createtable(L, 0, static_cast<int>(std::min<rapidjson::SizeType>(value.MemberCount(), 1u << 20)));
      for (const auto& member : value.GetObject()) {
        lua_pushlstring(L, member.name.GetString(), member.name.GetStringLength());
        PushJson(L, member.value, objectMeta, arrayMeta);
        // A repeated name overwrites the earlier entry, so {"a":1,"a":2} gives a table where a is
        // 2.
        lua_rawset(L, -3);
      }
      lua_pushvalue(L, objectMeta);
      lua_setmetatable(L, -2);
      return;
  }
}

// Expects the root as a light or full userdata at index 1. The push order of the markers puts the
// object one at 2 and the array one at 3, the indices passed to PushJson.
int PushDecoded(lua_State* L) {
  const auto* root = static_cast<const rapidjson::Value*>(lua_touserdata(L, 1));
  lua_rawgetp(L, LUA_REGISTRYINDEX, kObjectMarkKey);
  lua_rawgetp(L, LUA_REGISTRYINDEX, kArrayMarkKey);
  PushJson(L, *root, 2, 3);
  return 1;
}

int DecodeBody(lua_State* L, std::string_view text) {
  if (text.size() > std::numeric_limits<rapidjson::SizeType>::max()) {
    throw SoftFailure("rapidjson.decode: text too large");
  }
  rapidjson::Document document;
  rapidjson::MemoryStream stream(text.data(), text.size());
  ParseGenerator parse{stream};
  document.Populate(parse);
  // Must be tested before IsError: a depth stop is also a parse error, and would otherwise be
  // reported only as a termination.
  if (parse.tooDeep) {
    throw SoftFailure(engine::Format("rapidjson.decode: nesting deeper than {0} levels at offset {1}", kMaxDepth,
                                     parse.result.Offset()));
  }
  if (parse.result.IsError()) {
    throw SoftFailure(engine::Format("rapidjson.decode: {0} at offset {1}",
                                     rapidjson::GetParseError_En(parse.result.Code()), parse.result.Offset()));
  }
  // Parsing stops right after the root value. For "[1] x" the stream stands at 3, the space is
  // skipped and the error names offset 4.
  const std::size_t end = text.find_first_not_of(" \t\r\n", stream.Tell());
  if (end != std::string_view::npos) {
    throw SoftFailure(engine::Format("rapidjson.decode: {0} at offset {1}",
                                     rapidjson::GetParseError_En(rapidjson::kParseErrorDocumentRootNotSingular), end));
  }
  // PushDecoded casts the pointer back from void to Value, so it has to be converted to Value
  // before it loses its type. The document must live until this call returns.
  return PushProtected(L, PushDecoded, static_cast<rapidjson::Value*>(&document));
}

int Encode(lua_State* L) {
  // An explicit nil passes and is written as null; only a missing argument is an error.
  luaL_checkany(L, 1);
  bool pretty = false;
  if (!lua_isnoneornil(L, 2)) {
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_getfield(L, 2, "pretty");
    pretty = lua_toboolean(L, -1) != 0;
  }
  // Drops the options and the field read from them, leaving the value alone at index 1.
  lua_settop(L, 1);
  return Guarded(L, [&] { return EncodeBody(L, pretty); });
}

int Decode(lua_State* L) {
  std::size_t size = 0;
  // A number is accepted as well and converted to text in place. The pointer stays valid because
  // the string remains at index 1 during the call.
  const char* text = luaL_checklstring(L, 1, &size);
  return Guarded(L, [&] { return DecodeBody(L, std::string_view(text, size)); });
}

int MarkTable(lua_State* L, const void* markKey) {
  if (lua_isnoneornil(L, 1)) {
    lua_settop(L, 0);
    lua_newtable(L);
  } else {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    if (lua_getmetatable(L, 1)) {
      lua_pop(L, 1);
      // A table that already carries either marker may be marked again, even as the other kind.
      // Any other metatable is refused, because setting the marker would replace it.
      luaL_argcheck(L, MarkOf(L, 1) != Mark::None, 1, "table already has a metatable of its own");
    }
  }
  lua_rawgetp(L, LUA_REGISTRYINDEX, markKey);
  lua_setmetatable(L, 1);
  return 1;
}

int Object(lua_State* L) { return MarkTable(L, kObjectMarkKey); }
int Array(lua_State* L) { return MarkTable(L, kArrayMarkKey); }

int IsShape(lua_State* L, bool wantArray) {
  luaL_checkany(L, 1);
  bool answer = false;
  if (lua_type(L, 1) == LUA_TTABLE) {
    luaL_checkstack(L, 4, nullptr);
    const Shape shape = ShapeOf(L, 1).shape;
    // BadArray counts as an array here, so a table marked as array answers isarray even when its
    // keys are not 1..n. Values that are not tables answer false to both questions.
    answer = wantArray ? shape != Shape::Object : shape == Shape::Object;
  }
  lua_pushboolean(L, answer);
  return 1;
}

int IsObject(lua_State* L) { return IsShape(L, false); }
int IsArray(lua_State* L) { return IsShape(L, true); }

void EnsureMarker(lua_State* L, const void* key, const char* name) {
  // An existing marker is kept when the module is opened again; a new one would no longer match
  // the tables already marked.
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) == LUA_TNIL) {
    lua_createtable(L, 0, 1);
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__name");
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
  }
  // Removes the marker that was found, or the nil that stayed below the newly created one.
  lua_pop(L, 1);
}

}  // namespace
}  // namespace rapidjson_module

int OpenRapidjsonModule(lua_State* L) {
  using namespace rapidjson_module;
  static const luaL_Reg functions[] = {
      {"encode", Encode},   {"decode", Decode},       {"object", Object}, {"array", Array},
      {"isobject", IsObject}, {"isarray", IsArray}, {nullptr, nullptr},
  };
  EnsureMarker(L, kObjectMarkKey, "rapidjson.object");
  EnsureMarker(L, kArrayMarkKey, "rapidjson.array");
  luaL_newlib(L, functions);
  PushNull(L);
  lua_setfield(L, -2, "null");
  return 1;
}

}  // namespace LuaModules
