// Fontconfig (used by every text test, through Pango) keeps its configuration
// and font caches for the life of the process and leaves them unreachable at
// exit; so does GTK's accessibility bridge with its connection to the
// accessibility bus (opened by every window test). The leak checker is told to
// ignore those, and only those.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libatk-bridge-2.0.so\n"
           "leak:libatspi.so\n"
           "leak:libdbus-1.so\n";
}
