// Builds the built-in default flare (14 elements, six procedural sprites)
// and writes it in the flare binary format to the path given.
//
//   orv-gen-default-flare OUT.qfp

#include "flare/FlareFile.h"
#include "flare/QFFlareRecord.h"
#include "flare/QFElementType.h"
#include "tools/assets/DefaultFlareSprites.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// A constant table drives the whole program: each row holds one element's values, and a row for an
// image sprite also names a picture to draw and its pixel size. The entry point walks the rows in
// order, has each copied into the element of the same index in one flare record, and writes that
// record once at the end. Sprite pixels are drawn while their element is being filled, so the
// record is complete before the output path is touched. A failure at any stage ends the run with a
// message and a non-zero status.
struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
};

// The size also sets the picture's proportions, since the drawing code derives its aspect from
// width / height. The arc's 296 x 149 makes the image about 1.007 half-widths high, just enough
// for a half ring of radius 0.8 standing on the bottom edge.
struct SpriteSize {
    DefaultSprite sprite;
    std::int32_t width;
    std::int32_t height;
};

/// One element of the default flare: every field the format carries.
struct ElementRow {
    std::int16_t type;
    // Views a string literal in the table, so it stays valid for the whole run.
    std::string_view name;
    float brightness;
    float scale;
    float angle;
    float softness;
    float position;
    float aux1;
    std::int16_t count;
    std::int16_t count2;
    std::int16_t sides;
    std::int16_t seed1;
    std::int16_t seed2;
    std::int16_t seed3;
    std::uint8_t check1;
    std::uint8_t check2;
    Rgb color1;
    Rgb color2;
    // Rows that give {} here get five zeros.
    std::array<float, 5> ext;
    // Empty for elements that carry no picture; their image keeps its default state.
    std::optional<SpriteSize> sprite;
};

constexpr Rgb kWhite{255, 255, 255};

// clang-format off
const std::array<ElementRow, 14> kRows{{
    {kQFGlowBall, "GlowBall", 1.0f, 0.2625f, 20.0f, 1.0f, 1.0f, -1.0f, 20, 8, 5, 200, 1000, 500, 1, 0,
     {200, 109, 107}, {130, 115, 150}, {1.0f, 1.0f, 0.0f, 0.0f, 0.0f}, std::nullopt},
    {kQFDisc, "Disc", 2.6753f, 0.6f, 90.0f, 5.0f, 1.0f, -1.0f, 2, 8, 5, 0, 0, 150, 0, 0,
     {255, 179, 177}, kWhite, {}, std::nullopt},
    {kQFDisc, "Disc", 0.262f, 1.4375f, 90.0f, 5.0f, 1.0f, -1.0f, 1, 8, 5, 0, 0, 500, 1, 0,
     {58, 146, 195}, kWhite, {}, std::nullopt},
    {kQFPolySpike, "PolySpikeBall", 0.06f, 0.75f, 15.0f, 50.0f, 1.0f, -1.0f, 86, 8, 5, 0, 115, 300, 1, 0,
     kWhite, kWhite, {}, std::nullopt},
    {kQFPolySpike, "PolySpikeBall", 0.3f, 0.15f, 15.0f, 50.0f, 1.0f, -1.0f, 86, 8, 5, 0, 115, 300, 1, 0,
     kWhite, kWhite, {}, std::nullopt},
    {kQFStripe, "Stripe", 0.1998f, 1.1875f, 0.0f, 9.4562f, 1.0f, -1.0f, 20, 1, 5, 200, 1000, 300, 0, 0,
     {25, 64, 255}, {64, 128, 255}, {}, std::nullopt},
    {kQFImageSprite, "sprite14", 0.375f, 10.0f, 0.0f, 0.0f, 1.0f, 42.4242f, 10, 8, 0, 200, 1000, 300, 0, 0,
     {11, 40, 255}, kWhite, {1.65f, 0.0f, 0.0f, 0.0f, 0.0f}, SpriteSize{DefaultSprite::streak, 170, 42}},
    {kQFImageSprite, "sprite12", 0.3375f, 6.85f, 39.1086f, 0.0f, 1.0f, 77.7778f, 10, 8, 0, 200, 1000, 300, 0, 0,
     {0, 23, 255}, kWhite, {0.2f, 0.0f, 0.0f, 0.0f, 0.0f}, SpriteSize{DefaultSprite::halo, 290, 262}},
    {kQFImageSprite, "sprite5", 0.14f, 7.7f, 180.0f, 0.0f, -1.325f, 19.1919f, 10, 8, 0, 200, 1000, 300, 0, 0,
     {11, 54, 255}, kWhite, {2.375f, 0.0f, 0.0f, 0.0f, 0.0f}, SpriteSize{DefaultSprite::wideStreak, 800, 124}},
    {kQFStarNouveau, "StarNouveau", 0.087f, 1.0f, 54.8045f, 14.3562f, 1.0f, -1.0f, 12, 8, 2, 200, 1000, 300, 1, 0,
     kWhite, kWhite, {0.0f, 2.4222f, 13.3667f, 0.0f, 40.0f}, std::nullopt},
    {kQFStarNouveau, "StarNouveau", 0.3f, 0.3f, 54.8045f, 14.3562f, 1.0f, -1.0f, 12, 8, 2, 200, 1000, 300, 1, 0,
     kWhite, kWhite, {0.0f, 2.4222f, 13.3667f, 0.0f, 40.0f}, std::nullopt},
    {kQFImageSprite, "sprite19", 0.3f, 10.0f, 180.0f, 0.0f, -3.0f, 0.0f, 10, 8, 0, 200, 1000, 300, 0, 0,
     {17, 60, 255}, kWhite, {0.4f, 0.0f, 0.0f, 0.0f, 0.0f}, SpriteSize{DefaultSprite::arc, 296, 149}},
    {kQFImageSprite, "Caustic_01", 0.35f, 1.6f, 0.0f, 0.0f, -1.325f, 80.0f, 10, 8, 0, 200, 1000, 300, 0, 0,
     {165, 138, 255}, kWhite, {0.7f, 0.0f, 0.0f, 0.0f, 0.0f}, SpriteSize{DefaultSprite::caustic, 400, 400}},
    {kQFImageSprite, "sprite6", 0.2f, 0.85f, -92.2563f, 0.0f, -2.75f, 74.7475f, 10, 8, 0, 200, 1000, 300, 0, 0,
     {255, 44, 117}, kWhite, {0.85f, 1.0f, 0.0f, 0.0f, 0.0f}, SpriteSize{DefaultSprite::aperture, 146, 126}},
}};
// clang-format on

