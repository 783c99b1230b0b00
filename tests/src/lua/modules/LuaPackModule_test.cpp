/*
 * Checks a Lua module that packs values into binary strings by a format and reads them back. Each
 * test gets a fresh Lua state in which the module is registered for require, and runs a Lua chunk
 * that does its own asserts. The chunk's error message comes back to C++ as a string, where the
 * empty string means success. The first tests cover exact bytes, round trips and positions; a
 * table of code and message pairs then covers the errors.
 */
#include "src/lua/modules/LuaPackModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lua.hpp>

#include <ostream>
#include <string>

namespace {

using ::testing::HasSubstr;

class LuaPackModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    // require looks in the preload table before it searches for files, so the chunks get this
    // module whatever lies on the search path.
    luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L_, LuaModules::OpenPackModule);
    lua_setfield(L_, -2, "pack");
    // lua_setfield has already popped the function; this removes the preload table and leaves the
    // stack as it was.
    lua_pop(L_, 1);
  }
  void TearDown() override { lua_close(L_); }

  // Runs `code` with `pack` in scope; returns the error message, or "" on success.
  std::string Run(const std::string& code) {
    const std::string chunk = "local pack = require 'pack'\n" + code;
    // The call is only tried when loading succeeded. Either failure leaves just the message on the
    // stack, so both share one way out.
    if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), "=test") != LUA_OK || lua_pcall(L_, 0, 0, 0) != LUA_OK) {
      // Copied before the pop, since Lua may free its string once it is off the stack.
      std::string message = lua_tostring(L_, -1);
      lua_pop(L_, 1);
      return message;
    }
    return "";
  }

  lua_State* L_ = nullptr;
};

TEST_F(LuaPackModuleTest, WritesTheExactBytesInTheRequestedOrder) {
  // A case holds a format, its values and the expected bytes in hex. '>sH' writes the length 3 as
  // 0003 before 616263, x adds a zero byte without taking a value, and a byte order mark holds
  // until the next one: '>B<H' with 1 and 2 gives 01 and then 0200.
  EXPECT_EQ(Run(R"(
    local function hex(s) return (s:gsub('.', function(c) return string.format('%02x', c:byte()) end)) end
    local cases = {
      {'>H', {0x1234}, '1234'},            {'<H', {0x1234}, '3412'},
      {'>i', {-2}, 'fffffffe'},            {'<I', {0xdeadbeef}, 'efbeadde'},
      {'>l', {1}, '0000000000000001'},     {'<L', {-1}, 'ffffffffffffffff'},
      {'b B', {-1, 255}, 'ffff'},          {'>h', {-32768}, '8000'},
      {'>f', {1.5}, '3fc00000'},           {'<d', {-2.0}, '00000000000000c0'},
      {'>sH', {'abc'}, '0003616263'},      {'<sI', {''}, '00000000'},
      {'z', {'hi'}, '686900'},             {'A3', {'xyz'}, '78797a'},
      {'>BxH', {1, 2}, '01000002'},        {'>B<H', {1, 2}, '010200'},
    }
    for _, c in ipairs(cases) do
      local got = hex(pack.pack(c[1], table.unpack(c[2])))
      assert(got == c[3], c[1] .. ': ' .. got .. ' ~= ' .. c[3])
    end
  )"),
            "");
}

