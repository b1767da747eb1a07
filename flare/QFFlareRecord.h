#pragma once

#include "flare/QFElementRecord.h"

#include <cstddef>
#include <cstdint>

/// Largest number of elements in a flare.
inline constexpr std::int32_t kMaxElements = 100;

/// A whole flare: a fixed-size plain record, the form in which the effect,
/// the engine and the editor hold and exchange a flare. Only the first
/// `count` slots belong to the flare; the others are still whole elements
/// (copied and destroyed with the record) but are never drawn or written.
struct QFFlareRecord {
    /// count 0, default elements, centre offset off.
    QFFlareRecord() noexcept;
    QFFlareRecord(const QFFlareRecord& other) noexcept = default;
    QFFlareRecord& operator=(const QFFlareRecord& other) noexcept = default;
    ~QFFlareRecord() = default;

    std::int32_t count; ///< 0 to kMaxElements
    std::int32_t reserved0;
    QFElementRecord elements[kMaxElements];
    float centreOffsetX; ///< fraction of the frame width
    float centreOffsetY; ///< fraction of the frame height
    std::uint8_t centreOffsetEnabled; ///< 1: the flare centre follows the light
    std::uint8_t reserved1[7];
};

/// Hands an edited flare back: the destination's images are released, every
/// field is taken from the source, the first `count` elements get their own
/// copies of the source's pixels and the slots after them no image at all,
/// so the two records never share a pixel block. Copying onto itself
/// changes nothing.
void copyFlare(const QFFlareRecord& source, QFFlareRecord& destination) noexcept;

static_assert(sizeof(QFFlareRecord) == 18424);
static_assert(offsetof(QFFlareRecord, elements) == 8);
static_assert(offsetof(QFFlareRecord, centreOffsetX) == 18408);
static_assert(offsetof(QFFlareRecord, centreOffsetY) == 18412);
static_assert(offsetof(QFFlareRecord, centreOffsetEnabled) == 18416);
