// The flare reader holds a file's element values to what the property
// editor's rows allow: its bounds must be the far ends of exactly the
// numeric rows each type shows, with the type's own ranges where it sets
// them. Choices (check boxes, lists, the sprite's buttons) and colours have
// none.
#include "editor/app/properties/ElementParamTable.h"
#include "flare/ElementFieldBounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

namespace {

using ORV::ElementCellKind;
using ORV::ElementField;

// Links the editor's field names to the reader's. A field without a case gives nullopt and is left
// out of the expected bounds, so a new numeric field needs a line here as well as in the reader's
// table; the default branch keeps the compiler from pointing out a missing one.
std::optional<BoundedField> boundedFieldOf(ElementField field)
{
    switch (field) {
    case ElementField::Position: return BoundedField::Position;
    case ElementField::Brightness: return BoundedField::Brightness;
    case ElementField::Scale: return BoundedField::Scale;
    case ElementField::Ext0: return BoundedField::Ext0;
    case ElementField::Ext1: return BoundedField::Ext1;
    case ElementField::Ext2: return BoundedField::Ext2;
    case ElementField::Ext3: return BoundedField::Ext3;
    case ElementField::Ext4: return BoundedField::Ext4;
    case ElementField::Softness: return BoundedField::Softness;
    case ElementField::Angle: return BoundedField::Angle;
    case ElementField::Aux1: return BoundedField::Aux1;
    case ElementField::Blend: return BoundedField::Blend;
    case ElementField::Count: return BoundedField::Count;
    case ElementField::Sides: return BoundedField::Sides;
    case ElementField::Seed1: return BoundedField::Seed1;
    case ElementField::Seed2: return BoundedField::Seed2;
    case ElementField::Seed3: return BoundedField::Seed3;
    case ElementField::NoisePosition: return BoundedField::NoisePosition;
    case ElementField::NoiseAmount: return BoundedField::NoiseAmount;
    case ElementField::TextureScale: return BoundedField::TextureScale;
    default: return std::nullopt;
    }
}

// The two spread tracking cells count as numbers too: their rows edit a numeric value, although
// the same field can be a list in other types.
bool isNumberCell(ElementCellKind cell)
{
    return cell == ElementCellKind::Numeric || cell == ElementCellKind::AngleNumeric ||
           cell == ElementCellKind::HorizontalSpreadTracking || cell == ElementCellKind::RectangularSpreadTracking;
}

/// Field to the far end of its row's range, for the numeric rows of `type`.
std::map<BoundedField, float> editorFarEnds(const ORV::ElementTypeParams& type)
{
    std::map<BoundedField, float> ends;
    for (const ORV::ElementParamBit& bit : ORV::kElementParamBits) {
        // A bit missing from the mask means that the type doesn't show this row.
        if ((type.mask & bit.bit) == 0) {
            continue;
        }
        double minimum = bit.minimum;
        double maximum = bit.maximum;
        ElementCellKind cell = bit.cell;
        // The bit's own range and cell are the starting point and the type's overrides replace
        // them. An override may set only some of its parts, so a missing range or cell leaves the
        // earlier value standing.
        for (const ORV::ElementParamOverride& override : type.overrides) {
            if (override.bit != bit.bit) {
                continue;
            }
            if (override.range) {
                minimum = override.range->minimum;
                maximum = override.range->maximum;
            }
            cell = override.cell.value_or(cell);
        }
        const std::optional<BoundedField> field = boundedFieldOf(bit.field);
        // The cell is tested after the overrides, because a type can turn a numeric row into a
        // check box, and then the field has no bound.
        if (field && isNumberCell(cell)) {
            // The bound is a single magnitude, so the end farther from zero counts: -90 to 90
            // gives 90, and 1 to 10 gives 10.
            ends[*field] = static_cast<float>(std::max(std::fabs(minimum), std::fabs(maximum)));
        }
    }
    return ends;
}

TEST(ElementParamBounds, FilesAreHeldWhereTheEditorsNumericRowsEnd)
{
    int types = 0;
    for (const ORV::ElementTypeParams& type : ORV::elementTypeParams()) {
        std::map<BoundedField, float> bounds;
        for (const FieldBound& bound : elementFieldBounds(type.type)) {
            // emplace() keeps the first entry and reports false for a repeated field, which the
            // map comparison alone would hide.
            EXPECT_TRUE(bounds.emplace(bound.field, bound.largest).second) << "a field bound twice: " << type.type;
        }
        // Whole maps are compared, so a bound without a row fails just like a row without a bound.
        EXPECT_EQ(bounds, editorFarEnds(type)) << "type " << type.type;
        ++types;
    }
    // Shows that the loop really went over the table, since an empty one would pass. The number
    // has to follow when a type is added or removed. Types 7 and 8 have no entry and therefore no
    // bounds.
    EXPECT_EQ(types, 28);
    EXPECT_TRUE(elementFieldBounds(7).empty());
    EXPECT_TRUE(elementFieldBounds(8).empty());
}

} // namespace
