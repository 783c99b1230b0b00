#pragma once
// LuaTypedCall: the typed call path of the binding. For a member whose
// description carries a TypedCall (engine/reflect/TypedCall.h), arguments are
// read off the Lua stack straight into C++ values, the member is called and
// its results are pushed, with no engine::Value in between.
//
// The typed path takes exactly the calls the generic path (TypeInfo's overload
// choice, conversion and call) would make, and returns "not mine" for
// everything else, before anything is called: the caller then runs the
// generic path, which gives the same result or the same error text. To that
// end Select repeats the generic overload choice on the Lua values (argument
// count first, then the same scores), and reading refuses what the generic
// conversion would refuse or convert differently.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "engine/reflect/MemberInfo.h"
#include "engine/reflect/TypedCall.h"

class LuaTypedCall {
 public:
  LuaTypedCall() = delete;

  // The most arguments and results a typed call takes; members with more use the generic path.
  static constexpr size_t kMaxArgs = 8;
  static constexpr size_t kMaxResults = 8;

  // Room for the results of one call; only the `count` it holds are made
  // (most calls have none or one).
  class Results {
   public:
    explicit Results(size_t count) : count_(count < kMaxResults ? count : kMaxResults) {
      for (size_t i = 0; i < count_; ++i) new (data() + i) engine::TypedResult();
    }
    ~Results() {
      for (size_t i = 0; i < count_; ++i) data()[i].~TypedResult();
    }
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;
    engine::TypedResult* data() { return reinterpret_cast<engine::TypedResult*>(storage_); }

   private:
    size_t count_;
    alignas(engine::TypedResult) unsigned char storage_[sizeof(engine::TypedResult) * kMaxResults];
  };

  // One overload as the typed path sees it.
  struct Overload {
    const engine::MethodOverload* overload = nullptr;
    const engine::TypedCall* typed = nullptr;  // null: this overload is called generically
    size_t minArgs = 0;
    size_t maxArgs = 0;
    std::vector<const engine::ParamInfo*> visible;  // the parameters callers pass
    std::vector<engine::TypedSlot> defaults;        // by visible parameter, where hasDefault
    std::vector<uint8_t> hasDefault;
  };
  static Overload Prepare(const engine::MethodOverload& overload);

  // The overload the generic choice takes for the `count` arguments from
  // `first` on: its index in `candidates`, or -1 when the generic path must
  // decide (no candidate fits, a table meets a list or map parameter, or a
  // value can't leave Lua). `constructor`: the choice of TypeInfo::Construct
  // (no single-candidate shortcut).
  static int Select(lua_State* L, const std::vector<Overload>& candidates, int first, int count, bool constructor);

  // Reads the arguments of `o` (which has a typed form); false when one of
  // them isn't taken exactly as the generic conversion would take it.
  static bool ReadArgs(lua_State* L, const Overload& o, int first, int count, engine::TypedSlot* out);
  // Reads one value of `kind` (a property's new value): nil is the empty
  // string or the null object, as for parameters.
  static bool ReadValue(lua_State* L, int index, engine::TypedKind kind, engine::TypedSlot& out);
  // Pushes a result of a scalar, string or object kind; false for value types
  // (the class export pushes those, it owns their metatables).
  static bool PushScalar(lua_State* L, engine::TypedKind kind, engine::TypedResult& result);
};
