// The property editor's rows write the element record: for every element
// type and every row it gets, a value set through the row's parameter lands
// in exactly the record field the row's key names, reads back through the
// row, and leaves every other byte of the record as it was.

#include "editor/app/properties/ElementParamFactory.h"
#include "editor/library/FlareElement.h"
#include "flare/QFElementType.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/controls/groups/ParamRow.h"
#include "toolkit/params/ColorParam.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

/// What a record field holds, which decides the parameter class that edits
/// it: float, 16-bit ("short"), 32-bit ("long"), a flag byte (bool) or a
/// colour's bytes r, g, b and pad.
enum class Kind { Float, Short, Long, Flag, Colour };

/// The record field behind each row key.
struct FieldOfKey {
    std::string_view key;
    // Offset and size are in bytes from the start of the record; together they mark the only range
    // a row may change.
    std::size_t offset;
    std::size_t size;
    Kind kind;
};

// Offsets and sizes come from the record type itself, so the table follows when a member moves or
// changes size. The kind is given by hand and has to match the member's type.
#define ORV_FIELD(key, member, kind) \
    FieldOfKey { key, offsetof(QFElementRecord, member), sizeof(QFElementRecord::member), kind }
// The ext values share one array, so the index is turned into bytes: with 4-byte floats, ext2
// starts 8 bytes after ext.
#define ORV_EXT(key, index) \
    FieldOfKey { key, offsetof(QFElementRecord, ext) + (index) * sizeof(float), sizeof(float), Kind::Float }

// Keys and members do not always share a name: flare.0.noiseType edits textureId and
// flare.0.noise.bright edits noiseAmount. A row with a new key needs an entry here, or the test
// stops at it. Keep the array's length equal to the number of entries, as a larger one would be
// padded with blank fields.
const std::array<FieldOfKey, 25> kFields = {{
    ORV_FIELD("flare.element.selected.color1", color1, Kind::Colour),
    ORV_FIELD("flare.element.selected.color2", color2, Kind::Colour),
    ORV_FIELD("flare.0.pos", position, Kind::Float),
    ORV_FIELD("flare.0.bright", brightness, Kind::Float),
    ORV_FIELD("flare.0.scale", scale, Kind::Float),
    ORV_EXT("flare.0.ext0", 0),
    ORV_EXT("flare.0.ext1", 1),
    ORV_EXT("flare.0.ext2", 2),
    ORV_EXT("flare.0.ext3", 3),
    ORV_EXT("flare.0.ext4", 4),
    ORV_FIELD("flare.0.soft", softness, Kind::Float),
    ORV_FIELD("flare.0.angle", angle, Kind::Float),
    ORV_FIELD("flare.0.aux1", aux1, Kind::Float),
    ORV_FIELD("flare.0.blend", blend, Kind::Float),
    ORV_FIELD("flare.0.check1", check1, Kind::Flag),
    ORV_FIELD("flare.0.count", count, Kind::Short),
    ORV_FIELD("flare.0.sides", sides, Kind::Short),
    ORV_FIELD("flare.0.rand1", seed1, Kind::Short),
    ORV_FIELD("flare.0.rand2", seed2, Kind::Short),
    ORV_FIELD("flare.0.rand3", seed3, Kind::Short),
    ORV_FIELD("flare.0.check2", check2, Kind::Flag),
    ORV_FIELD("flare.0.noiseType", textureId, Kind::Long),
    ORV_FIELD("flare.0.noise.trk", noisePosition, Kind::Float),
    ORV_FIELD("flare.0.noise.bright", noiseAmount, Kind::Float),
    ORV_FIELD("flare.0.noise.scale", textureScale, Kind::Float),
}};

#undef ORV_FIELD
#undef ORV_EXT

