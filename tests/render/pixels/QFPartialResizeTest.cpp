// A part of the B-spline resize made from the part of the source it reads
// gives, bit for bit, the pixels FreeImage's resize of the whole image gives
// there: growing and shrinking in each direction, one size kept, parts at
// the edges, in the middle, one pixel and the whole image.

#include "render/pixels/QFPartialResize.h"

#include "render/base/QFRenderContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

/// Varied values in every channel, none repeating along a row or column.
void fillValues(const QFFloatImage& image)
{
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                image.row(y)[x * 4 + c] = std::fmod(static_cast<float>(x * 7 + y * 13 + c * 5) * 0.0371f, 1.0f);
            }
        }
    }
}

/// The source's part `part` in an image of its own, as a sprite makes it.
QFFloatImageBuffer sourcePart(const QFFloatImage& source, const QFPixelRect& part)
{
    QFFloatImageBuffer image(part.width(), part.height());
    const QFFloatImage values = image.view();
    for (int y = 0; y < part.height(); ++y) {
        std::memcpy(values.row(y), source.row(part.top + y) + part.left * 4,
                    static_cast<std::size_t>(part.width()) * 4 * sizeof(float));
    }
    return image;
}

TEST(PartialResize, APartIsThePixelsOfTheWholeResizeThere)
{
    struct Size {
        int sourceWidth, sourceHeight, width, height;
    };
    const Size sizes[] = {
        {170, 42, 1920, 77},  // wider and taller (the vertical pass first)
        {400, 400, 307, 134}, // narrower and lower (the horizontal pass first)
        {290, 262, 1315, 34}, // wider, lower
        {800, 124, 1478, 68}, // wider, lower
        {146, 126, 124, 107}, // narrower, lower
        {60, 50, 60, 90},     // width kept
        {60, 50, 130, 50},    // height kept
        {60, 50, 41, 50},     // height kept, narrower
        {3, 2, 40, 1},        // tiny source, one row out
        {400, 7, 5, 300},     // far narrower, far taller
        {9, 300, 700, 3},     // far wider, far lower
    };
    for (const Size& size : sizes) {
        const FreeImageBitmap whole = allocateFloatBitmap(size.sourceWidth, size.sourceHeight);
        ASSERT_NE(whole, nullptr);
        const QFFloatImage source = floatBitmapView(whole.get());
        fillValues(source);
        const FreeImageBitmap reference = resizeCubicBSpline(whole.get(), size.width, size.height);
        ASSERT_NE(reference, nullptr);
        const QFFloatImage expected = floatBitmapView(reference.get());
        const int w = size.width;
        const int h = size.height;
        const QFPixelRect parts[] = {
            {0, 0, w, h},
            {0, 0, 1, 1},
            {w - 1, h - 1, w, h},
            {w / 3, h / 4, w / 3 + std::max(1, w / 5), h / 4 + std::max(1, h / 3)},
            {0, h / 2, w, h / 2 + 1},
            {w / 2, 0, w / 2 + 1, h},
            {w - std::max(1, w / 7), 0, w, std::max(1, h / 5)},
        };
        for (const QFPixelRect& part : parts) {
            const QFPartialResize resize(size.sourceWidth, size.sourceHeight, w, h, part);
            const QFPixelRect& needs = resize.sourcePart();
            ASSERT_FALSE(needs.empty());
            ASSERT_TRUE(needs.left >= 0 && needs.top >= 0 && needs.right <= size.sourceWidth &&
                        needs.bottom <= size.sourceHeight);
            const QFFloatImageBuffer given = sourcePart(source, needs);
            const QFFloatImageBuffer made(part.width(), part.height());
            ASSERT_TRUE(resize.resize(QFRenderContext{}, given.view(), made.view()));
            const QFFloatImage result = made.view();
            for (int y = 0; y < part.height(); ++y) {
                ASSERT_EQ(std::memcmp(result.row(y), expected.row(part.top + y) + part.left * 4,
                                      static_cast<std::size_t>(part.width()) * 4 * sizeof(float)),
                          0)
                    << size.sourceWidth << "x" << size.sourceHeight << " to " << w << "x" << h << ", part from "
                    << part.left << "," << part.top << ", row " << y;
            }
        }
    }
}

