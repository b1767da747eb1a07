#pragma once

#include "flare/FlareStreams.h"
#include "flare/QFFlareRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

/// Writes `flare` in the flare binary format: header, the first `count`
/// element records, the "PXTZ" chunk and, when they carry anything, the
/// centre offset, visibility, image and texture chunks. Stops writing once
/// the stream fails. Returns the writer's ok flag; false without writing
/// when `count` lies outside 0 to kMaxElements.
bool writeFlare(const QFFlareRecord& flare, FlareStreamWriter& out);

/// Adds to `size` the exact number of bytes that writeFlare and
/// flattenFlare produce for `flare`. False, leaving `size` alone, when
/// `count` lies outside 0 to kMaxElements.
bool flattenedFlareSize(const QFFlareRecord& flare, std::size_t& size) noexcept;

/// Writes the same bytes as writeFlare into the writer's block. A value
/// (a pixel block as a whole) that does not fit in the room left is not
/// written; the flag drops and nothing more is written.
bool flattenFlare(const QFFlareRecord& flare, FlareBufferWriter& out) noexcept;

/// The bytes of `flare` in the flare binary format, as writeFlare writes
/// them; nothing when the record cannot be written (a count outside 0 to
/// kMaxElements).
std::optional<std::vector<std::uint8_t>> encodeFlare(const QFFlareRecord& flare);
