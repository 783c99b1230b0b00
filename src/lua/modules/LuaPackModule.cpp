/*
 * Converts Lua values to a binary string and back, as directed by a format string. Both directions
 * first parse the whole format into Items, so a malformed format fails before any value is
 * converted, and then walk the items in order. Pack and Unpack check their arguments while they
 * own nothing with a destructor, then run PackBody or UnpackBody under Guarded, where failures are
 * thrown as ModuleError. Results are collected in C++ and pushed in one protected step at the end.
 */
#include "src/lua/modules/LuaPackModule.h"

#include "engine/core/Format.h"
#include "src/lua/modules/LuaModuleCall.h"

#include <bit>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace LuaModules {
// Each module's internals in a namespace of their own: the modules share
// helper names and may be compiled in one batch.
namespace pack_module {
namespace {

enum class ByteOrder { Little, Big };
enum class Kind { Integer, Float, Double, Pad, ZeroTerminated, Prefixed, Fixed };

constexpr ByteOrder kNativeOrder = std::endian::native == std::endian::big ? ByteOrder::Big : ByteOrder::Little;
constexpr std::size_t kMaxFixedCount = 0x7fffffff;

struct Item {
  Kind kind = Kind::Integer;
  std::size_t width = 0;  // bytes of an integer, or of a string's length prefix
  bool isSigned = false;
  std::size_t count = 0;  // bytes of an 'A' item
  ByteOrder order = kNativeOrder;
  // A view into the format string, which must therefore outlive the items. It does, as the format
  // stays on the Lua stack during the call.
  std::string_view text;  // the item as written, for messages
};

// A character that can't be printed is given by its number, as in "byte 200". The cast matters
// because std::isprint is undefined for a negative char.
std::string Quoted(char c) {
  if (std::isprint(static_cast<unsigned char>(c))) {
    return std::string("'") + c + "'";
  }
  return engine::Format("byte {0}", static_cast<int>(static_cast<unsigned char>(c)));
}

// The result 0 doubles as "not an integer code", which is how ParseFormat tells these letters from
// the rest.
std::size_t IntegerWidth(char code) {
  switch (code) {
    case 'b': case 'B': return 1;
    case 'h': case 'H': return 2;
    case 'i': case 'I': return 4;
    case 'l': case 'L': return 8;
    default: return 0;
  }
}

// Errors name `function` as their origin and give positions counted from 1. An empty format gives
// no items.
std::vector<Item> ParseFormat(std::string_view format, const char* function) {
  std::vector<Item> items;
  ByteOrder order = kNativeOrder;
  for (std::size_t pos = 0; pos < format.size(); ++pos) {
    const char code = format[pos];
    const std::size_t start = pos;
    Item item;
    // Each item keeps the order in force when it is reached, so a mark affects only what follows
    // it: '<H>H' writes the value 1 first as 01 00 and then as 00 01.
    item.order = order;
    if (code == ' ') {
      continue;
    } else if (code == '<') {
      order = ByteOrder::Little;
      continue;
    } else if (code == '>') {
      order = ByteOrder::Big;
      continue;
    } else if (code == '=') {
      order = kNativeOrder;
      continue;
    } else if (IntegerWidth(code) != 0) {
      item.kind = Kind::Integer;
      item.width = IntegerWidth(code);
      // The lower-case letter is the signed form of each width: 'h' is signed, 'H' unsigned.
      item.isSigned = std::islower(static_cast<unsigned char>(code)) != 0;
    } else if (code == 'f') {
      item.kind = Kind::Float;
    } else if (code == 'd') {
      item.kind = Kind::Double;
    } else if (code == 'x') {
      item.kind = Kind::Pad;
    } else if (code == 'z') {
      item.kind = Kind::ZeroTerminated;
    } else if (code == 's') {
      // An 's' at the very end gets '\0', which fails the test below like any other wrong letter.
      // Signed codes are refused as well, since a length can't be negative.
      const char lengthCode = pos + 1 < format.size() ? format[pos + 1] : '\0';
      if (lengthCode != 'B' && lengthCode != 'H' && lengthCode != 'I' && lengthCode != 'L') {
        throw ModuleError(engine::Format("{0}: 's' at format position {1} needs a length type after it (B, H, I or L)",
                                         function, start + 1));
      }
      // Steps over the length letter, which would otherwise be read as an integer item of its own.
      ++pos;
      item.kind = Kind::Prefixed;
      item.width = IntegerWidth(lengthCode);
    } else if (code == 'A') {
      std::size_t count = 0;
      std::size_t digits = 0;
      while (pos + 1 < format.size() && std::isdigit(static_cast<unsigned char>(format[pos + 1]))) {
        ++pos;
        ++digits;
        count = count * 10 + static_cast<std::size_t>(format[pos] - '0');
        // Checked after every digit, so a long run of digits is stopped before a 64-bit count
        // could wrap.
        if (count > kMaxFixedCount) {
          throw ModuleError(engine::Format("{0}: byte count of 'A' at format position {1} is too large",
                                           function, start + 1));
        }
      }
      // Digits are counted because a count of zero is valid: 'A0' is an item of no bytes, while a
      // bare 'A' is an error. For 'A16' the count goes 1, then 1 * 10 + 6 = 16.
      if (digits == 0) {
        throw ModuleError(engine::Format("{0}: 'A' at format position {1} needs a byte count after it (for example A16)",
                                         function, start + 1));
      }
      item.kind = Kind::Fixed;
      item.count = count;
    } else {
      throw ModuleError(engine::Format("{0}: invalid format option {1} at format position {2}",
                                       function, Quoted(code), start + 1));
    }
    // Runs from the item's first letter through the last character consumed, so 'sH' and 'A16'
    // appear whole in messages.
    item.text = format.substr(start, pos - start + 1);
    items.push_back(item);
  }
  return items;
}

// Shifting the value, not copying its memory, gives the same bytes on every host. 0x0102 in two
// bytes comes out as 02 01 for Little and 01 02 for Big. Bits above the width are dropped.
void PutUnsigned(std::string& out, std::uint64_t value, std::size_t width, ByteOrder order) {
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t shift = order == ByteOrder::Little ? i : width - 1 - i;
    out.push_back(static_cast<char>((value >> (8 * shift)) & 0xff));
  }
}

std::uint64_t GetUnsigned(const char* data, std::size_t width, ByteOrder order) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t shift = order == ByteOrder::Little ? i : width - 1 - i;
    // The step through unsigned char keeps a byte such as 0xff from being sign-extended and
    // setting all the higher bits.
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * shift);
  }
  return value;
}

