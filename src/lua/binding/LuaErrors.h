#pragma once
// LuaErrors: the one error translator at the Lua boundary, the traceback
// handler of every call from C++ into Lua, and the record of which Lua thread
// runs on this thread (for tracebacks).
//
// The rules every C function of the binding follows (Lua is a C build: its
// errors are longjmps, which must never cross a C++ frame that owns
// something):
//  - A C function that Lua calls is a body `int Body(lua_State*)` wrapped as
//    LuaErrors::Function<Body>. The body may throw C++ exceptions; it never
//    raises a Lua error itself (it uses the raw, non-raising parts of the Lua
//    API and lua_checkstack). The wrapper runs it in a try block, copies an
//    exception's message into a plain character buffer, leaves the catch
//    block (so the exception and the body's locals are gone), and only then
//    raises the Lua error from a frame that owns nothing but that buffer.
//  - Every call from C++ into Lua is ProtectedCall (a protected call with the
//    traceback handler), so script errors name their file and line and carry
//    a stack traceback.
//  - C++ code that runs outside any Lua call (the host, a frame hook) and
//    needs to create Lua values does it inside Protected, so even an
//    out-of-memory error or a failing script finalizer comes back as an error
//    result instead of aborting the process.
// What stays beyond reach: out-of-memory errors and errors of script
// finalizers raised by an allocation inside a body still unwind that body's
// frame (its locals are leaked, nothing is called on them).
#include <lua.hpp>

#include <cstddef>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

// A script error: "file:line: message" and the stack traceback
// ("stack traceback:\n\t..."), empty when the error had none.
struct LuaError {
  std::string message;
  std::string traceback;
  // The message, a line break and the traceback, as the error logs show it.
  std::string Text() const;
};

// Thrown by a body for an expected failure that the function reports the
// Lua way, by returning nil and the message, instead of raising an error.
class LuaSoftFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class LuaErrors {
 public:
  using Body = int (*)(lua_State*);

  // Error texts longer than this are cut when they cross into Lua.
  static constexpr size_t kMaxMessage = 2048;

  // What a body's exception became. Fixed-size and trivially destructible:
  // the only thing the raising frame owns.
  struct Failure {
    enum class Outcome { Ok, Raise, ReturnNil } outcome = Outcome::Ok;
    char text[kMaxMessage + 4];
  };

  // The C function Lua calls for `B`, with the translation described above.
  template <Body B>
  static int Function(lua_State* L) {
    Failure failure;
    auto body = [L] {
      CurrentScope scope(L);
      return B(L);
    };
    return Finish(L, Catch(body, failure), failure);
  }

  // The same translation for a body that is a callable (body() returns the
  // number of results it left on the stack). Its captures must own nothing.
  template <typename F>
  static int Guard(lua_State* L, F body) {
    static_assert(std::is_trivially_destructible_v<F>,
                  "capture only references and pointers: a Lua error may pass over this frame");
    Failure failure;
    return Finish(L, Catch(body, failure), failure);
  }
  // Calls the function under `nargs` arguments on top of L's stack with the
  // traceback handler. On success the results replace function and arguments
  // (`nresults`, or all with LUA_MULTRET) and it returns true; on failure
  // function and arguments are gone and `error` (if given) is filled.
  static bool ProtectedCall(lua_State* L, int nargs, int nresults, LuaError* error);
  // The same for a caller that pushed TracebackHandler itself at `handler`,
  // below the function and its arguments (saves moving it under them); the
  // handler is gone afterwards either way.
  static bool CallAboveHandler(lua_State* L, int handler, int nargs, int nresults, LuaError* error);

  // Runs `fn(L, context)` inside a protected call. Whatever it pushes stays on
  // the stack when it succeeds. A Lua error it raises or a C++ exception it
  // throws comes back as false with the message (the stack is back where it
  // was).
  static bool Protected(lua_State* L, void (*fn)(lua_State*, void*), void* context, std::string* error);
  template <typename F>
  static bool Protected(lua_State* L, F& fn, std::string* error) {
    return Protected(
        L, [](lua_State* s, void* c) { (*static_cast<F*>(c))(s); }, &fn, error);
  }

  // The Lua thread whose C function runs on this thread right now (innermost),
  // or null when no script code runs.
  static lua_State* Current();
  // The current Lua traceback ("stack traceback:\n\t..."), or an empty text
  // when no script code runs on this thread. The source of Logger's traces.
  static std::string CurrentTraceback();

  // Splits the text the traceback handler produced into message and trace.
  static LuaError Split(std::string_view text);

  // The message handler of ProtectedCall: message plus traceback.
  static int TracebackHandler(lua_State* L);

  // Marks `L` as the running thread while a bound C function runs.
  struct CurrentScope {
    explicit CurrentScope(lua_State* L) : previous(current_) { current_ = L; }
    ~CurrentScope() { current_ = previous; }
    lua_State* previous;
  };
  // Puts back, after a protected call or a resume, which thread runs: a
  // memory error may have skipped the scopes of the bodies it unwound.
  struct KeepCurrent {
    KeepCurrent() : saved(current_) {}
    ~KeepCurrent() { current_ = saved; }
    lua_State* saved;
  };

 private:
  template <typename F>
  static int Catch(F& body, Failure& failure) noexcept {
    try {
      return body();
    } catch (const LuaSoftFailure& e) {
      SetFailure(failure, Failure::Outcome::ReturnNil, e.what());
    } catch (const std::bad_alloc&) {
      SetFailure(failure, Failure::Outcome::Raise, "not enough memory");
    } catch (const std::exception& e) {
      SetFailure(failure, Failure::Outcome::Raise, e.what());
    } catch (...) {
      SetFailure(failure, Failure::Outcome::Raise, "unknown C++ exception");
    }
    return 0;
  }
  // The body's results, or nil and the message, or the raised error.
  static int Finish(lua_State* L, int results, const Failure& failure);
  static void SetFailure(Failure& failure, Failure::Outcome outcome, const char* text) noexcept;

  static thread_local lua_State* current_;
};
