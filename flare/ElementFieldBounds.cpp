/*
 * Keeps, for each element type, a table of numeric fields with the largest magnitude of each, and
 * cuts a record's values down to it. holdElementToBounds picks the table by the record's type,
 * reads each listed field with fieldValue and writes back through setFieldValue only those that
 * are too large. Both accessors rely on placeOf, which turns a field name into the address of a
 * float or a 16-bit member. The tables are constants with static lifetime, so the spans handed out
 * stay valid. A field missing from its type's table is left as it was read.
 */
#include "flare/ElementFieldBounds.h"

#include "flare/QFElementType.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>


namespace {

using F = BoundedField;

// The far ends of the editor's ranges: those of its rows where a type keeps
// them, the type's own where it sets a range of its own.
constexpr float kPosition = 3.0f;
constexpr float kBrightness = 5.0f;
constexpr float kScale = 5.0f;
constexpr float kSoftness = 50.0f;
// A magnitude, like the other limits here: 90 admits everything from -90 to 90.
constexpr float kAngle = 90.0f;
constexpr float kCount = 100.0f;
constexpr float kSides = 16.0f;
// Limits used for 16-bit fields are whole numbers within the 16-bit range, so setFieldValue stores
// them without rounding.
constexpr float kSeed = 2000.0f;
constexpr float kOffset = 1.0f; ///< "Offset X" and "Offset Y", fractions of the frame
constexpr float kExtended = 10.0f;
constexpr float kNoisePosition = 1.0f;
constexpr float kNoiseAmount = 1.0f;
constexpr float kNoiseScale = 2.0f;

// A literal in a row, such as the 5 for Ext0, is a limit particular to this type. Count and Sides
// have no row, so whatever they hold passes through unchanged.
constexpr FieldBound kGlowBall[] = {
    {F::Position, kPosition},   {F::Brightness, kBrightness},      {F::Scale, kScale},
    {F::Softness, kSoftness},   {F::Angle, kAngle},                {F::Seed3, kSeed},
    {F::Ext0, 5.0f},            {F::NoisePosition, kNoisePosition}, {F::NoiseAmount, kNoiseAmount},
    {F::TextureScale, kNoiseScale},
};
constexpr FieldBound kSpikeBall[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale},
    {F::Angle, kAngle},       {F::Count, kCount},           {F::Seed1, kSeed},
};
constexpr FieldBound kStarFilter[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale}, {F::Softness, kSoftness},
    {F::Angle, kAngle},       {F::Count, kCount},           {F::Sides, kSides},
};
constexpr FieldBound kPolygonSpread[] = {
    {F::Position, kPosition},  {F::Brightness, kBrightness}, {F::Scale, kScale},
    {F::Softness, kSoftness},  {F::Angle, kAngle},           {F::Count, kCount},
    {F::Sides, kSides},        {F::Seed1, kSeed},            {F::Seed2, kSeed},
    {F::Seed3, kSeed},         {F::Ext2, 100.0f},            {F::NoisePosition, kNoisePosition},
    {F::NoiseAmount, kNoiseAmount}, {F::TextureScale, kNoiseScale},
};
// The rows of kPolygonSpread without Angle and Sides.
constexpr FieldBound kCircleSpread[] = {
    {F::Position, kPosition},      {F::Brightness, kBrightness},    {F::Scale, kScale},
    {F::Softness, kSoftness},      {F::Count, kCount},              {F::Seed1, kSeed},
    {F::Seed2, kSeed},             {F::Seed3, kSeed},               {F::Ext2, 100.0f},
    {F::NoisePosition, kNoisePosition}, {F::NoiseAmount, kNoiseAmount}, {F::TextureScale, kNoiseScale},
};
/// Elliptical Caustic, Star Caustic and Faded Ring.
constexpr FieldBound kPlacedOnly[] = {
    {F::Position, kPosition},
    {F::Brightness, kBrightness},
    {F::Scale, kScale},
};
// The ext slots carry different amounts from type to type: Ext3 stops at 1 here, as a fraction of
// the frame, but at 200 in kBarrel. A limit therefore has to be looked up by type, never by field
// alone.
constexpr FieldBound kStripe[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale}, {F::Softness, kSoftness},
    {F::Angle, kAngle},       {F::Ext3, kOffset},           {F::Ext4, kOffset},
};
// Has the same rows as kSpikeBall, but as a table of its own, so changing a limit here leaves that
// type alone.
constexpr FieldBound kRandomFan[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale},
    {F::Angle, kAngle},       {F::Count, kCount},           {F::Seed1, kSeed},
};
// The rows of kRandomFan plus a second seed.
constexpr FieldBound kPolySpike[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale}, {F::Angle, kAngle},
    {F::Count, kCount},       {F::Seed1, kSeed},            {F::Seed2, kSeed},
};
constexpr FieldBound kPhotonSpike[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale},
    {F::Count, kCount},       {F::Seed1, kSeed},
};
/// Its position has no control: 1 places it at the light.
constexpr FieldBound kApertureReflection[] = {
    {F::Brightness, kBrightness}, {F::Scale, kScale}, {F::Softness, kSoftness}, {F::Count, kCount},
    {F::Sides, kSides},           {F::Seed1, kSeed},  {F::Seed2, kSeed},
};
constexpr FieldBound kChromaHoop[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale}, {F::Softness, kSoftness},
    {F::Angle, kAngle},       {F::Count, kCount},           {F::Sides, kSides}, {F::Seed1, kSeed},
};
constexpr FieldBound kSinglePoly[] = {
    {F::Position, kPosition},       {F::Brightness, kBrightness}, {F::Scale, kScale},
    {F::Softness, kSoftness},       {F::Angle, kAngle},           {F::Count, kCount},
    {F::Sides, kSides},             {F::NoisePosition, kNoisePosition}, {F::NoiseAmount, kNoiseAmount},
    {F::TextureScale, kNoiseScale},
};
/// Disc and Ellipse.
constexpr FieldBound kDiscEllipse[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness},      {F::Scale, kScale},
    {F::Softness, kSoftness}, {F::Angle, kAngle},                {F::Count, kCount},
    {F::Seed1, kSeed},        {F::Seed2, kSeed},                 {F::Seed3, kSeed},
    {F::Ext3, kOffset},       {F::Ext4, kOffset},                {F::NoisePosition, kNoisePosition},
    {F::NoiseAmount, kNoiseAmount}, {F::TextureScale, kNoiseScale},
};
constexpr FieldBound kSparkle[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale},
    {F::Count, kCount},       {F::Seed1, kSeed},            {F::Seed2, kSeed},
};
// The rows of kChromaHoop plus Seed2 and Seed3.
constexpr FieldBound kChromaFan[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale}, {F::Softness, kSoftness},
    {F::Angle, kAngle},       {F::Count, kCount},           {F::Sides, kSides}, {F::Seed1, kSeed},
    {F::Seed2, kSeed},        {F::Seed3, kSeed},
};
/// Its scales reach 10 and its rotation half a turn either way.
constexpr FieldBound kImageSprite[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, 10.0f},
    {F::Softness, kSoftness}, {F::Angle, 180.0f},           {F::Count, kCount},
    {F::Ext0, 10.0f},         {F::Ext3, kOffset},           {F::Ext4, kOffset},
};
// The angle stays below 1 here instead of reaching kAngle: a stored 30 becomes 0.95. Count is
// tighter too, so 100 becomes 10.
constexpr FieldBound kTiltedEllipses[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale}, {F::Softness, 40.0f},
    {F::Angle, 0.95f},        {F::Count, 10.0f},            {F::Seed2, kSeed},  {F::Ext0, kExtended},
};
// With a count limit of 6, a record asking for 9 is cut to 6.
constexpr FieldBound kBarrel[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale},  {F::Softness, kSoftness},
    {F::Count, 6.0f},         {F::Seed1, kSeed},            {F::Ext0, kExtended}, {F::Ext3, 200.0f},
    {F::Ext4, 200.0f},
};
/// Horizontal and Rectangular Spread; the blend mode is their "Spread
/// Tracking" number.
constexpr FieldBound kSpread[] = {
    {F::Position, kPosition}, {F::Brightness, 20.0f}, {F::Scale, kScale}, {F::Softness, 100.0f},
    {F::Angle, 20.0f},        {F::Aux1, 20.0f},       {F::Blend, 100.0f}, {F::Count, kCount},
    {F::Seed1, kSeed},        {F::Seed3, kSeed},      {F::Ext0, 100.0f},  {F::Ext1, 100.0f},
    {F::Ext3, kOffset},       {F::Ext4, kOffset},
};
/// Its count picks a lens texture from a list.
constexpr FieldBound kLensTexture[] = {
    {F::Brightness, kBrightness},
    {F::Scale, kScale},
    {F::Softness, 100.0f},
    {F::Ext0, kExtended},
};
// Angle is limited to 1 and Aux1 to 5, while kSpread allows 20 for both; the two tables can't be
// merged although their types are both spreads.
constexpr FieldBound kVerticalPolySpread[] = {
    {F::Position, kPosition},      {F::Brightness, kBrightness}, {F::Scale, kScale},
    {F::Softness, kSoftness},      {F::Angle, 1.0f},             {F::Aux1, 5.0f},
    {F::Count, kCount},            {F::Seed1, kSeed},            {F::Seed2, kSeed},
    {F::Seed3, kSeed},             {F::Ext0, 100.0f},            {F::NoisePosition, kNoisePosition},
    {F::NoiseAmount, kNoiseAmount}, {F::TextureScale, kNoiseScale},
};
// Only the count is held; position, brightness and the other fields of such an element keep any
// value.
constexpr FieldBound kGuides[] = {
    {F::Count, kCount},
};
// Ext1, Ext2 and Ext4 each have their own reach; Ext0 and Ext3 have no row and are not held.
constexpr FieldBound kStarFilterNew[] = {
    {F::Position, kPosition}, {F::Brightness, kBrightness}, {F::Scale, kScale},  {F::Softness, kSoftness},
    {F::Angle, kAngle},       {F::Count, kCount},           {F::Ext1, kExtended}, {F::Ext2, 50.0f},
    {F::Ext4, 100.0f},
};