// The argument-reading part of pack.pack; `arg` is the Lua stack index of the
// value for `item`.
class Packer {
public:
  Packer(lua_State* L, std::string& out) : L_(L), out_(out) {}

  void Put(const Item& item, int arg) {
    switch (item.kind) {
      case Kind::Integer:
        PutInteger(item, arg);
        return;
      case Kind::Float: {
        const double value = Number(item, arg);
        // Converting a finite double beyond the float range is undefined in C++, so 1e39 is
        // refused here. Infinity and NaN have float forms and pass.
        if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
          throw Problem(item, arg, engine::Format("{0} does not fit a float", value));
        }
        PutUnsigned(out_, std::bit_cast<std::uint32_t>(static_cast<float>(value)), 4, item.order);
        return;
      }
      case Kind::Double:
        PutUnsigned(out_, std::bit_cast<std::uint64_t>(Number(item, arg)), 8, item.order);
        return;
      case Kind::ZeroTerminated: {
        const std::string_view text = String(item, arg);
        // An inner zero byte would end the string early when unpacked: "a", zero, "b" would come
        // back as "a".
        if (text.find('\0') != std::string_view::npos) {
          throw Problem(item, arg, "the string contains a zero byte");
        }
        out_.append(text);
        out_.push_back('\0');
        return;
      }
      case Kind::Prefixed: {
        const std::string_view text = String(item, arg);
        // The largest length the prefix can hold: one byte gives (1 << 8) - 1 = 255. Eight bytes
        // are handled apart because shifting a 64-bit value by 64 is undefined.
        const std::uint64_t limit = item.width == 8 ? std::numeric_limits<std::uint64_t>::max()
                                                    : (std::uint64_t{1} << (8 * item.width)) - 1;
        if (text.size() > limit) {
          throw Problem(item, arg, engine::Format("a string of {0} bytes is too long for a {1}-byte length",
                                                  text.size(), item.width));
        }
        PutUnsigned(out_, text.size(), item.width, item.order);
        out_.append(text);
        return;
      }
      case Kind::Fixed: {
        const std::string_view text = String(item, arg);
        // The length has to match exactly; nothing is padded or cut, so unpacking gives back the
        // same string.
        if (text.size() != item.count) {
          throw Problem(item, arg, engine::Format("needs exactly {0} bytes, got {1}", item.count, text.size()));
        }
        out_.append(text);
        return;
      }
      case Kind::Pad:
        out_.push_back('\0');
        return;
    }
  }

