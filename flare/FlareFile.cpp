/*
 * Encodes the whole flare in memory, then passes the bytes to the atomic writer only if encoding
 * succeeded.
 */
#include "flare/FlareFile.h"

#include "flare/FlareWriter.h"
#include "platform/AtomicFile.h"

#include <cstdint>
#include <optional>
#include <vector>

bool writeFlareFile(const QFFlareRecord& flare, const std::filesystem::path& path)
{
    const std::optional<std::vector<std::uint8_t>> bytes = encodeFlare(flare);
    // The writer's result tests true on failure, hence the negation.
    return bytes && !platform::writeFileAtomically(path.string(), *bytes);
}
