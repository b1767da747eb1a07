#pragma once

#include "flare/QFFlareRecord.h"

#include <cstddef>
#include <cstdint>

/// Bytes after the version word of the two older flattened layouts: a
/// big-endian element count and 100 slots of 120 or of 128 bytes.
inline constexpr std::size_t kLegacyFlatBytes120 = 4 + 100 * 120;
inline constexpr std::size_t kLegacyFlatBytes128 = 4 + 100 * 128;

/// Bytes of the earlier Premiere Pro live layout after the state word:
/// little-endian count, 100 slots of 120 bytes, centre offset x and y and
/// the centre-offset flag.
inline constexpr std::size_t kPremiereLiveBytes = 4 + 100 * 120 + 4 + 4 + 1;

/// Reads an older flattened flare (`size` selects the layout). False,
/// changing nothing, for another size or a count outside 0 to 100;
/// otherwise the record is reset and takes the count's elements, flags as
/// 0 or 1, names of at most 63 characters and values held as a preset's
/// are (holdElementToBounds).
bool readLegacyFlare(QFFlareRecord& record, const std::uint8_t* bytes, std::size_t size) noexcept;

/// Reads the earlier Premiere Pro live layout: the centre offset, the count
/// (kept within 0 to 100) and, for each element, the defaults of its type
/// overlaid with the slot's fields, held as a preset's are. False, changing nothing,
/// when `size` is below kPremiereLiveBytes.
bool copyLegacyPremiereFlare(QFFlareRecord& record, const std::uint8_t* bytes, std::size_t size) noexcept;
