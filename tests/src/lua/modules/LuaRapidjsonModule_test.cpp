/*
 * Runs Lua snippets against the rapidjson module and turns their outcome into one string that
 * gtest can compare. The fixture opens a new Lua state for each test and registers the module's
 * open function for `require`. Most checks are Lua `assert` calls inside the snippet: a failed one
 * ends the chunk, and its message becomes the result, so an empty string means that the whole
 * snippet passed. The parameterized tests turn this round: their snippets must raise an error, and
 * the message is searched for an expected text.
 */
#include "src/lua/modules/LuaRapidjsonModule.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lua.hpp>

#include <ostream>
#include <string>

namespace {

using ::testing::HasSubstr;

class LuaRapidjsonModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    L_ = luaL_newstate();
    luaL_openlibs(L_);
    // Leaves the preload table on the stack. Once the function is pushed above it, the table sits
    // at index -2 for `lua_setfield`, which pops the function; the final pop removes the table, so
    // the tests start with an empty stack.
    luaL_getsubtable(L_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
    lua_pushcfunction(L_, LuaModules::OpenRapidjsonModule);
    lua_setfield(L_, -2, "rapidjson");
    lua_pop(L_, 1);
  }
  void TearDown() override { lua_close(L_); }

  // Runs `code` with `json` and a deep comparison `same(a, b)` in scope;
  // returns the error message, or "" on success.
  std::string Run(const std::string& code) {
    // The helpers are `local`, so the snippet has to be part of the same chunk to see them. `same`
    // walks the keys of both tables, because the first loop alone would miss keys that only `b`
    // has. It also compares `math.type`, since Lua treats 1 and 1.0 as equal.
    const std::string chunk = R"(
      local json = require 'rapidjson'
      local function same(a, b)
        if type(a) ~= type(b) then return false end
        if type(a) ~= 'table' then return a == b and math.type(a) == math.type(b) end
        for k, v in pairs(a) do if not same(v, b[k]) then return false end end
        for k in pairs(b) do if a[k] == nil then return false end end
        return true
      end
    )" + code;
    // The chunk runs only if it loaded, and a failure of either step leaves one error value on the
    // stack. The text is copied before the pop, because Lua's pointer is good only while the value
    // stays on the stack.
    if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), "=test") != LUA_OK || lua_pcall(L_, 0, 0, 0) != LUA_OK) {
      std::string message = lua_tostring(L_, -1);
      lua_pop(L_, 1);
      return message;
    }
    return "";
  }

  lua_State* L_ = nullptr;
};

// The text shows the number's subtype: the integer 3 gives `3`, the float 1.0 gives `1.0`, and
// `2^53` is a float in Lua, hence the `.0`. An unmarked empty table becomes an object, so an empty
// array needs `json.array()`. Keys other than 1..n turn into strings, as in `{[10] = 'x'}`.
TEST_F(LuaRapidjsonModuleTest, EncodesValuesToExactText) {
  EXPECT_EQ(Run(R"(
    local cases = {
      {{1, 2, 3}, '[1,2,3]'},             {{}, '{}'},
      {json.array(), '[]'},               {json.object({}), '{}'},
      {{a = 1}, '{"a":1}'},               {{a = json.null}, '{"a":null}'},
      {{1, json.null, 3}, '[1,null,3]'},  {json.null, 'null'},
      {3, '3'},                           {1.0, '1.0'},
      {0.1, '0.1'},                       {-0.0, '-0.0'},
      {1e300, '1e+300'},                  {2^53, '9007199254740992.0'},
      {math.mininteger, '-9223372036854775808'},
      {true, 'true'},                     {'a"b\n\1', '"a\\"b\\n\\u0001"'},
      {'é', '"é"'},                       {{[10] = 'x'}, '{"10":"x"}'},
      {{[1.5] = 1}, '{"1.5":1}'},         {{{}}, '[{}]'},
    }
    for i, c in ipairs(cases) do
      local text = json.encode(c[1])
      assert(text == c[2], i .. ': ' .. text .. ' ~= ' .. c[2])
    end
  )"),
            "");
}

