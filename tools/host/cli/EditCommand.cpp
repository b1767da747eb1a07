// orvane-host edit: the effect's dialog command, which opens the flare
// editor over the host's main window.

#include "flare/FlareReader.h"
#include "tools/host/ImageFiles.h"
#include "tools/host/cli/Commands.h"
#include "tools/host/cli/EffectInstance.h"
#include "tools/host/cli/OutputFile.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace hostcli {

namespace {

/// Bytes of the version word before the flare in flattened sequence data.
constexpr std::size_t kVersionBytes = 4;
/// The frame the editor shows when no background is given.
constexpr std::int32_t kFrameWidth = 320;
constexpr std::int32_t kFrameHeight = 240;

/// The instance's flare in the preset format, as the host would save it.
std::vector<std::uint8_t> instancePreset(standin::HostSession& session)
{
    check(session, session.sequenceFlatten(), "flattening");
    const std::vector<std::uint8_t> flat = session.bytesOf(session.out().sequenceData);
    // The instance goes on from its flattened data, as after a save.
    check(session, session.sequenceResetup(session.in().sequenceData), "restoring the instance");
    if (flat.size() < kVersionBytes) {
        throw Failure("the effect's flattened data is too short");
    }
    return std::vector<std::uint8_t>(flat.begin() + kVersionBytes, flat.end());
}

int elementCount(const std::vector<std::uint8_t>& preset)
{
    const auto flare = std::make_unique<QFFlareRecord>();
    return readFlattenedFlare(*flare, preset.data(), preset.size(), false) ? flare->count : 0;
}

std::unique_ptr<standin::Frame> editorFrame(const ToolOptions& options)
{
    if (options.background.empty()) {
        return standin::gradientFrame(standin::Depth::Bits8, kFrameWidth, kFrameHeight);
    }
    std::string error;
    std::unique_ptr<standin::Frame> frame = standin::readImage(options.background, standin::Depth::Bits8, error);
    if (frame == nullptr) {
        throw Failure(error);
    }
    return frame;
}

} // namespace

int runEdit(const ToolOptions& options)
{
    // The flare is saved only after the user's edits: a name it cannot be
    // saved under is refused before the editor opens.
    if (!options.save.empty()) {
        requireWritableTarget(options.save);
    }
    const std::unique_ptr<standin::Frame> frame = editorFrame(options);
    EffectInstance instance(options);
    standin::HostSession& session = instance.session();
    if (session.panel.openMainWindow() == nullptr) {
        throw Failure("edit needs a display");
    }
    instance.setUp(options);
    const std::vector<std::uint8_t> before = instancePreset(session);
    check(session, session.doDialog(frame.get()), "the flare editor");
    const std::vector<std::uint8_t> after = instancePreset(session);
    instance.finish();
    if (after == before) {
        std::printf("the flare was not changed\n");
        return 0;
    }
    if (options.save.empty()) {
        std::printf("edited flare of %d elements (not saved: no --save)\n", elementCount(after));
        return 0;
    }
    writeOutput(options.save, after);
    std::printf("edited flare of %d elements -> %s\n", elementCount(after), outputName(options.save).c_str());
    return 0;
}

} // namespace hostcli
