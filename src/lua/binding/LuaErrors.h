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
#include <string>
#include <string_view>

// A script error: "file:line: message" and the stack traceback
// ("stack traceback:\n\t..."), empty when the error had none.
struct LuaError {
  std::string message;
  std::string traceback;
  // The message, a line break and the traceback, as the error logs show it.
  std::string Text() const;
};

class LuaErrors {
 public:
  using Body = int (*)(lua_State*);

  // The C function Lua calls for `B`, with the translation described above.
  template <Body B>
  static int Function(lua_State* L) {
    // Plain storage: the only thing this frame owns when the error is raised.
    char message[kMaxMessage + 4];
    int results = Guarded<B>(L, message);
    if (results >= 0) return results;
    return Raise(L, message);
  }
  // Calls the function under `nargs` arguments on top of L's stack with the
  // traceback handler. On success the results replace function and arguments
  // (`nresults`, or all with LUA_MULTRET) and it returns true; on failure
  // function and arguments are gone and `error` (if given) is filled.
  static bool ProtectedCall(lua_State* L, int nargs, int nresults, LuaError* error);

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

  // Error texts longer than this are cut when they cross into Lua.
  static constexpr size_t kMaxMessage = 2048;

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
  template <Body B>
  static int Guarded(lua_State* L, char* message) noexcept {
    CurrentScope scope(L);
    try {
      return B(L);
    } catch (const std::exception& e) {
      CopyMessage(message, e.what());
    } catch (...) {
      CopyMessage(message, "unknown C++ exception");
    }
    return -1;
  }
  [[noreturn]] static int Raise(lua_State* L, const char* message);
  static void CopyMessage(char* out, const char* text) noexcept;

  static thread_local lua_State* current_;
};