private:
  // Only builds the error; the caller throws it. The number is the Lua argument's own, and since
  // the format is #1 the first value is reported as #2.
  ModuleError Problem(const Item& item, int arg, const std::string& what) const {
    return ModuleError(engine::Format("pack.pack: argument #{0} for '{1}': {2}", arg, item.text, what));
  }

  // Compares the exact type, because Lua's own conversions would accept "12" as a number and
  // rewrite a number as a string on the stack.
  void ExpectType(const Item& item, int arg, int type) const {
    if (lua_type(L_, arg) != type) {
      throw Problem(item, arg, engine::Format("{0} expected, got {1}", lua_typename(L_, type),
                                              luaL_typename(L_, arg)));
    }
  }

  double Number(const Item& item, int arg) const {
    ExpectType(item, arg, LUA_TNUMBER);
    return lua_tonumberx(L_, arg, nullptr);
  }

  // The view points at Lua's characters and is valid only while the argument stays on the stack.
  std::string_view String(const Item& item, int arg) const {
    ExpectType(item, arg, LUA_TSTRING);
    std::size_t size = 0;
    const char* data = lua_tolstring(L_, arg, &size);
    return {data, size};
  }

  void PutInteger(const Item& item, int arg) {
    ExpectType(item, arg, LUA_TNUMBER);
    int isInteger = 0;
    // A float with an integral value is accepted, so 3.0 packs as 3, while 3.5 clears isInteger.
    const lua_Integer value = lua_tointegerx(L_, arg, &isInteger);
    if (!isInteger) {
      throw Problem(item, arg, engine::Format("{0} has no integer representation", lua_tonumberx(L_, arg, nullptr)));
    }
    // 64-bit items take every Lua integer: 'L' reads the bits as unsigned.
    if (item.width < 8) {
      const int bits = static_cast<int>(8 * item.width);
      // For one byte, bits is 8: a signed item allows -128 to 127, an unsigned one 0 to 255.
      const long long low = item.isSigned ? -(1LL << (bits - 1)) : 0;
      const long long high = item.isSigned ? (1LL << (bits - 1)) - 1 : (1LL << bits) - 1;
      if (value < low || value > high) {
        throw Problem(item, arg, engine::Format("{0} is out of range ({1} to {2})", static_cast<long long>(value),
                                                low, high));
      }
    }
    // The cast gives a negative value its two's complement bits and PutUnsigned keeps the low
    // bytes: -2 in two bytes is 0xfffe, written as fe ff in little-endian order.
    PutUnsigned(out_, static_cast<std::uint64_t>(value), item.width, item.order);
  }

  lua_State* L_;
  std::string& out_;
};

