// fontconfig keeps the patterns of its configuration and of the matches Pango asks for in
// caches it never frees, some no longer referenced: the leak checker would report them at
// exit in every test binary that lays out text. Only stacks through fontconfig are
// excused; a layout, surface or brush of ours that leaks is still reported.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