/// The field's place in the record: a float, or one of the 16-bit
/// settings (const for a const record).
template <typename Real, typename Number>
struct FieldPlace {
    // For a listed field exactly one of the two pointers is set, and the accessors test this one
    // to tell which kind of field they have.
    Real* real = nullptr;
    Number* number = nullptr;
};

// One mapping serves both the reading and the writing accessor. The doubled parentheses in the
// decltypes matter: they make the type follow the record's constness, so a const record gives
// pointers to const. With single parentheses the members' declared types would come out and the
// const case would not compile.
template <typename Record>
auto placeOf(Record& element, BoundedField field) noexcept
{
    using Place = FieldPlace<std::remove_reference_t<decltype((element.position))>,
                             std::remove_reference_t<decltype((element.count))>>;
    // Both helpers return the same Place type, which the deduced return type needs: every return
    // in the function must agree.
    const auto real = [](auto* value) { return Place{value, nullptr}; };
    const auto number = [](auto* value) { return Place{nullptr, value}; };
    // There is no default case, so a compiler can warn when a new enumerator has no place here. A
    // new field needs a case here as well as rows in the tables of the types that use it.
    switch (field) {
    case F::Position: return real(&element.position);
    case F::Brightness: return real(&element.brightness);
    case F::Scale: return real(&element.scale);
    case F::Softness: return real(&element.softness);
    case F::Angle: return real(&element.angle);
    case F::Aux1: return real(&element.aux1);
    case F::Blend: return real(&element.blend);
    case F::Ext0: return real(&element.ext[0]);
    case F::Ext1: return real(&element.ext[1]);
    case F::Ext2: return real(&element.ext[2]);
    case F::Ext3: return real(&element.ext[3]);
    case F::Ext4: return real(&element.ext[4]);
    case F::NoisePosition: return real(&element.noisePosition);
    case F::NoiseAmount: return real(&element.noiseAmount);
    case F::TextureScale: return real(&element.textureScale);
    // From here on the fields are 16-bit integers and go into the number pointer.
    case F::Count: return number(&element.count);
    case F::Sides: return number(&element.sides);
    case F::Seed1: return number(&element.seed1);
    case F::Seed2: return number(&element.seed2);
    case F::Seed3: return number(&element.seed3);
    }
    // Reached only by a value that is not a listed enumerator. Callers must not pass one, because
    // the accessors dereference number whenever real is null.
    return Place{};
}

} // namespace

