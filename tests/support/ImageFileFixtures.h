#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace testing_support {

/// A sound 13 x 9 OpenEXR file of float red, green, blue and alpha, as
/// FreeImage writes it.
std::vector<std::uint8_t> soundExrFile();

/// The sound OpenEXR file cut inside its channel list: FreeImage's OpenEXR
/// reader never returns on it.
std::vector<std::uint8_t> exrCutInsideItsHeader();

/// A 1 x 1 PNG whose header claims `width` x `height` pixels (its checksum
/// mended, so that only the missing pixels are wrong).
std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height);

void writeFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

} // namespace testing_support