int PackBody(lua_State* L, std::string_view format) {
  const std::vector<Item> items = ParseFormat(format, "pack.pack");
  // Taken before anything is pushed, so it is the index of the last argument.
  const int top = lua_gettop(L);
  std::string out;
  Packer packer(L, out);
  int arg = 2;
  for (const Item& item : items) {
    // A pad byte uses up no argument, so `arg` stays put for the next item; the 0 passed is never
    // looked at.
    if (item.kind == Kind::Pad) {
      packer.Put(item, 0);
      continue;
    }
    if (arg > top) {
      throw ModuleError(engine::Format("pack.pack: missing value for '{0}' (argument #{1})", item.text, arg));
    }
    packer.Put(item, arg++);
  }
  // Leftover values are an error. With 'BB' and three values, top is 4 and arg ends at 4, so the
  // message reports 4 - 4 + 1 = 1 value from argument #4.
  if (arg <= top) {
    throw ModuleError(engine::Format("pack.pack: {0} value(s) beyond the format, from argument #{1}",
                                     top - arg + 1, arg));
  }
  return PushStringProtected(L, out);
}

// `type` says which of the other fields counts. `text` is a view into the data being unpacked, so
// no string is copied before Lua makes its own.
struct Value {
  enum class Type { Integer, Number, String } type = Type::Integer;
  lua_Integer integer = 0;
  double number = 0;
  std::string_view text;
};

// Passed to the pusher as a light userdata. It only points at the values, which have to live until
// PushProtected returns.
struct UnpackResults {
  const std::vector<Value>* values = nullptr;
  lua_Integer next = 1;
};

// Runs under lua_pcall and may raise at any push, so it holds only references and pointers to what
// UnpackBody owns.
int PushUnpackResults(lua_State* L) {
  const auto* results = static_cast<const UnpackResults*>(lua_touserdata(L, 1));
  const std::vector<Value>& values = *results->values;
  luaL_checkstack(L, static_cast<int>(values.size()) + 1, "pack.unpack: too many values");
  for (const Value& value : values) {
    switch (value.type) {
      case Value::Type::Integer: lua_pushinteger(L, value.integer); break;
      case Value::Type::Number: lua_pushnumber(L, value.number); break;
      case Value::Type::String: lua_pushlstring(L, value.text.data(), value.text.size()); break;
    }
  }
  // The position after the last byte read goes last, and can be passed back as the third argument
  // of unpack to carry on from there.
  lua_pushinteger(L, results->next);
  return static_cast<int>(values.size()) + 1;
}

