#pragma once

#include <cstdint>
#include <span>

/// The built-in default flare in the flare binary format, as the module's
/// data holds it (library orv_flare_default). Read it with
/// readFlattenedFlare in replace mode.
std::span<const std::uint8_t> defaultFlareData() noexcept;