TEST_F(LuaPackModuleTest, UnpackReadsBackWhatPackWrote) {
  // The format takes 15 values, as x consumes none, so unpack returns 16 results: the values and
  // then the next position. 0.25 is exact in a 32-bit float and can be compared with ==, and the
  // string of 300 characters needs the 2-byte length, since one byte counts only to 255.
  EXPECT_EQ(Run(R"(
    local fmt = '>bBhHiIlL fd sB sH z A4 x <i'
    local values = {-128, 255, -32768, 65535, -2147483648, 4294967295,
                    math.mininteger, -1, 0.25, 1e300, 'short', string.rep('k', 300), 'zero', 'abcd', -7}
    local data = pack.pack(fmt, table.unpack(values))
    local out = table.pack(pack.unpack(fmt, data))
    assert(out.n == #values + 1, 'count ' .. out.n)
    for i, v in ipairs(values) do
      assert(out[i] == v, 'value ' .. i .. ': ' .. tostring(out[i]) .. ' ~= ' .. tostring(v))
      assert(math.type(out[i]) == math.type(v), 'type of value ' .. i)
    end
    assert(out[out.n] == #data + 1, 'next position')
  )"),
            "");
}

TEST_F(LuaPackModuleTest, UnpackSignednessAndPositions) {
  // Lua integers are signed 64-bit, so eight 0xff bytes read as unsigned 'L' still come out as -1,
  // while the 4-byte 'I' has room for 4294967295. Positions start at 1: reading '>H' from 3 takes
  // bytes 3 and 4 and reports 5. One past the end is a valid start, as long as nothing is read
  // there.
  EXPECT_EQ(Run(R"(
    assert(pack.unpack('b', '\255') == -1)
    assert(pack.unpack('B', '\255') == 255)
    assert(pack.unpack('I', '\255\255\255\255') == 4294967295)
    assert(pack.unpack('i', '\255\255\255\255') == -1)
    assert(pack.unpack('L', string.rep('\255', 8)) == -1)
    -- reads from a position and reports where the next item starts
    local v, nextPos = pack.unpack('>H', '\0\1\0\2', 3)
    assert(v == 2 and nextPos == 5)
    local a, b, p = pack.unpack('>HH', '\0\1\0\2\9')
    assert(a == 1 and b == 2 and p == 5)
    -- an empty format at the end of the data reads nothing
    assert(pack.unpack('', 'ab', 3) == 3)
    -- embedded zero bytes survive fixed and length-prefixed strings
    local s = pack.unpack('sB', pack.pack('sB', 'a\0b'))
    assert(s == 'a\0b')
  )"),
            "");
}

struct PackErrorCase {
  const char* code;
  // Part of the expected message, not the whole of it.
  const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the Lua code for a failing case
// instead of the struct's raw bytes.
void PrintTo(const PackErrorCase& c, std::ostream* os) { *os << c.code; }

class LuaPackModuleErrorTest : public LuaPackModuleTest, public ::testing::WithParamInterface<PackErrorCase> {};

TEST_P(LuaPackModuleErrorTest, RaisesAClearError) {
  // Code that runs without an error makes Run return "", which contains none of the expected
  // texts, so a missing error fails the case too.
  EXPECT_THAT(Run(GetParam().code), HasSubstr(GetParam().message));
}

// Argument numbers count the format as #1, so the first value is #2 and the missing second value
// of 'BB' is #3. Backslashes are doubled for Lua to see the escape. In '\\0\\9ab' the length reads
// as 9 with two bytes left. The 'sL' case announces the largest 64-bit length, which has to end as
// "data too short" and not wrap around when added to a position.
INSTANTIATE_TEST_SUITE_P(
    Table, LuaPackModuleErrorTest,
    ::testing::Values(
        // bad formats
        PackErrorCase{"pack.pack('q', 1)", "invalid format option 'q' at format position 1"},
        PackErrorCase{"pack.pack('>s', 'x')", "'s' at format position 2 needs a length type"},
        PackErrorCase{"pack.pack('sb', 'x')", "needs a length type"},
        PackErrorCase{"pack.pack('A', 'x')", "'A' at format position 1 needs a byte count"},
        PackErrorCase{"pack.pack('A99999999999', 'x')", "is too large"},
        PackErrorCase{"pack.unpack('Q', 'x')", "pack.unpack: invalid format option 'Q'"},
        // values out of range or of the wrong kind
        PackErrorCase{"pack.pack('B', 256)", "argument #2 for 'B': 256 is out of range (0 to 255)"},
        PackErrorCase{"pack.pack('B', -1)", "out of range"},
        PackErrorCase{"pack.pack('b', 128)", "128 is out of range (-128 to 127)"},
        PackErrorCase{"pack.pack('H', 65536)", "out of range"},
        PackErrorCase{"pack.pack('i', 2147483648)", "out of range"},
        PackErrorCase{"pack.pack('I', -1)", "out of range"},
        PackErrorCase{"pack.pack('i', 1.5)", "has no integer representation"},
        PackErrorCase{"pack.pack('B', '1')", "number expected, got string"},
        PackErrorCase{"pack.pack('z', 5)", "string expected, got number"},
        PackErrorCase{"pack.pack('f', 1e300)", "does not fit a float"},
        PackErrorCase{"pack.pack('z', 'a\\0b')", "contains a zero byte"},
        PackErrorCase{"pack.pack('sB', string.rep('x', 256))", "too long for a 1-byte length"},
        PackErrorCase{"pack.pack('A3', 'ab')", "needs exactly 3 bytes, got 2"},
        // missing and extra values
        PackErrorCase{"pack.pack('BB', 1)", "missing value for 'B' (argument #3)"},
        PackErrorCase{"pack.pack('B', 1, 2)", "1 value(s) beyond the format, from argument #3"},
        // data too short
        PackErrorCase{"pack.unpack('>I', '\\0\\0')", "data too short for 'I' at position 1 (needs 4 bytes, 2 left)"},
        PackErrorCase{"pack.unpack('>sH', '\\0\\9ab')", "data too short for 'sH' at position 3 (needs 9 bytes, 2 left)"},
        PackErrorCase{"pack.unpack('sL', string.rep('\\255', 8))", "data too short"},
        PackErrorCase{"pack.unpack('z', 'abc')", "no zero byte ends the string"},
        PackErrorCase{"pack.unpack('A5', 'abc')", "data too short for 'A5'"},
        PackErrorCase{"pack.unpack('B', 'abc', 5)", "position out of range"},
        PackErrorCase{"pack.unpack('B', 'abc', 0)", "position out of range"},
        PackErrorCase{"pack.unpack('B')", "bad argument #2"}));

}  // namespace
