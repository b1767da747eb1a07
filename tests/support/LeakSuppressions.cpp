// Fontconfig (used by every text test, through Pango) keeps its configuration and font caches for the life of the
// process and leaves them unreachable at exit; the leak checker is told to
// ignore them, and only them.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
