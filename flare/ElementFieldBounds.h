#pragma once

#include "flare/QFElementRecord.h"

#include <cstdint>
#include <span>

// How far the values of an element read from outside bytes may reach: as far
// as the flare editor's controls can take them, so that no field of a small
// file asks for more work (more lines, longer rays, wider blurs) than the
// largest flare the editor can make.

/// The fields that the editor offers as numbers. Choices (check boxes, the
/// texture, tracking and lens texture lists, the sprite's check boxes) and
/// colours are not among them: they pick a way of drawing, not an amount.
enum class BoundedField : std::uint8_t {
    Position,
    Brightness,
    Scale,
    Softness,
    Angle,
    Aux1,
    Blend,
    Ext0,
    Ext1,
    Ext2,
    Ext3,
    Ext4,
    NoisePosition,
    NoiseAmount,
    TextureScale,
    Count,
    Sides,
    Seed1,
    Seed2,
    Seed3,
};

/// One numeric field of a type and the largest magnitude its editor control
/// allows: the far end of the control's range.
struct FieldBound {
    BoundedField field;
    float largest;
};

/// The numeric fields the editor offers for `type`, each with its bound;
/// empty for the codes without a renderer (7, 8 and codes outside 0 to 29).
std::span<const FieldBound> elementFieldBounds(std::int16_t type) noexcept;

/// The value of `field` in `element` (a 16-bit field's exactly).
float fieldValue(const QFElementRecord& element, BoundedField field) noexcept;

/// Sets `field` of `element` to `value`; a 16-bit field takes it truncated
/// toward zero and limited to its range (0 for a value that is not a
/// number).
void setFieldValue(QFElementRecord& element, BoundedField field, float value) noexcept;

/// Holds each numeric field of the element (by its type) to
/// [−largest, largest]. Only the size of a value is held, never its sign:
/// the editor's own defaults lie below some of its ranges (a sprite's blur
/// of 0, say), and small values are cheap. Values inside the bounds stay as
/// they are, and so does a value that is not a number (the renderers draw
/// nothing for it). Returns true when a field changed.
bool holdElementToBounds(QFElementRecord& element) noexcept;