QFElementColor colorOf(Rgb rgb) { return {rgb.r, rgb.g, rgb.b, 255}; }

// Returns false only when the row has a sprite and drawing it fails; the other fields are already
// set by then.
bool fillElement(const ElementRow& row, QFElementRecord& element)
{
    // Resetting comes first because drawDefaultSprite needs an image that holds no pixels.
    element = QFElementRecord{};
    element.type = row.type;
    setElementName(element, row.name);
    element.brightness = row.brightness;
    element.scale = row.scale;
    element.angle = row.angle;
    element.softness = row.softness;
    element.position = row.position;
    element.aux1 = row.aux1;
    // Blend, like visible below, is the same for all rows and so has no column in the table.
    element.blend = 0.0f;
    element.count = row.count;
    element.count2 = row.count2;
    element.sides = row.sides;
    element.seed1 = row.seed1;
    element.seed2 = row.seed2;
    element.seed3 = row.seed3;
    element.check1 = row.check1;
    element.check2 = row.check2;
    element.visible = 1;
    // The table's colours have no alpha; colorOf adds 255, so {200, 109, 107} becomes {200, 109,
    // 107, 255}.
    element.color1 = colorOf(row.color1);
    element.color2 = colorOf(row.color2);
    // Copies all five values, so element.ext must have room for at least five.
    std::copy(row.ext.begin(), row.ext.end(), element.ext);
    if (row.sprite) {
        // The pixel block comes from malloc and is handed to element.image. The 170 x 42 streak,
        // for example, has rows of 680 bytes and a block of 28560.
        return drawDefaultSprite(row.sprite->sprite, row.sprite->width, row.sprite->height, element.image);
    }
    return true;
}

} // namespace

// Exit status is 2 for a wrong argument count, 1 when drawing or writing fails, and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 2) {
        // With argc at 0, argv[0] is a null pointer, so a fixed name is printed instead.
        std::fprintf(stderr, "usage: %s OUT.qfp\n", argc > 0 ? argv[0] : "orv-gen-default-flare");
        return 2;
    }
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = static_cast<std::int32_t>(kRows.size());
    for (std::size_t i = 0; i < kRows.size(); ++i) {
        // Every sprite size in the table is well above the 2-pixel minimum, so a failure here
        // means an allocation failed, which is what the message reports.
        if (!fillElement(kRows[i], flare->elements[i])) {
            std::fprintf(stderr, "orv-gen-default-flare: out of memory drawing the sprites\n");
            return 1;
        }
    }
    // Reached only once all rows are filled, so a failed drawing leaves an existing file at that
    // path as it was.
    if (!writeFlareFile(*flare, argv[1])) {
        std::fprintf(stderr, "orv-gen-default-flare: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
