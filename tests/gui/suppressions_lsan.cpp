// Fontconfig keeps a cache it never frees; LeakSanitizer would fail every window test for it.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