// Returns null for an unknown key; otherwise the pointer leads into kFields and stays valid for
// the whole run.
const FieldOfKey* fieldOfKey(std::string_view key)
{
    for (const FieldOfKey& field : kFields) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

using RecordBytes = std::array<std::uint8_t, sizeof(QFElementRecord)>;

// Takes the record's raw bytes, padding included, so that a stray write between members shows up
// too.
RecordBytes bytesOf(const QFElementRecord& record)
{
    RecordBytes bytes{};
    std::memcpy(bytes.data(), &record, bytes.size());
    return bytes;
}

template <typename T>
T readField(const QFElementRecord& record, const FieldOfKey& field)
{
    T value{};
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&record) + field.offset, sizeof(T));
    return value;
}

template <typename T>
void writeField(QFElementRecord& record, const FieldOfKey& field, T value)
{
    std::memcpy(reinterpret_cast<std::uint8_t*>(&record) + field.offset, &value, sizeof(T));
}

/// Every byte outside the field is as it was.
::testing::AssertionResult onlyFieldChanged(const RecordBytes& before, const RecordBytes& after,
                                            const FieldOfKey& field)
{
    for (std::size_t i = 0; i < before.size(); ++i) {
        // The range is half open: a field at offset 8 with size 4 may change bytes 8 to 11.
        const bool inside = i >= field.offset && i < field.offset + field.size;
        if (!inside && before[i] != after[i]) {
            return ::testing::AssertionFailure() << "byte " << i << " of the record changed";
        }
    }
    return ::testing::AssertionSuccess();
}

/// A value inside the parameter's range that differs from `current`: a
/// quarter or three quarters of the way along the range.
template <typename T>
T freshValue(const VY::NumericParamImpl<T>& param, T current)
{
    if constexpr (std::is_same_v<T, bool>) {
        return !current;
    } else {
        // The second share is needed when the first hits the current value: in a range of 0 to 100
        // with 25 current, a quarter gives 25 again and three quarters gives 75. The ends are
        // widened to double before subtracting, so a full 32-bit range cannot overflow.
        for (const double share : {0.25, 0.75}) {
            const double wanted = static_cast<double>(param.minimum()) +
                                  share * (static_cast<double>(param.maximum()) - static_cast<double>(param.minimum()));
            const T value = std::is_floating_point_v<T> ? static_cast<T>(wanted) : static_cast<T>(std::trunc(wanted));
            if (value != current) {
                return value;
            }
        }
        // Reached when both shares give the current value, as in an integer range of 0 to 1 with 0
        // current: 0.25 and 0.75 both truncate to 0, and the maximum, 1, is the value left.
        return param.maximum();
    }
}

/// Sets a fresh value through the numeric row, then a second one straight
/// into the field, checking each side sees the other's.
template <typename T, typename Stored = T>
void checkNumericRow(VY::Param& param, QFElementRecord& record, const FieldOfKey& field)
{
    // The cast succeeds only for a parameter of the expected value type, so a short field edited
    // by a 32-bit parameter fails here. T is the parameter's type and Stored the record's; they
    // differ for flags, which are bool in the row and a byte in the record.
    auto* const typed = dynamic_cast<VY::NumericParamImpl<T>*>(&param);
    ASSERT_NE(typed, nullptr) << "the row's parameter is of another class than its field";
    const RecordBytes before = bytesOf(record);
    const auto current = static_cast<T>(readField<Stored>(record, field));
    const T wanted = freshValue(*typed, current);
    typed->setValue(static_cast<double>(wanted));
    EXPECT_EQ(static_cast<T>(readField<Stored>(record, field)), wanted) << "the value missed its field";
    EXPECT_TRUE(onlyFieldChanged(before, bytesOf(record), field));

    // Chosen to differ from the value just set, so a row that returned its own remembered value
    // instead of reading the record would be caught. With a range of 0 to 100 and 10 stored, 25
    // goes in through the row and 75 through the record.
    const T poked = freshValue(*typed, wanted);
    writeField<Stored>(record, field, static_cast<Stored>(poked));
    EXPECT_EQ(typed->value(), poked) << "the row does not read its field";
}