TEST(PartialResize, ReadsOnlyPartOfTheSourceForASmallPart)
{
    // Growing a row of 170 pixels to 1920, a tenth of the output needs
    // about a tenth of the source columns; shrinking 400 rows to 134, a
    // tenth of the output rows needs about a tenth of the source rows; a
    // small part in the middle needs a small part both ways.
    const QFPartialResize wider(170, 42, 1920, 77, {0, 0, 192, 77});
    EXPECT_LT(wider.sourcePart().width(), 30);
    EXPECT_EQ(wider.sourcePart().height(), 42);
    const QFPartialResize lower(400, 400, 307, 134, {0, 60, 307, 73});
    EXPECT_LT(lower.sourcePart().height(), 60);
    EXPECT_EQ(lower.sourcePart().width(), 400);
    const QFPartialResize middle(400, 400, 307, 134, {150, 60, 160, 73});
    EXPECT_LT(middle.sourcePart().width(), 30);
    EXPECT_LT(middle.sourcePart().height(), 60);
    EXPECT_GT(middle.sourcePart().left, 150);
    EXPECT_GT(middle.sourcePart().top, 150);
}

TEST(PartialResize, AWrongSizeMakesNothing)
{
    const QFPartialResize resize(60, 50, 130, 90, {10, 10, 20, 20});
    const QFPixelRect& needs = resize.sourcePart();
    const QFFloatImageBuffer given(needs.width(), needs.height());
    const QFFloatImageBuffer small(needs.width() - 1, needs.height());
    const QFFloatImageBuffer made(10, 10);
    const QFFloatImageBuffer wide(11, 10);
    EXPECT_TRUE(resize.resize(QFRenderContext{}, given.view(), made.view()));
    EXPECT_FALSE(resize.resize(QFRenderContext{}, small.view(), made.view()));
    EXPECT_FALSE(resize.resize(QFRenderContext{}, given.view(), wide.view()));
}

TEST(PartialResize, EightBitSourcesGiveTheFloatsOfTheirConvertedAndTintedPart)
{
    // Made from bytes a few rows at a time or converted whole first, a part
    // is bit for bit the resize of the floats convertBgra8ToFloat and
    // multiplyChannels make of the source part it reads, tinted or not.
    struct Case {
        int sourceWidth, sourceHeight, width, height;
        QFPixelRect part;
    };
    const Case cases[] = {
        {400, 400, 307, 134, {150, 60, 160, 73}}, // both narrower: across rows first, then down
        {146, 126, 124, 107, {0, 0, 124, 107}},   // the whole resize
        {60, 50, 41, 50, {3, 7, 40, 50}},         // rows only, into the target itself
        {400, 7, 5, 300, {1, 0, 4, 299}},         // narrower and far taller
        {170, 42, 1920, 77, {100, 5, 700, 60}},   // wider: down first, from the whole converted part
        {60, 50, 60, 90, {10, 10, 50, 80}},       // columns only
        {60, 50, 60, 50, {5, 6, 7, 8}},           // the same size: a copy
    };
    const std::array<float, 4> tints[] = {{1.0f, 1.0f, 1.0f, 1.0f}, {0.2f, 1.0f, 0.75f, 1.0f}};
    for (const Case& c : cases) {
        // A row pitch wider than the pixels, as in an embedded picture.
        const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(c.sourceWidth) * 4 + 12;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rowBytes * c.sourceHeight));
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>((i * 37 + i / 7) % 256);
        }
        const QFPartialResize resize(c.sourceWidth, c.sourceHeight, c.width, c.height, c.part);
        const QFPixelRect& needs = resize.sourcePart();
        const std::uint8_t* const first = bytes.data() + needs.top * rowBytes + needs.left * 4;
        for (const std::array<float, 4>& tint : tints) {
            const QFFloatImageBuffer floats(needs.width(), needs.height());
            convertBgra8ToFloat(first, rowBytes, floats.view());
            multiplyChannels(floats.view(), tint);
            const QFFloatImageBuffer expected(c.part.width(), c.part.height());
            ASSERT_TRUE(resize.resize(QFRenderContext{}, floats.view(), expected.view()));

            const QFFloatImageBuffer made(c.part.width(), c.part.height());
            ASSERT_EQ(QFPartialResize::Outcome::resized,
                      resize.resize(QFRenderContext{}, QFTintedBgra8{first, rowBytes, tint}, made.view()));
            for (int y = 0; y < c.part.height(); ++y) {
                ASSERT_EQ(std::memcmp(made.view().row(y), expected.view().row(y),
                                      static_cast<std::size_t>(c.part.width()) * 4 * sizeof(float)),
                          0)
                    << c.sourceWidth << "x" << c.sourceHeight << " to " << c.width << "x" << c.height << ", row "
                    << y << ", tint " << tint[0];
            }
        }
        const QFFloatImageBuffer wrong(c.part.width() + 1, c.part.height());
        EXPECT_EQ(QFPartialResize::Outcome::failed,
                  resize.resize(QFRenderContext{}, QFTintedBgra8{first, rowBytes}, wrong.view()));
    }
}

} // namespace