// The type may come straight from file data, so any 16-bit value is accepted. Types with the same
// controls share a table, and a change to a shared table affects all of them.
std::span<const FieldBound> elementFieldBounds(std::int16_t type) noexcept
{
    switch (type) {
    case kQFGlowBall: return kGlowBall;
    case kQFSpikeBall: return kSpikeBall;
    case kQFStarFilter: return kStarFilter;
    case kQFPolySpread: return kPolygonSpread;
    case kQFCircleSpread: return kCircleSpread;
    case kQFEllipticalCaustic:
    case kQFStarCaustic:
    case kQFFadedRing: return kPlacedOnly;
    case kQFStripe: return kStripe;
    case kQFRandomFan: return kRandomFan;
    case kQFPolySpike: return kPolySpike;
    case kQFPhotonSpike: return kPhotonSpike;
    case kQFApertureReflection: return kApertureReflection;
    case kQFChromaHoop: return kChromaHoop;
    case kQFSinglePoly: return kSinglePoly;
    case kQFDisc:
    case kQFEllipse: return kDiscEllipse;
    case kQFSparkle: return kSparkle;
    case kQFChromaFan: return kChromaFan;
    case kQFImageSprite: return kImageSprite;
    case kQFTiltedEllipses: return kTiltedEllipses;
    case kQFBarrel: return kBarrel;
    case kQFHorizontalSpread:
    case kQFRectangularSpread: return kSpread;
    case kQFLensTexture: return kLensTexture;
    case kQFVerticalPolySpread: return kVerticalPolySpread;
    case kQFGuides: return kGuides;
    case kQFStarNouveau: return kStarFilterNew;
    // An empty span makes the loop in holdElementToBounds run zero times, so an element of an
    // unknown type is left untouched and reported as unchanged.
    default: return {};
    }
}

