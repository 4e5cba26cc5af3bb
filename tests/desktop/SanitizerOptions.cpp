// On a real X display Qt talks to the session bus through libdbus, which
// keeps one buffer of its own until the process ends; that is not ours to
// free, so LeakSanitizer is told to let it be.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
