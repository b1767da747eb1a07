// orvane-host render: one frame of the effect over a layer, into an image
// file.

#include "host/api/HostFlags.h"
#include "platform/UserImageFile.h"
#include "tools/host/ImageFiles.h"
#include "tools/host/cli/Commands.h"
#include "tools/host/cli/EffectInstance.h"
#include "tools/host/cli/OutputFile.h"
#include "tools/host/cli/ParamListing.h"
#include "tools/host/cli/ProgressBar.h"

#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <system_error>

namespace hostcli {

namespace {

using standin::Depth;
using standin::Frame;
using standin::HostSession;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const char* depthName(Depth depth)
{
    switch (depth) {
    case Depth::Bits16:
        return "16-bit";
    case Depth::Float:
        return "32-bit float";
    case Depth::Bits8:
        break;
    }
    return "8-bit";
}

void checkRenderOptions(const ToolOptions& options)
{
    if (options.out.empty()) {
        throw UsageError("render needs --out (a file, or - for standard output)");
    }
    const bool background = !options.background.empty();
    const bool generated = options.width != 0;
    if (background && generated) {
        throw UsageError("render takes --background or --size, not both");
    }
    if (!background && !generated) {
        throw UsageError("render needs --background IMG or --size WxH");
    }
    requireOutputTarget(options.out);
    std::string error;
    if (!standin::canWriteImage(options.depth, options.out, error)) {
        throw Failure(error);
    }
}

void applyParams(HostSession& session, const ToolOptions& options)
{
    for (const auto& [name, text] : options.params) {
        const std::int32_t index = session.indexOf(name);
        if (index < 0) {
            throw Failure("no parameter \"" + name + "\"" + suggestion(name, userParamNames(session)) +
                          "; orvane-host params lists them");
        }
        std::string error;
        if (!session.setValue(name, text, error)) {
            throw Failure(error);
        }
        if ((session.value(index).flags & hostapi::kParamSupervise) != 0) {
            check(session, session.userChangedParam(index), "changing " + name);
        }
    }
}

std::unique_ptr<Frame> makeBackground(const ToolOptions& options)
{
    if (!options.background.empty()) {
        std::string error;
        std::unique_ptr<Frame> frame = standin::readImage(options.background, options.depth, error);
        if (frame == nullptr) {
            throw Failure(error);
        }
        return frame;
    }
    return standin::gradientFrame(options.depth, options.width, options.height);
}

/// Starts making the background. A generated one is made on a thread of
/// its own while the module loads and the instance is set up: it needs
/// neither. An image file is read in turn, after them, so that no image
/// library is busy on two threads while the module starts.
std::future<std::unique_ptr<Frame>> startBackground(const ToolOptions& options)
{
    if (options.background.empty()) {
        try {
            return std::async(std::launch::async, [&options] { return makeBackground(options); });
        } catch (const std::system_error&) {
            // No thread to be had: made when it is asked for.
        }
    }
    return std::async(std::launch::deferred, [&options] { return makeBackground(options); });
}

/// Starts writing `bytes` to the output on a thread of its own, so that
/// the wait for the disk to take the file overlaps the instance's
/// tear-down. The future's get() rethrows a failed write.
std::future<void> startWriting(const std::string& out, std::span<const std::uint8_t> bytes)
{
    try {
        return std::async(std::launch::async, [&out, bytes] { writeOutput(out, bytes); });
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, [&out, bytes] { writeOutput(out, bytes); });
    }
}

/// Refuses a scene whose image layers cannot be read, by their headers
/// alone: a layer is made only when the effect asks for it, and a scene
/// may hold many the effect never picks.
void checkSceneLayers(const standin::Scene& scene)
{
    for (const standin::SceneLayer& layer : scene.layers) {
        std::string error;
        if (!layer.image.empty() && !platform::readUserImageHeader(layer.image.c_str(), error)) {
            throw Failure("scene layer \"" + layer.name + "\": " + error);
        }
    }
}

/// Refuses the frame when a layer the effect asked for could not be made
/// (its header was sound, its pixels were not): the effect drew without it.
void checkMadeLayers(const standin::Composition& composition)
{
    if (!composition.layerFailures().empty()) {
        throw Failure(composition.layerFailures().front());
    }
}

} // namespace

int runRender(const ToolOptions& options)
{
    const Clock::time_point start = Clock::now();
    checkRenderOptions(options);
    std::future<std::unique_ptr<Frame>> background = startBackground(options);
    EffectInstance instance(options);
    HostSession& session = instance.session();
    if (!options.scene.empty()) {
        std::string error;
        if (!standin::loadScene(options.scene, session.scene(), error)) {
            throw Failure(error);
        }
    }
    checkSceneLayers(session.scene());
    instance.setUp(options);
    std::unique_ptr<Frame> input = background.get();
    // The effect fills the output whole: it need not be cleared first.
    auto output = std::make_unique<Frame>(options.depth, input->width(), input->height(), Frame::Start::uncleared);
    applyParams(session, options);
    session.setTime(options.time);
    session.in().shutterAngle = static_cast<hostapi::Fixed>(std::lround(options.shutterAngle * 65536.0));
    if (!options.gpu.empty()) {
        // The effect reads the choice at every render and then says on
        // stderr which path drew the frame and why.
        ::setenv("ORVANE_GPU", options.gpu.c_str(), 1);
    }

    ProgressBar progress;
    session.progressAnswer = [&progress](std::int32_t done, std::int32_t total) {
        progress.update("rendering", done, total);
        return hostapi::kErrNone;
    };
    const Clock::time_point renderStart = Clock::now();
    const bool smart = (instance.properties().outFlags2 & hostapi::kOut2SupportsSmartRender) != 0;
    const hostapi::Error error = smart ? session.smartRender(input.get(), *output) : session.render(input.get(), *output);
    const double renderMs = millisecondsSince(renderStart);
    progress.clear();
    check(session, error, "rendering");
    checkMadeLayers(session.composition());
    // The effect reports before each element; the end is the last step.
    progress.update("rendering", 1, 1);
    // Only the output is written: the layer it was drawn over goes first,
    // so that its pages are free before the encoder takes its own.
    input.reset();

    progress.status("writing " + outputName(options.out));
    std::vector<std::uint8_t> bytes;
    std::string encodeError;
    // The output is not needed once written: it is rearranged for the file
    // where it lies.
    if (!standin::encodeImageInPlace(*output, options.out, bytes, encodeError, options.pngLevel)) {
        throw Failure(encodeError);
    }
    const std::int32_t width = output->width();
    const std::int32_t height = output->height();
    // The output's pages go back and the instance ends while the file goes
    // to disk; the command ends only once the file is whole and synced (or
    // has failed).
    std::future<void> written = startWriting(options.out, bytes);
    output.reset();
    instance.finish();
    written.get();
    progress.clear();

    // With the image on standard output, the report goes beside it.
    std::FILE* report = options.out == "-" ? stderr : stdout;
    std::fprintf(report, "rendered %dx%d %s -> %s in %.1f ms (render %.1f ms)\n", width, height,
                 depthName(options.depth), outputName(options.out).c_str(), millisecondsSince(start), renderMs);
    return 0;
}

} // namespace hostcli