void checkColourRow(VY::Param& param, QFElementRecord& record, const FieldOfKey& field)
{
    auto* const colour = dynamic_cast<VY::ColorParam*>(&param);
    ASSERT_NE(colour, nullptr) << "the row's parameter is no colour";
    const RecordBytes before = bytesOf(record);
    const auto old = readField<QFElementColor>(record, field);
    // Each of the mask's three bytes is non-zero, so red, green and blue all change. For 200, 100,
    // 50 the packed colour is 0xC86432 and the new one 0x9258B3.
    const std::uint32_t packed = ((std::uint32_t{old.r} << 16) | (std::uint32_t{old.g} << 8) | old.b) ^ 0x5A3C81u;
    colour->setColor(packed);
    const auto now = readField<QFElementColor>(record, field);
    EXPECT_EQ(now.r, packed >> 16);
    EXPECT_EQ(now.g, (packed >> 8) & 0xFFu);
    EXPECT_EQ(now.b, packed & 0xFFu);
    // The pad byte lies inside the field's range, where onlyFieldChanged accepts changes, so it
    // needs a check of its own.
    EXPECT_EQ(now.pad, old.pad);
    EXPECT_TRUE(onlyFieldChanged(before, bytesOf(record), field));

    writeField(record, field, QFElementColor{0x12, 0x34, 0x56, now.pad});
    EXPECT_EQ(colour->getColor(), 0x123456u) << "the row does not read its field";
}

void checkRow(VY::Param& param, QFElementRecord& record, const FieldOfKey& field)
{
    switch (field.kind) {
    case Kind::Float: checkNumericRow<float>(param, record, field); break;
    case Kind::Short: checkNumericRow<std::int16_t>(param, record, field); break;
    case Kind::Long: checkNumericRow<std::int32_t>(param, record, field); break;
    // Read and written as a byte but compared as bool, so a stored non-zero byte counts as true.
    case Kind::Flag: checkNumericRow<bool, std::uint8_t>(param, record, field); break;
    case Kind::Colour: checkColourRow(param, record, field); break;
    }
}

TEST(ElementRowFields, EveryRowOfEveryTypeWritesExactlyItsOwnField)
{
    ORV::ElementParamFactory factory;
    // Types 7 and 8 and an unknown code get all 25 rows.
    for (std::int16_t type = kQFFirstType; type <= kQFLastType + 1; ++type) {
        std::string name;
        elementTypeName(type, name);
        SCOPED_TRACE(std::to_string(type) + " " + name);
        ORV::FlareElement element(type);
        setElementDefaults(type, element.record);
        // Different values in each channel and in the pads make swapped channels or a lost pad
        // visible.
        element.record.color1 = {200, 100, 50, 7};
        element.record.color2 = {10, 20, 30, 9};
        // Declared after the element and therefore destroyed before it, since the rows' parameters
        // work on element.record.
        VY::ParamGroup group(Rect{0, 0, 240, 300});
        factory.buildRows(element, nullptr, group);
        // Without this check a type that got no rows would pass with nothing tested.
        ASSERT_GT(group.rowCount(), 0);
        for (int row = 0; row < group.rowCount(); ++row) {
            const SharedRef<VY::Param> param = group.rowAt(row)->param;
            ASSERT_TRUE(param);
            SCOPED_TRACE(param->id());
            const FieldOfKey* const field = fieldOfKey(param->id());
            ASSERT_NE(field, nullptr) << "a row whose key names no field";
            const QFElementRecord shown = element.record;
            // A fatal assertion inside the helpers leaves only the helper, so the remaining rows
            // are still checked.
            checkRow(*param, element.record, *field);
            // Puts the values back in place, so each row starts from the same defaults and the
            // parameters still refer to the same record.
            element.record = shown;
        }
    }
}

} // namespace
