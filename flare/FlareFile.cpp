#include "flare/FlareFile.h"

#include "flare/FlareStreams.h"
#include "flare/FlareWriter.h"
#include "platform/AtomicFile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <utility>

namespace {

/// The flare in the binary format, or nothing when the record cannot be
/// written (a count outside the record, say).
std::optional<std::string> encodeFlare(const QFFlareRecord& flare)
{
    std::ostringstream stream(std::ios::binary);
    FlareStreamWriter out{stream, true};
    if (!writeFlare(flare, out) || !stream) {
        return std::nullopt;
    }
    return std::move(stream).str();
}

} // namespace

bool writeFlareFile(const QFFlareRecord& flare, const std::filesystem::path& path)
{
    const std::optional<std::string> encoded = encodeFlare(flare);
    if (!encoded) {
        return false;
    }
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(encoded->data()),
                                              encoded->size());
    return !platform::writeFileAtomically(path.string(), bytes);
}
