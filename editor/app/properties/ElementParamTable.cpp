/*
 * Constant data decides which rows an element gets in the property editor and what each row shows,
 * and two small lookups hand it out. For an element's type code, the mask picks the bits, the bit
 * table gives their order and defaults, and the type's override list replaces single labels,
 * ranges or cells. An override whose bit is absent from the mask adds no row, so a new row needs
 * the mask changed too. Nothing here is written at run time, so the lookups need no setup.
 */
#include "editor/app/properties/ElementParamTable.h"

#include <algorithm>

namespace ORV {

namespace B = ParamBit;
using Cell = ElementCellKind;
using Field = ElementField;

// Array position sets the row order, not the bit's value: color1 (0x2000) comes before pos (0x2).
// The numbers are minimum, maximum, default, step and large step; entries that leave out the last
// two get 1 and 10. Removing a line without lowering the array size would leave an entry with bit
// 0 at the end. The keys of scale, ext0 and ext1 are spelled out again in
// ElementPropertiesController.cpp and must stay equal to these.
const std::array<ElementParamBit, 25> kElementParamBits = {{
    {B::color1, "flare.element.selected.color1", Field::Colour1, "Color", Cell::Colour, 0, 0, 0},
    {B::color2, "flare.element.selected.color2", Field::Colour2, "Color", Cell::Colour, 0, 0, 0},
    {B::pos, "flare.0.pos", Field::Position, "Position", Cell::Numeric, -3, 3, 1},
    {B::bright, "flare.0.bright", Field::Brightness, "Brightness", Cell::Numeric, 0.01, 5, 1},
    {B::scale, "flare.0.scale", Field::Scale, "Scale", Cell::Numeric, 0.1, 5, 1},
    {B::ext0, "flare.0.ext0", Field::Ext0, "Softness", Cell::Numeric, 0, 10, 5},
    {B::ext1, "flare.0.ext1", Field::Ext1, "Extended 1", Cell::Numeric, 0, 10, 0},
    {B::ext2, "flare.0.ext2", Field::Ext2, "Extended 2", Cell::Numeric, 0, 5, 0},
    {B::ext3, "flare.0.ext3", Field::Ext3, "Extended 3", Cell::Numeric, 0, 5, 0},
    {B::ext4, "flare.0.ext4", Field::Ext4, "Extended 4", Cell::Numeric, 0, 5, 0},
    {B::soft, "flare.0.soft", Field::Softness, "Softness", Cell::Numeric, 0.1, 50, 1},
    {B::angle, "flare.0.angle", Field::Angle, "Angle", Cell::AngleNumeric, -90, 90, 15},
    {B::aux1, "flare.0.aux1", Field::Aux1, "Aux1", Cell::Numeric, 0.1, 5, 1},
    {B::blend, "flare.0.blend", Field::Blend, "Blending Mode", Cell::BlendList, 0, 5, 0},
    {B::check1, "flare.0.check1", Field::Check1, "Anamorphic", Cell::CheckBox, 0, 1, 0, 1, 1},
    {B::count, "flare.0.count", Field::Count, "Element Count", Cell::Numeric, 1, 100, 1, 1, 10},
    {B::sides, "flare.0.sides", Field::Sides, "Sides", Cell::Numeric, 3, 16, 5, 1, 10},
    {B::rand1, "flare.0.rand1", Field::Seed1, "Random Seed 1", Cell::Numeric, 0, 2000, 0, 10, 100},
    {B::rand2, "flare.0.rand2", Field::Seed2, "Random Seed 2", Cell::Numeric, 0, 2000, 0, 10, 100},
    {B::rand3, "flare.0.rand3", Field::Seed3, "Random Seed 3", Cell::Numeric, 0, 2000, 0, 10, 100},
    {B::check2, "flare.0.check2", Field::Check2, "Show Ring", Cell::CheckBox, 0, 1, 0, 1, 1},
    {B::noiseType, "flare.0.noiseType", Field::TextureId, "Noise Type", Cell::NoiseList, 0, 3, 0, 1, 10},
    {B::noiseTrack, "flare.0.noise.trk", Field::NoisePosition, "Noise Position", Cell::Numeric, -1, 1, 0},
    {B::noiseBright, "flare.0.noise.bright", Field::NoiseAmount, "Noise Amount", Cell::Numeric, 0.05, 1, 1},
    {B::noiseScale, "flare.0.noise.scale", Field::TextureScale, "Noise Scale", Cell::Numeric, 0.1, 2, 1},
}};

namespace {

// Fills the optional range of an override, whereas {} leaves it empty and the bit's own range
// stays. A range replaces minimum, maximum and default together, so a new default alone still has
// to repeat the limits.
constexpr ParamRange range(double minimum, double maximum, double defaultValue, std::int32_t decimals = 0)
{
    return ParamRange{minimum, maximum, defaultValue, decimals};
}

// Overrides, one list per element type. A label, a range and a cell each
// replace the bit's own; the rows keep the bits' order whatever order these
// lists have.

constexpr ElementParamOverride kGlowBall[] = {
    {B::color1, "Inner Color", {}, {}},
    {B::color2, "Outer Color", {}, {}},
    {B::bright, "Ring Brightness", {}, {}},
    {B::scale, "Ramp Scale", {}, {}},
    {B::ext0, "Total Scale", range(0, 5, 1), {}},
    {B::soft, "Ring Softness", {}, {}},
    {B::angle, "Ring Size", {}, {}},
    {B::rand3, "Ramp Gamma", {}, {}},
};

// Brightness repeats the bit's own limits, 0.01 and 5, just to start at 0.24 instead of 1.
constexpr ElementParamOverride kSpikeBall[] = {
    {B::bright, {}, range(0.01, 5, 0.24), {}},
    {B::count, "Spike Count", {}, {}},
};

constexpr ElementParamOverride kStarFilter[] = {
    {B::sides, "Width", {}, {}},
    {B::check2, "Thick", {}, {}},
};

constexpr ElementParamOverride kPolygonSpread[] = {
    {B::ext2, "Vertical Spread", range(0, 100, 4.04), {}},
    {B::soft, "Horizontal Spread", {}, {}},
    {B::rand1, "Size Rand Seed", {}, {}},
    {B::rand2, "Brightness Rand Seed", {}, {}},
    {B::rand3, "Color Rand Seed", {}, {}},
};

// Close to kPolygonSpread, but the vertical spread starts at 0 instead of 4.04, and the type's
// mask lacks sides and angle: 0x3C22FFE minus 0x3C22EDE is 0x120, which is 0x100 plus 0x20.
constexpr ElementParamOverride kCircleSpread[] = {
    {B::ext2, "Vertical Spread", range(0, 100, 0), {}},
    {B::soft, "Horizontal Spread", {}, {}},
    {B::rand1, "Size Rand Seed", {}, {}},
    {B::rand2, "Brightness Random Seed", {}, {}},
    {B::rand3, "Color Random Seed", {}, {}},
};

// ext2 turns from a plain number into a list choice from 0 to 3, so its range and cell have to be
// replaced together. The two offsets go below zero, which the bits' own range of 0 to 5 does not
// cover.
constexpr ElementParamOverride kStripe[] = {
    {B::color1, "Outer Color", {}, {}},
    {B::color2, "Center Color", {}, {}},
    {B::scale, "Length", {}, {}},
    {B::ext2, "Position Tracking", range(0, 3, 0), Cell::XYList},
    {B::ext3, "Offset X", range(-1, 1, 0, 2), {}},
    {B::ext4, "Offset Y", range(-1, 1, 0, 2), {}},
    {B::check2, "Render Center Line", {}, {}},
};

constexpr ElementParamOverride kPhotonSpike[] = {
    {B::bright, {}, range(0, 5, 0.3), {}},
};

// These are labels only, so the numbers stay those of the bits: Size is rand1, from 0 to 2000 in
// steps of 10 and 100, and Noise is sides, from 3 to 16.
constexpr ElementParamOverride kApertureReflection[] = {
    {B::color1, "Outer Color", {}, {}},
    {B::color2, "Inner Color", {}, {}},
    {B::soft, "Spread", {}, {}},
    {B::count, "Width", {}, {}},
    {B::sides, "Noise", {}, {}},
    {B::rand1, "Size", {}, {}},
    {B::rand2, "Aperture Offset", {}, {}},
    {B::check2, "Do Core", {}, {}},
};

constexpr ElementParamOverride kChromaHoop[] = {
    {B::scale, "Apogee Scale", {}, {}},
    {B::angle, "Chroma Spread", {}, {}},
    {B::count, "Density", {}, {}},
    {B::sides, "Noise", {}, {}},
    {B::rand1, "Arc Completeness", {}, {}},
};

constexpr ElementParamOverride kSinglePoly[] = {
    {B::count, "Center Fade Rate", {}, {}},
    {B::check2, "Center Fade", {}, {}},
};

// Disc and Ellipse share their rows.
constexpr ElementParamOverride kDiscEllipse[] = {
    {B::ext2, "Position Tracking", range(0, 3, 0), Cell::XYList},
    {B::ext3, "Offset X", range(-1, 1, 0, 2), {}},
    {B::ext4, "Offset Y", range(-1, 1, 0, 2), {}},
    {B::angle, "Taper Angle", {}, {}},
    {B::count, "Center Offset", {}, {}},
    {B::rand1, "Inside Ramp Width", {}, {}},
    {B::rand2, "Middle Ramp Width", {}, {}},
    {B::rand3, "Outside Ramp Width", {}, {}},
};

constexpr ElementParamOverride kSparkle[] = {
    {B::check2, "One Way", {}, {}},
};

// A label does not identify a record field across types: Density is sides here but count in
// kChromaHoop, and Noise is rand3 here but sides there.
constexpr ElementParamOverride kChromaFan[] = {
    {B::count, "Cycles", {}, {}},
    {B::sides, "Density", {}, {}},
    {B::rand1, "Spread", {}, {}},
    {B::rand2, "Radial Offset", {}, {}},
    {B::rand3, "Noise", {}, {}},
    {B::check2, "Taper", {}, {}},
};

// The labels' trailing blanks are part of the system's texts.
constexpr ElementParamOverride kImageSprite[] = {
    {B::color1, "Tint", {}, {}},
    {B::pos, {}, range(-3, 3, -1), {}},
    {B::bright, {}, range(0.05, 5, 1), {}},
    {B::scale, "Scale X", range(0.1, 10, 1), {}},
    {B::ext0, "Scale Y  ", range(0.1, 10, 1), {}},
    {B::ext1, "Maintain Aspect Ratio", range(0, 1, 1), Cell::SpriteCheckBox},
    {B::ext2, "Position Tracking", range(0, 3, 0), Cell::XYList},
    {B::ext3, "Offset X", range(-1, 1, 0, 2), {}},
    {B::ext4, "Offset Y", range(-1, 1, 0, 2), {}},
    {B::soft, "Blur Amount", {}, {}},
    {B::angle, "Rotation", range(-180, 180, 0), {}},
    {B::check1, "Sprite Image ", {}, Cell::SpriteImageButton},
    {B::count, "Center Fade Rate", {}, {}},
    {B::sides, "Center Fade", range(0, 1, 0), Cell::SpriteCheckBox},
    {B::check2, "Align To Source", {}, {}},
};

constexpr ElementParamOverride kTiltedEllipses[] = {
    {B::soft, "Spread", range(-40, 40, -2), {}},
    {B::angle, "Eccentricity", range(0, 0.95, 0.5), {}},
    {B::count, "Number of Ellipses", range(1, 10, 3), {}},
    {B::rand2, "Clipping Rand. Seed", {}, {}},
};

constexpr ElementParamOverride kBarrel[] = {
    {B::ext3, "Horizontal Skew", range(0, 200, 100), {}},
    {B::ext4, "Vertical Skew", range(0, 200, 100), {}},
    {B::soft, "Spread Width", {}, {}},
    {B::count, {}, range(1, 6, 4), {}},
};

// The blend bit stops being a choice of modes and becomes a number from 0 to 100 with two
// decimals. It needs its own cell for that, because the bit's cell is the blending list.
constexpr ElementParamOverride kHorizontalSpread[] = {
    {B::bright, {}, range(0, 20, 1), {}},
    {B::ext0, "Horizontal Spread", range(0, 100, 11), {}},
    {B::ext1, "Vertical Spread", range(0, 100, 15), {}},
    {B::ext2, "Position Tracking", range(0, 3, 0), Cell::XYList},
    {B::ext3, "Offset X", range(-1, 1, 0, 2), {}},
    {B::ext4, "Offset Y", range(-1, 1, 0, 2), {}},
    {B::soft, {}, range(0, 100, 18.18), {}},
    {B::angle, "Horizontal Aspect", range(0.01, 20, 1), {}},
    {B::aux1, "Vertical Aspect", range(0.01, 20, 1), {}},
    {B::blend, "Spread Tracking", range(0, 100, 0, 2), Cell::HorizontalSpreadTracking},
    {B::count, "Number of Elements", {}, {}},
    {B::rand3, "Hue Offset", {}, {}},
};

// Same mask and labels as kHorizontalSpread, so a change to the common rows belongs in both lists.
// Three entries differ: ext0 starts at 10 instead of 11, soft at 27.27 instead of 18.18, and blend
// has another cell.
constexpr ElementParamOverride kRectangularSpread[] = {
    {B::bright, {}, range(0, 20, 1), {}},
    {B::ext0, "Horizontal Spread", range(0, 100, 10), {}},
    {B::ext1, "Vertical Spread", range(0, 100, 15), {}},
    {B::ext2, "Position Tracking", range(0, 3, 0), Cell::XYList},
    {B::ext3, "Offset X", range(-1, 1, 0, 2), {}},
    {B::ext4, "Offset Y", range(-1, 1, 0, 2), {}},
    {B::soft, {}, range(0, 100, 27.27), {}},
    {B::angle, "Horizontal Aspect", range(0.01, 20, 1), {}},
    {B::aux1, "Vertical Aspect", range(0.01, 20, 1), {}},
    {B::blend, "Spread Tracking", range(0, 100, 0, 2), Cell::RectangularSpreadTracking},
    {B::count, "Number of Elements", {}, {}},
    {B::rand3, "Hue Offset", {}, {}},
};

// count becomes a list choice here. The range has to change with the cell, because the bit's own
// minimum of 1 would exclude 0, which is the default of this list.
constexpr ElementParamOverride kLensTexture[] = {
    {B::ext0, "Texture Density", {}, {}},
    {B::soft, {}, range(0, 100, 36.96, 1), {}},
    {B::count, "Texture", range(0, 11, 0, 1), Cell::LensTextureList},
    {B::check2, "Show Mask", {}, {}},
};

// The bit table labels both ext0 and soft "Softness". ext0 keeps that text here, so the new label
// on soft is what tells the two rows apart.
constexpr ElementParamOverride kVerticalPolySpread[] = {
    {B::ext0, {}, range(0, 100, 24.24), {}},
    {B::soft, "Spread Width", {}, {}},
    {B::angle, "Horizontal Aspect", range(0.1, 1, 0.17), {}},
    {B::aux1, "Vertical Aspect", range(0.1, 5, 2), {}},
    {B::rand1, "Size Rand Seed", {}, {}},
    {B::rand2, "Brightness Rand Seed", {}, {}},
    {B::rand3, "Color Rand Seed", {}, {}},
};

constexpr ElementParamOverride kGuides[] = {
    {B::color1, "Marker Color", {}, {}},
    {B::color2, "Grid Color ", {}, {}},
    {B::check1, "Show Grid", {}, {}},
    {B::count, "Grid Divisions ", {}, {}},
    {B::check2, "Show Markers ", {}, {}},
};

constexpr ElementParamOverride kStarFilterNew[] = {
    {B::ext1, "Inner Scale", {}, {}},
    {B::ext2, "Width", range(0.1, 50, 10.25), {}},
    {B::ext4, "Fall off", range(20, 100, 60.25), {}},
};

// A mask is the sum of its bits. Type 9 has 0x4E, which is 0x40 + 0x8 + 0x4 + 0x2, so its rows are
// Position, Brightness, Scale and Anamorphic, all with the bits' own settings because its override
// list is empty.
constexpr ElementTypeParams kTypes[] = {
    {0, 0x3C0F87E, kGlowBall},
    {1, 0x22EE, kSpikeBall},
    {2, 0x31FE, kStarFilter},
    {3, 0x3C22FFE, kPolygonSpread},
    {4, 0x3C22EDE, kCircleSpread},
    {5, 0x204E, {}},
    {6, 0x204E, {}},
    {9, 0x4E, {}},
    {10, 0xE703E, kStripe},
    {11, 0x22AE, {}},
    {12, 0x26EE, {}},
    {13, 0x228E, kPhotonSpike},
    {14, 0x779C, kApertureReflection},
    {15, 0x23FE, kChromaHoop},
    {16, 0x3C031FE, kSinglePoly},
    {17, 0x3CE2EFE, kDiscEllipse},
    {18, 0x3CE2EFE, kDiscEllipse},
    {19, 0x36CE, kSparkle},
    {20, 0x3FFE, kChromaFan},
    {21, 0xFB1FE, kImageSprite},
    {22, 0xA4BE, kTiltedEllipses},
    {23, 0xCA29E, kBarrel},
    {24, 0x3FAABE, kHorizontalSpread},
    {25, 0x3FAABE, kRectangularSpread},
    {26, 0x909C, kLensTexture},
    {27, 0x3D0AEBE, kVerticalPolySpread},
    {28, 0x70C0, kGuides},
    {29, 0xB20FE, kStarFilterNew},
};

} // namespace

// The span and the override lists inside it refer to static arrays, so a caller may keep them as
// long as the program runs.
std::span<const ElementTypeParams> elementTypeParams()
{
    return kTypes;
}

// Matches one whole bit value. A combination such as 0x6 (pos and bright), 0, or the all-bits mask
// -1 gives null, so a mask must be split into single bits first.
const ElementParamBit* findElementParamBit(std::int32_t bit)
{
    const auto found = std::find_if(kElementParamBits.begin(), kElementParamBits.end(),
                                    [bit](const ElementParamBit& entry) { return entry.bit == bit; });
    return found != kElementParamBits.end() ? &*found : nullptr;
}

} // namespace ORV
