// The whole `orvane-host render` process for the built-in default flare, as
// a user runs it: start-up, module load, background, render, PNG or EXR
// written. At 1920 × 1080 and 3840 × 2160, 8, 16 and 32 bits, on one
// render thread and on eight, and motion-blurred (a half-open shutter).
// Besides the time, the child's peak resident size is reported.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

/// The host tool's command line for one case, and its environment with
/// the render threads set.
struct HostRun {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
};

HostRun hostRun(const benchmark::State& state, bool motionBlurred)
{
    const auto width = std::to_string(state.range(0));
    const auto height = std::to_string(state.range(1));
    const auto depth = std::to_string(state.range(2));
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / (state.range(2) == 32 ? "orvane-bench.exr" : "orvane-bench.png");
    HostRun run;
    run.arguments = {ORV_HOST_EXE, "render", "--size", width + "x" + height, "--depth", depth, "--out", out.string()};
    if (motionBlurred) {
        run.arguments.insert(run.arguments.end(), {"--shutter", "180"});
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::string(*variable).rfind("ORVANE_RENDER_THREADS=", 0) != 0) {
            run.environment.emplace_back(*variable);
        }
    }
    run.environment.push_back("ORVANE_RENDER_THREADS=" + std::to_string(state.range(3)));
    return run;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> list;
    for (std::string& text : strings) {
        list.push_back(text.data());
    }
    list.push_back(nullptr);
    return list;
}

/// Runs the tool once with its output silenced; its peak resident size in
/// kB, or -1 when it could not be started or failed.
long runOnce(HostRun& run)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::vector<char*> argv = pointers(run.arguments);
    const std::vector<char*> envp = pointers(run.environment);
    pid_t child = 0;
    const int started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return usage.ru_maxrss;
}

void renderProcess(benchmark::State& state, bool motionBlurred)
{
    HostRun run = hostRun(state, motionBlurred);
    long peak = 0;
    for (auto _ : state) {
        const long rss = runOnce(run);
        if (rss < 0) {
            state.SkipWithError("orvane-host render failed");
            break;
        }
        peak = std::max(peak, rss);
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
}

void plainProcess(benchmark::State& state)
{
    renderProcess(state, false);
}

void motionBlurredProcess(benchmark::State& state)
{
    renderProcess(state, true);
}

// Arguments: width, height, bits per channel, render threads.
BENCHMARK(plainProcess)
    ->ArgsProduct({{1920}, {1080}, {8, 16, 32}, {1, 8}})
    ->ArgsProduct({{3840}, {2160}, {8, 16, 32}, {1, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(motionBlurredProcess)
    ->ArgsProduct({{1920}, {1080}, {8}, {1, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