float fieldValue(const QFElementRecord& element, BoundedField field) noexcept
{
    const auto place = placeOf(element, field);
    // The integer is converted to float so that callers can compare both kinds of field in the
    // same way.
    return place.real != nullptr ? *place.real : static_cast<float>(*place.number);
}

void setFieldValue(QFElementRecord& element, BoundedField field, float value) noexcept
{
    const auto place = placeOf(element, field);
    // A float field takes the value as it is, even NaN or infinity. For an integer field NaN has
    // to be caught first: std::clamp would return it unchanged, and converting it to an integer is
    // undefined. Clamping before the cast avoids the same problem for large values: 40000 becomes
    // 32767, and 2.9 becomes 2.
    if (place.real != nullptr) {
        *place.real = value;
    } else if (!std::isnan(value)) {
        // Truncated toward zero.
        *place.number = static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f));
    } else {
        *place.number = 0;
    }
}

// Reads the type from the record itself, so the type must be set before this is called. Calling it
// again changes nothing and returns false, because each held value then sits exactly on its limit.
bool holdElementToBounds(QFElementRecord& element) noexcept
{
    bool changed = false;
    for (const FieldBound& bound : elementFieldBounds(element.type)) {
        // Every 16-bit value is exact as a float; a comparison with NaN is
        // false, so a value that is not a number stays.
        const float value = fieldValue(element, bound.field);
        // The test is strict, so a value equal to its limit doesn't count as a change. Infinity is
        // larger than any limit and is cut like other values.
        if (std::fabs(value) > bound.largest) {
            // The limit takes the sign of the old value: with a limit of 100, a count of -120
            // becomes -100 and one of 250 becomes 100.
            setFieldValue(element, bound.field, std::copysign(bound.largest, value));
            changed = true;
        }
    }
    return changed;
}
