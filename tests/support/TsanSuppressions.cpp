// Linked into every test program. Debian's prebuilt HTTP server library isn't
// built with thread-sanitizer instrumentation, so the sanitizer can't see its
// internal locking and reports races inside it alone. Our own code stays checked.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so\n"; }
