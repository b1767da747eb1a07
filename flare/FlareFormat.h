#pragma once

#include "flare/QFElementRecord.h"
#include "platform/FourCC.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The layout of the flare binary format: an 8-byte header (tag, element
// count), one fixed 114-byte record per element, then tagged chunks (tag,
// 32-bit n, body) until the end of the data. All values are big-endian,
// floats IEEE 754 single precision.

/// Header tag: "FP" and two zero bytes. Readers also accept four zero bytes.
inline constexpr std::uint32_t kFlareHeaderTag = platform::fourCC('F', 'P', '\0', '\0');
inline constexpr std::uint32_t kFlareZeroHeaderTag = 0;

/// Chunk tags. For the four per-element chunks n is the number of entries;
/// for the centre offset and every unknown tag it is the body's byte length.
inline constexpr std::uint32_t kFlareExtChunkTag = platform::fourCC("PXTZ");
inline constexpr std::uint32_t kFlareCentreOffsetChunkTag = platform::fourCC('P', 'O', '\0', 'I');
inline constexpr std::uint32_t kFlareVisibilityChunkTag = platform::fourCC('V', 'I', '\0', 'I');
inline constexpr std::uint32_t kFlareImageChunkTag = platform::fourCC('M', 'A', '\0', 'E');
inline constexpr std::uint32_t kFlareTextureChunkTag = platform::fourCC("NOIZ");

inline constexpr std::size_t kFlareHeaderBytes = 8;
inline constexpr std::size_t kFlareChunkHeaderBytes = 8;
inline constexpr std::size_t kFlareElementRecordBytes = 114;
/// Floats per element that the writer puts in the "PXTZ" chunk.
inline constexpr std::uint32_t kFlareExtWidth = 5;

using FlareElementRecordBytes = std::array<std::uint8_t, kFlareElementRecordBytes>;

/// The element's fixed record: type, the six 16-bit settings, the seven
/// floats, the two switches as 0 or 1, the colours' red, green and blue and
/// the 64 name bytes as held.
void encodeElementRecord(const QFElementRecord& element, FlareElementRecordBytes& bytes) noexcept;

/// Stores a fixed record's fields into `element`: the switches become 0 or
/// 1, the name length is capped at 63 and the bytes after the name are
/// zeroed. Fields the record does not carry (visibility, the colours' fourth
/// bytes, image, texture, ext) are left alone.
void decodeElementRecord(const FlareElementRecordBytes& bytes, QFElementRecord& element) noexcept;
