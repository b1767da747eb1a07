// The entry point of the benchmarks that draw with textures: the texture
// cache finds its files below the shared data folder, the build's own unless
// ORVANE_SHARED_DATA already names another.
#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("ORVANE_SHARED_DATA", ORV_SHARE_DIR, 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
