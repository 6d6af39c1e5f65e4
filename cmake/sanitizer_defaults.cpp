// Linked into every program and test of an address-sanitizer build.
//
// The cryptographic providers stay loaded for the life of the process, so
// the leak checker reports them at exit; that one cause is excused and the
// rest of the library still checked. Full stacks are needed to see it.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:OSSL_PROVIDER_try_load\n";
}
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