int UnpackBody(lua_State* L, std::string_view format, std::string_view data, std::size_t offset) {
  const std::vector<Item> items = ParseFormat(format, "pack.unpack");
  std::vector<Value> values;
  // Checks the size before it moves the offset. The offset never passes data.size(), so the
  // subtraction can't wrap; Unpack's position check establishes that for the start.
  auto take = [&](const Item& item, std::size_t size) {
    if (data.size() - offset < size) {
      throw ModuleError(engine::Format("pack.unpack: data too short for '{0}' at position {1} (needs {2} bytes, {3} left)",
                                       item.text, offset + 1, size, data.size() - offset));
    }
    const char* at = data.data() + offset;
    offset += size;
    return at;
  };
  for (const Item& item : items) {
    Value value;
    switch (item.kind) {
      case Kind::Integer: {
        const std::uint64_t bits = GetUnsigned(take(item, item.width), item.width, item.order);
        // Extends the sign of a narrow item whose top bit is set: the byte fe is 254, 254 >> 7 is
        // 1, and 254 - 256 = -2. Eight bytes need no correction, as the cast alone gives the
        // negative value, and a shift by 64 would be undefined.
        if (item.isSigned && item.width < 8 && (bits >> (8 * item.width - 1)) != 0) {
          value.integer = static_cast<lua_Integer>(bits) - (lua_Integer{1} << (8 * item.width));
        } else {
          value.integer = static_cast<lua_Integer>(bits);
        }
        break;
      }
      case Kind::Float:
        value.type = Value::Type::Number;
        value.number = std::bit_cast<float>(static_cast<std::uint32_t>(GetUnsigned(take(item, 4), 4, item.order)));
        break;
      case Kind::Double:
        value.type = Value::Type::Number;
        value.number = std::bit_cast<double>(GetUnsigned(take(item, 8), 8, item.order));
        break;
      case Kind::Pad:
        take(item, 1);
        // Continues the item loop, past the push_back below, so a pad byte yields no value.
        continue;
      case Kind::ZeroTerminated: {
        const std::size_t end = data.find('\0', offset);
        if (end == std::string_view::npos) {
          throw ModuleError(engine::Format("pack.unpack: no zero byte ends the string of '{0}' at position {1}",
                                           item.text, offset + 1));
        }
        value.type = Value::Type::String;
        value.text = data.substr(offset, end - offset);
        // Steps past the zero byte, which isn't part of the value. With "ab", zero, "c" from
        // offset 0, end is 2, the text is "ab" and the offset becomes 3.
        offset = end + 1;
        break;
      }
      case Kind::Prefixed: {
        const std::uint64_t size = GetUnsigned(take(item, item.width), item.width, item.order);
        // Compares the full 64-bit length before the casts below, which could cut it down where
        // size_t is narrower. The offset is already past the prefix, so the position in the
        // message is that of the string's own bytes.
        if (size > data.size() - offset) {
          throw ModuleError(engine::Format("pack.unpack: data too short for '{0}' at position {1} (needs {2} bytes, {3} left)",
                                           item.text, offset + 1, static_cast<unsigned long long>(size),
                                           data.size() - offset));
        }
        value.type = Value::Type::String;
        value.text = std::string_view(take(item, static_cast<std::size_t>(size)), static_cast<std::size_t>(size));
        break;
      }
      case Kind::Fixed:
        value.type = Value::Type::String;
        value.text = std::string_view(take(item, item.count), item.count);
        break;
    }
    values.push_back(value);
  }
  // Lua positions count from 1: after three bytes read from the start, the offset is 3 and the
  // next position 4.
  UnpackResults results{&values, static_cast<lua_Integer>(offset) + 1};
  return PushProtected(L, PushUnpackResults, &results);
}

int Pack(lua_State* L) {
  std::size_t size = 0;
  const char* format = luaL_checklstring(L, 1, &size);
  // The lambda's view of the format stays valid because the argument remains at index 1
  // throughout.
  return Guarded(L, [&] { return PackBody(L, std::string_view(format, size)); });
}

int Unpack(lua_State* L) {
  std::size_t formatSize = 0;
  const char* format = luaL_checklstring(L, 1, &formatSize);
  std::size_t dataSize = 0;
  const char* data = luaL_checklstring(L, 2, &dataSize);
  const lua_Integer pos = luaL_optinteger(L, 3, 1);
  // One past the end is allowed, so the position returned after the last byte can be passed in
  // again; an empty format then returns just that position. The test against 1 comes first, so the
  // unsigned cast never sees a negative number.
  luaL_argcheck(L, pos >= 1 && static_cast<lua_Unsigned>(pos) <= dataSize + 1, 3,
                "position out of range (1 to #data + 1)");
  const std::size_t offset = static_cast<std::size_t>(pos - 1);
  return Guarded(L, [&] {
    return UnpackBody(L, std::string_view(format, formatSize), std::string_view(data, dataSize), offset);
  });
}

}  // namespace
}  // namespace pack_module

int OpenPackModule(lua_State* L) {
  using namespace pack_module;
  // The null pair marks the end of the list for luaL_newlib.
  static const luaL_Reg functions[] = {
      {"pack", Pack},
      {"unpack", Unpack},
      {nullptr, nullptr},
  };
  luaL_newlib(L, functions);
  return 1;
}

}  // namespace LuaModules