// 9223372036854775807 is the largest Lua integer and stays one; 18446744073709551615 is 2^64 - 1,
// doesn't fit, and becomes a float that rounds to 2^64. A JSON null arrives as `json.null` rather
// than nil, which would drop the key or leave a hole in the array.
TEST_F(LuaRapidjsonModuleTest, DecodeKeepsTypesAndRoundTrips) {
  EXPECT_EQ(Run(R"(
    local v = json.decode('{"i": 1, "f": 1.0, "big": 9223372036854775807, "huge": 18446744073709551615,' ..
                          ' "s": "\\u00e9\\u0000x", "n": null, "a": [1, null, 3], "e": [], "o": {}, "t": true}')
    assert(math.type(v.i) == 'integer' and v.i == 1)
    assert(math.type(v.f) == 'float' and v.f == 1.0)
    assert(v.big == math.maxinteger)
    assert(math.type(v.huge) == 'float' and v.huge == 2^64)
    assert(v.s == 'é\0x')
    assert(v.n == json.null)
    assert(#v.a == 3 and v.a[2] == json.null)
    assert(json.isarray(v.e) and #v.e == 0 and not json.isobject(v.e))
    assert(json.isobject(v.o) and not json.isarray(v.o))
    assert(v.t == true)
    -- empty array and object keep their kind on the way back
    assert(json.encode(v.e) == '[]' and json.encode(v.o) == '{}')

    local values = {
      {1, 2.5, 'three', false, json.null},
      {name = 'hero', level = 12, ratio = 0.3, tags = {'a', 'b'}, inner = {deep = {deeper = {x = -1}}}},
      {json.array(), json.object(), {json.array({})}},
      'plain', 0, -1.25e-7, 123456789012345,
    }
    for i, value in ipairs(values) do
      local back = json.decode(json.encode(value))
      assert(same(back, value), 'round trip ' .. i .. ': ' .. json.encode(value))
      local pretty = json.decode(json.encode(value, {pretty = true}))
      assert(same(pretty, value), 'pretty round trip ' .. i)
    end
  )"),
            "");
}

TEST_F(LuaRapidjsonModuleTest, PrettyOutputIsIndented) {
  EXPECT_EQ(Run(R"(
    local text = json.encode({list = {1, 2}}, {pretty = true})
    assert(text == '{\n  "list": [\n    1,\n    2\n  ]\n}', text)
  )"),
            "");
}

// Marking changes the table itself and returns it, and a later mark replaces the earlier one. A
// table with a foreign metatable is refused. `{[2] = 1}` counts as an object because its keys
// don't run from 1. Encoding `shared` twice works since neither use lies inside the other.
TEST_F(LuaRapidjsonModuleTest, MarkersAndShapeQueries) {
  EXPECT_EQ(Run(R"(
    local t = {1, 2}
    assert(json.array(t) == t and json.isarray(t))
    assert(json.encode(json.object(t)) == '{"1":1,"2":2}')   -- re-marking is allowed
    assert(json.isarray({1, 2}) and not json.isobject({1, 2}))
    assert(json.isobject({}) and json.isobject({x = 1}) and json.isobject({[2] = 1}))
    assert(not json.isarray('x') and not json.isobject(5))
    local ok, err = pcall(json.array, setmetatable({}, {}))
    assert(not ok and err:find('already has a metatable'), err)
    -- a metatable's __index is not consulted
    assert(json.encode(setmetatable({}, {__index = {a = 1}})) == '{}')
    -- the same table twice (not nested) is fine
    local shared = {1}
    assert(json.encode({shared, shared}) == '[[1],[1]]')
  )"),
            "");
}

// Offsets count from 0: in `[1,]` the unexpected bracket is byte 3. A zero byte after `[1]` is an
// error too, so the string's length ends the input, not a terminator. The 100000 open brackets are
// never closed, yet the depth is what gets reported: the limit stops the parse first.
TEST_F(LuaRapidjsonModuleTest, DecodeFailuresReturnNilAndTheOffset) {
  EXPECT_EQ(Run(R"(
    local cases = {
      {'', 'offset 0'},
      {'[1,]', 'offset 3'},
      {'{"a":}', 'offset 5'},
      {'[1] x', 'offset 4'},
      {'[1]\0', 'offset 3'},
      {'"\255"', 'Invalid encoding'},
      {'NaN', 'offset 0'},
      {'{"a" 1}', 'offset 5'},
      {string.rep('[', 257) .. string.rep(']', 257), 'nesting deeper than 256 levels'},
      {string.rep('[', 100000), 'nesting deeper than 256 levels'},
    }
    for _, c in ipairs(cases) do
      local value, err = json.decode(c[1])
      assert(value == nil, 'decoded: ' .. c[1])
      assert(err:find('rapidjson.decode: ', 1, true) and err:find(c[2], 1, true), err)
    end
    -- 256 levels are fine
    assert(json.decode(string.rep('[', 256) .. string.rep(']', 256)))
  )"),
            "");
}

struct JsonErrorCase {
  const char* code;
  const char* message;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `JsonErrorCase`. It makes a failing case print its snippet.
void PrintTo(const JsonErrorCase& c, std::ostream* os) { *os << c.code; }

class LuaRapidjsonModuleErrorTest : public LuaRapidjsonModuleTest, public ::testing::WithParamInterface<JsonErrorCase> {};

// `Run` returns an empty string when the snippet succeeds, which contains none of the expected
// texts, so a missing error fails the test as well.
TEST_P(LuaRapidjsonModuleErrorTest, EncodeRaisesAClearError) {
  EXPECT_THAT(Run(GetParam().code), HasSubstr(GetParam().message));
}

// The doubled backslashes leave the escape to Lua: `'\\255'` is the single byte 0xFF, and
// `'\\192\\128'` is an overlong form that UTF-8 forbids. The two self-reference cases differ in
// depth, one direct and one through an inner table.
INSTANTIATE_TEST_SUITE_P(
    Table, LuaRapidjsonModuleErrorTest,
    ::testing::Values(
        JsonErrorCase{"json.encode({f = print})", "rapidjson.encode: cannot encode a function value"},
        JsonErrorCase{"json.encode(coroutine.create(print))", "cannot encode a thread value"},
        JsonErrorCase{"json.encode(io.stdout)", "cannot encode a userdata value"},
        JsonErrorCase{"json.encode(0/0)", "cannot encode NaN or infinity"},
        JsonErrorCase{"json.encode({math.huge})", "cannot encode NaN or infinity"},
        JsonErrorCase{"json.encode('\\255')", "a string is not valid UTF-8"},
        JsonErrorCase{"json.encode({['\\192\\128'] = 1})", "a table key is not valid UTF-8"},
        JsonErrorCase{"json.encode({[true] = 1})", "cannot encode a table key of type boolean"},
        JsonErrorCase{"local t = {} t.self = t json.encode(t)", "a table contains itself"},
        JsonErrorCase{"local t = {{}} t[1][1] = t json.encode(t)", "a table contains itself"},
        JsonErrorCase{"local t = {} for i = 1, 300 do t = {t} end json.encode(t)", "nesting deeper than 256 levels"},
        JsonErrorCase{"json.encode(json.array({x = 1}))", "a table marked as array has keys other than 1..n"},
        JsonErrorCase{"json.encode()", "bad argument #1"},
        JsonErrorCase{"json.encode({}, 5)", "bad argument #2"},
        JsonErrorCase{"json.decode({})", "bad argument #1"}));

}  // namespace
