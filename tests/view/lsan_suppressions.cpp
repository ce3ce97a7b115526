// The font library keeps a few bytes of its configuration for the life of the process once the
// first text is measured; the leak checker of sanitizer builds is told not to report them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
