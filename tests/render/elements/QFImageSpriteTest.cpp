// The Image Sprite element: geometry, placement, depths, clipping, blend
// modes and the element values that come from files.

#include "render/RadialTestFrame.h"

#include "flare/QFElementRecord.h"
#include "flare/QFElementType.h"
#include "render/base/QFPass.h"
#include "render/base/QFSetupCache.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFImageSprite.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFSpriteKernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using radial_test::TestFrame;

constexpr std::uint8_t kWhiteTint[3] = {255, 255, 255};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// An embedded BGRA image owned by the test.
class SpriteImage {
public:
    /// Opaque white.
    SpriteImage(int width, int height) : bytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 255)
    {
        image_ = {kImageFormatBGRA, width, height, width * 4, bytes_.data()};
    }

    /// Colour ramps (blue falling to the right, red rising downwards, full
    /// green) whose alpha is `alpha(x, y)`.
    template <typename Alpha>
    SpriteImage(int width, int height, Alpha alpha)
        : bytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                std::uint8_t* const pixel = bytes_.data() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4;
                pixel[0] = static_cast<std::uint8_t>(255 - x * 255 / width);
                pixel[1] = 255;
                pixel[2] = static_cast<std::uint8_t>(y * 255 / height);
                pixel[3] = static_cast<std::uint8_t>(alpha(x, y));
            }
        }
        image_ = {kImageFormatBGRA, width, height, width * 4, bytes_.data()};
    }

    const QFElementImage& image() const noexcept { return image_; }

    /// A copy of the element's image fields to spoil.
    QFElementImage block() const noexcept { return image_; }

private:
    std::vector<std::uint8_t> bytes_;
    QFElementImage image_{};
};

SpriteImage blob(int side)
{
    return SpriteImage(side, side, [side](int x, int y) {
        const double dx = x - side / 2.0;
        const double dy = y - side / 2.0;
        return std::max(0, 255 - static_cast<int>(std::hypot(dx, dy) * 510.0 / side));
    });
}

/// An Image Sprite element at the light (position 1) holding a copy of
/// `image`.
QFElementRecord spriteElement(const QFElementImage& image)
{
    QFElementRecord element;
    element.type = kQFImageSprite;
    element.visible = 1;
    element.brightness = 1.0f;
    element.scale = 1.0f;
    element.ext[0] = 1.0f;
    element.position = 1.0f;
    element.color1 = {255, 255, 255, 0};
    element.image = image;
    const std::size_t bytes = static_cast<std::size_t>(image.imageRowBytes) * static_cast<std::size_t>(image.imageHeight);
    element.image.imagePixels = static_cast<std::uint8_t*>(std::malloc(bytes));
    std::memcpy(element.image.imagePixels, image.imagePixels, bytes);
    return element;
}

void fillColour8(TestFrame& frame, std::uint8_t value)
{
    QFRenderContext& context = frame.context();
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            std::uint8_t* const pixel = context.pixels + y * context.rowBytes + x * context.bytesPerPixel;
            std::memset(pixel + context.bytesPerPixel - 3, value, 3);
        }
    }
}

TEST(ImageSprite, GeometryScalesTheLongerSideToATenthOfTheFrame)
{
    struct Case {
        int frameWidth, frameHeight, imageWidth, imageHeight;
        float scaleX, scaleY;
        int resizedWidth, resizedHeight, side;
    };
    const Case cases[] = {
        {1920, 1080, 200, 100, 1.0f, 1.0f, 192, 96, 230}, // S = trunc(214.66 + 16)
        {1920, 1080, 100, 200, 1.0f, 1.0f, 96, 192, 230},
        {1920, 1080, 64, 64, 1.0f, 1.0f, 192, 192, 288},  // trunc(271.53 + 16) = 287, made even
        {1080, 1920, 200, 100, 2.0f, 0.5f, 384, 48, 402}, // trunc(386.99 + 16)
        {320, 200, 200, 100, 1.0f, 0.001f, 32, 1, 48},    // factor at least 0.01: floor(100 × 0.01)
    };
    for (const Case& c : cases) {
        const auto geometry =
            spriteGeometry(c.frameWidth, c.frameHeight, c.imageWidth, c.imageHeight, c.scaleX, c.scaleY);
        ASSERT_TRUE(geometry.has_value()) << c.imageWidth << " x " << c.imageHeight;
        EXPECT_EQ(geometry->resizedWidth, c.resizedWidth);
        EXPECT_EQ(geometry->resizedHeight, c.resizedHeight);
        EXPECT_EQ(geometry->canvasSide, c.side);
        EXPECT_EQ(geometry->canvasSide % 2, 0);
    }
    const auto hd = spriteGeometry(1920, 1080, 200, 100, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(hd->factorX, 0.96f);
    EXPECT_FLOAT_EQ(hd->factorY, 0.96f);
}

TEST(ImageSprite, GeometryRefusesEmptyAbsurdAndHugeSprites)
{
    EXPECT_FALSE(spriteGeometry(1920, 1080, 1000, 1, 1.0f, 1.0f)); // the short side resizes to 0 pixels
    EXPECT_FALSE(spriteGeometry(0, 1080, 200, 100, 1.0f, 1.0f));
    EXPECT_FALSE(spriteGeometry(1920, 1080, 0, 100, 1.0f, 1.0f));
    EXPECT_FALSE(spriteGeometry(1920, 1080, 200, -5, 1.0f, 1.0f));
    EXPECT_FALSE(spriteGeometry(1920, 1080, 200, 100, kNaN, 1.0f));
    EXPECT_FALSE(spriteGeometry(1920, 1080, 200, 100, 1.0f, kInfinity));
    // A 32767-wide frame at scale 20: a 65520-pixel sprite on a canvas of
    // 73 000 pixels a side, far more than any working image may hold.
    EXPECT_FALSE(spriteGeometry(32767, 32767, 200, 100, 20.0f, 20.0f));
    EXPECT_FALSE(spriteGeometry(1920, 1080, 100000, 100000, 1.0f, 1.0f));
}

TEST(ImageSprite, AWhiteSpriteLandsExactlyWhereItsGeometrySays)
{
    // 200 × 100 at scale 1 in 1920 × 1080 becomes 192 × 96 on a 230-pixel
    // canvas whose top-left pixel lies 115 left of and above the centre; the
    // image sits 19 columns and 67 rows into it.
    TestFrame frame(1920, 1080, 8);
    const SpriteImage white(200, 100);
    frame.snapshot();
    ASSERT_TRUE(drawSprite(frame.context(), 1.0f, 1.0f, 0.0f, 960, 540, kWhiteTint, 0.0f, 1.0f, 0, white.image()));
    EXPECT_TRUE(frame.changesStayInClipColours());
    int lit = 0;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            const bool inside = x >= 845 + 19 && x < 845 + 19 + 192 && y >= 425 + 67 && y < 425 + 67 + 96;
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(frame.colour(x, y, c), inside ? 255.0 : 0.0) << x << ", " << y;
            }
            lit += inside ? 1 : 0;
        }
    }
    EXPECT_EQ(lit, 192 * 96);
}

TEST(ImageSprite, DrawsAtEveryDepthOnlyInsideTheClipRectangle)
{
    const SpriteImage sprite = blob(40);
    for (const int depth : {8, 16, 32}) {
        for (const int channels : {4, 3}) {
            TestFrame frame(320, 200, depth, channels);
            frame.setClip(100, 60, 180, 150);
            frame.snapshot();
            const std::uint8_t tint[3] = {200, 150, 255};
            ASSERT_TRUE(drawSprite(frame.context(), 1.0f, 1.0f, 30.0f, 150, 100, tint, 1.5f, 1.5f, 0, sprite.image()));
            EXPECT_GT(frame.changedBytes(), 0u) << depth << "-bit, " << channels << " channels";
            EXPECT_TRUE(frame.changesStayInClipColours()) << depth << "-bit, " << channels << " channels";
        }
    }
}

/// The sprite drawn the plain way into a four-channel output with the
/// screen: the whole S × S canvas made with the kernels, then every canvas
/// pixel inside the clip rectangle blended, at the output's depth.
void referenceSprite(QFRenderContext& context, const QFElementImage& image, float rotation, int x, int y, float blur,
                     float level, const std::uint8_t tint[3] = kWhiteTint)
{
    const auto geometry = spriteGeometry(context.width, context.height, image.imageWidth, image.imageHeight, 1.0f, 1.0f);
    ASSERT_TRUE(geometry.has_value());
    const int side = geometry->canvasSide;
    const FreeImageBitmap source = allocateFloatBitmap(image.imageWidth, image.imageHeight);
    convertBgra8ToFloat(image.imagePixels, image.imageRowBytes, floatBitmapView(source.get()));
    if (tint[0] != 255 || tint[1] != 255 || tint[2] != 255) {
        multiplyChannels(floatBitmapView(source.get()), {static_cast<float>(tint[2]) / 255.0f,
                                                         static_cast<float>(tint[1]) / 255.0f,
                                                         static_cast<float>(tint[0]) / 255.0f, 1.0f});
    }
    const FreeImageBitmap resized = resizeCubicBSpline(source.get(), geometry->resizedWidth, geometry->resizedHeight);
    std::vector<float> values(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
    const QFFloatImage canvas{values.data(), side, side, side * 4};
    const int left = (side - geometry->resizedWidth) / 2;
    const int top = (side - geometry->resizedHeight) / 2;
    if (rotation != 0.0f) {
        rotateAboutCentre(floatBitmapView(resized.get()), left, top, canvas, rotation, side / 2, side / 2);
    } else {
        copyWithBorder(floatBitmapView(resized.get()), left, top, canvas);
    }
    for (int pass = 0; pass < 4 * static_cast<int>(std::floor(blur)); ++pass) {
        ASSERT_TRUE(gaussian5x5Window(canvas, 8, 4, side - 16, side - 16));
    }
    multiplyChannels(canvas, {level, level, level, 1.0f});
    for (int cy = 0; cy < side; ++cy) {
        for (int cx = 0; cx < side; ++cx) {
            const int fx = x - side / 2 + cx;
            const int fy = y - side / 2 + cy;
            if (fx < context.clipLeft || fx >= context.clipRight || fy < context.clipTop || fy >= context.clipBottom) {
                continue;
            }
            std::uint8_t* const at = context.pixels + (fy - context.clipTop) * context.rowBytes +
                                     (fx - context.clipLeft) * context.bytesPerPixel;
            const float* const value = canvas.row(cy) + cx * 4;
            for (int c = 0; c < 3; ++c) {
                if (context.bitDepth == 8) {
                    const int coverage = unitToByte(value[3]);
                    at[1 + c] = static_cast<std::uint8_t>(
                        screenBlend8(at[1 + c], unitToByte(value[2 - c]), at[0], coverage, 1.0f));
                } else if (context.bitDepth == 16) {
                    auto* const pixel = reinterpret_cast<std::uint16_t*>(at);
                    const int coverage = unitToU16(value[3]);
                    pixel[1 + c] = static_cast<std::uint16_t>(
                        screenBlend16(pixel[1 + c], unitToU16(value[2 - c]), pixel[0], coverage, 1.0f));
                } else {
                    auto* const pixel = reinterpret_cast<float*>(at);
                    pixel[1 + c] = screenBlendF(pixel[1 + c], value[2 - c], pixel[0], value[3], 1.0f);
                }
            }
        }
    }
}

TEST(ImageSprite, MatchesThePlainWholeCanvasPipeline)
{
    // Only the part of the canvas that lands in the frame and can change a
    // pixel is made; the rest is blended as zeros, which at 16 bits still
    // lifts black by one and in float rounds. Sprites here cross every edge
    // of the frame, turned and blurred, and one is a bright core in a halo
    // too faint to show at 8 and 16 bits.
    const SpriteImage varied(30, 12, [](int x, int y) { return (x * 37 + y * 11) % 256; });
    const SpriteImage core(48, 40, [](int x, int y) { return x >= 20 && x < 26 && y >= 18 && y < 22 ? 255 : 1; });
    struct Case {
        const SpriteImage* sprite;
        float rotation;
        float blur;
        int x, y;
        float level;
    };
    const Case cases[] = {
        {&varied, 0.0f, 0.0f, 150, 100, 1.25f},   {&varied, 33.0f, 1.2f, 120, 80, 1.25f},
        {&varied, -120.0f, 2.0f, 300, 20, 1.25f}, {&varied, 0.0f, 1.0f, 160, 190, 1.25f},
        {&varied, 71.0f, 1.0f, 2, 100, 1.25f},    {&varied, 0.0f, 0.0f, 318, 198, 1.25f},
        {&varied, 200.0f, 0.0f, 160, 3, 1.25f},   {&varied, 8.0f, 0.0f, 1, 3, 1.25f},
        {&varied, -9.0f, 1.0f, 318, 197, 1.25f},  {&core, 0.0f, 0.0f, 160, 100, 1.0f},
        {&core, 15.0f, 1.0f, 12, 190, 0.5f},      {&core, -40.0f, 0.0f, 200, 110, 0.5f},
    };
    for (const int depth : {8, 16, 32}) {
        for (const Case& c : cases) {
            TestFrame drawn(320, 200, depth);
            TestFrame expected(320, 200, depth);
            if (c.y >= 10 && c.y < 180) {
                for (TestFrame* frame : {&drawn, &expected}) {
                    frame->setClip(0, 10, 320, 180);
                }
            }
            ASSERT_TRUE(drawSprite(drawn.context(), 1.0f, 1.0f, c.rotation, c.x, c.y, kWhiteTint, c.blur, c.level, 0,
                                   c.sprite->image()));
            referenceSprite(expected.context(), c.sprite->image(), c.rotation, c.x, c.y, c.blur, c.level);
            EXPECT_TRUE(drawn.samePixels(expected))
                << depth << "-bit, " << c.rotation << " degrees, blur " << c.blur << " at " << c.x << ", " << c.y;
        }
    }
}

TEST(ImageSprite, TheFloatScreenIsScreenBlendFOverAnyPixels)
{
    // Float pixels below, at and above white, a negative one and a NaN: the
    // sprite's screen gives each colour channel what screenBlendF gives it,
    // bit for bit, over the canvas and over the zeros round it.
    const SpriteImage varied(30, 12, [](int x, int y) { return (x * 37 + y * 11) % 256; });
    const float below[] = {0.0f, 0.1f, 0.5f, 0.99999994f, 1.0f, 1.75f, -0.25f, std::numeric_limits<float>::quiet_NaN(),
                           3e-8f, 0.7f, 12.0f};
    TestFrame drawn(160, 100, 32);
    TestFrame expected(160, 100, 32);
    for (TestFrame* frame : {&drawn, &expected}) {
        QFRenderContext& context = frame->context();
        for (int y = 0; y < frame->height(); ++y) {
            auto* const row = reinterpret_cast<float*>(context.pixels + static_cast<std::ptrdiff_t>(y) * context.rowBytes);
            for (int x = 0; x < frame->width(); ++x) {
                for (int c = 1; c < 4; ++c) {
                    row[x * 4 + c] = below[static_cast<std::size_t>(x * 3 + y * 5 + c) % std::size(below)];
                }
            }
        }
    }
    for (const float rotation : {0.0f, 25.0f}) {
        ASSERT_TRUE(drawSprite(drawn.context(), 1.0f, 1.0f, rotation, 70, 40, kWhiteTint, 0.0f, 1.5f, 0,
                               varied.image()));
        referenceSprite(expected.context(), varied.image(), rotation, 70, 40, 0.0f, 1.5f);
        EXPECT_TRUE(drawn.samePixels(expected)) << rotation << " degrees";
    }
}

TEST(ImageSprite, ASpriteThatCannotChangeAPixelMakesNoSetup)
{
    // An opaque white sprite at level L screens L onto the frame: at 8 bits
    // a pixel changes once L × 255 rounds to 1 (L ≥ 0.5 / 255), at 16 bits
    // once L × 65535 reaches 1; in float any L above 0 changes it. Below
    // those the sprite needs no set-up at all, and still blends as zeros do.
    const SpriteImage white(40, 40);
    struct Case {
        int depth;
        float level;
        bool changes;
    };
    const Case cases[] = {
        {8, 0.0019f, false},  {8, 0.0020f, true},  {16, 1.5e-5f, false},
        {16, 1.6e-5f, true},  {32, 0.0f, false},   {32, 1e-6f, true},
    };
    for (const Case& c : cases) {
        QFSetupCache setups(std::size_t{1} << 24);
        QFPass pass;
        pass.setups = &setups;
        TestFrame drawn(320, 200, c.depth);
        TestFrame expected(320, 200, c.depth);
        pass.clipTop = drawn.context().clipTop;
        pass.clipBottom = drawn.context().clipBottom;
        drawn.context().pass = &pass;
        drawn.snapshot();
        ASSERT_TRUE(drawSprite(drawn.context(), 1.0f, 1.0f, 0.0f, 160, 100, kWhiteTint, 0.0f, c.level, 0, white.image()));
        drawn.context().pass = nullptr;
        referenceSprite(expected.context(), white.image(), 0.0f, 160, 100, 0.0f, c.level);
        EXPECT_TRUE(drawn.samePixels(expected)) << c.depth << "-bit at level " << c.level;
        EXPECT_EQ(setups.storedBytes() > 0, c.changes) << c.depth << "-bit at level " << c.level;
        // Black stays black where nothing can change it (the 16-bit zero
        // screen still lifts it by one there).
        EXPECT_EQ(drawn.colour(160, 100, 0) > (c.depth == 16 ? 1.0 : 0.0), c.changes)
            << c.depth << "-bit at level " << c.level;
    }
}

TEST(ImageSprite, APictureIsMadeOnlyWhereItLandsAndCanChangePixels)
{
    // An opaque picture drawn whole and half off the frame, and the same
    // with only a core opaque in a halo of alpha 1, which at level 0.5
    // (colour at most 128) cannot change an 8-bit pixel: the set-ups hold
    // about half, and not much more than the core's blocks, of the whole.
    const SpriteImage whole(96, 80);
    const SpriteImage core(96, 80, [](int x, int y) { return x >= 40 && x < 52 && y >= 36 && y < 44 ? 255 : 1; });
    const auto storedFor = [](const SpriteImage& sprite, int x) {
        QFSetupCache setups(std::size_t{1} << 24);
        QFPass pass;
        pass.setups = &setups;
        TestFrame frame(640, 400, 8);
        pass.clipTop = frame.context().clipTop;
        pass.clipBottom = frame.context().clipBottom;
        frame.context().pass = &pass;
        EXPECT_TRUE(drawSprite(frame.context(), 1.0f, 1.0f, 0.0f, x, 100, kWhiteTint, 0.0f, 0.5f, 0, sprite.image()));
        frame.context().pass = nullptr;
        return setups.storedBytes();
    };
    const std::size_t inside = storedFor(whole, 320);
    const std::size_t halfOff = storedFor(whole, 0);
    const std::size_t justTheCore = storedFor(core, 320);
    EXPECT_GT(inside, 0u);
    EXPECT_LT(halfOff, inside * 6 / 10);
    EXPECT_LT(justTheCore, inside / 4);
}

TEST(ImageSprite, DrawingIsDeterministic)
{
    const SpriteImage sprite = blob(33);
    TestFrame first(320, 200, 16);
    TestFrame second(320, 200, 16);
    for (TestFrame* frame : {&first, &second}) {
        ASSERT_TRUE(drawSprite(frame->context(), 1.3f, 0.8f, -47.0f, 170, 90, kWhiteTint, 2.0f, 1.0f, 0, sprite.image()));
    }
    EXPECT_TRUE(first.samePixels(second));
}

TEST(ImageSprite, APictureChangedInPlaceIsMadeAgainNotTakenFromTheSetups)
{
    // The set-ups know a sprite's picture by a digest of its pixels: a
    // single byte changed where the picture lies, in its first, a middle
    // and its last pixel, must give a new picture, as a renderer without
    // set-ups draws it.
    const SpriteImage sprite = blob(33);
    std::uint8_t* const pixels = sprite.image().imagePixels;
    QFSetupCache setups(std::size_t{1} << 24);
    const auto drawWithSetups = [&](TestFrame& frame) {
        QFPass pass;
        pass.setups = &setups;
        pass.clipTop = frame.context().clipTop;
        pass.clipBottom = frame.context().clipBottom;
        frame.context().pass = &pass;
        const bool drawn = drawSprite(frame.context(), 1.3f, 0.8f, -47.0f, 170, 90, kWhiteTint, 2.0f, 1.0f, 0,
                                      sprite.image());
        frame.context().pass = nullptr;
        return drawn;
    };
    TestFrame first(320, 200, 8);
    ASSERT_TRUE(drawWithSetups(first));
    for (const std::size_t byte : {std::size_t{0}, std::size_t{(16 * 33 + 16) * 4 + 3}, std::size_t{33 * 33 * 4 - 2}}) {
        pixels[byte] = static_cast<std::uint8_t>(pixels[byte] ^ 0x5A);
        TestFrame cached(320, 200, 8);
        TestFrame fresh(320, 200, 8);
        ASSERT_TRUE(drawWithSetups(cached));
        ASSERT_TRUE(drawSprite(fresh.context(), 1.3f, 0.8f, -47.0f, 170, 90, kWhiteTint, 2.0f, 1.0f, 0, sprite.image()));
        EXPECT_TRUE(cached.samePixels(fresh)) << "byte " << byte;
    }
}

TEST(ImageSprite, BadImageBlocksDrawNothing)
{
    const SpriteImage sprite = blob(20);
    std::vector<QFElementImage> blocks;
    for (int i = 0; i < 7; ++i) {
        blocks.push_back(sprite.block());
    }
    blocks[0].imageFormat = 0;
    blocks[1].imagePixels = nullptr;
    blocks[2].imageWidth = 0;
    blocks[3].imageHeight = 0;
    blocks[4].imageWidth = -20;
    blocks[5].imageRowBytes = 4 * 20 - 1; // rows shorter than the width
    blocks[6].imageWidth = blocks[6].imageHeight = 100000; // claims ten billion pixels
    blocks[6].imageRowBytes = 400000;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        TestFrame frame(320, 200, 8);
        frame.snapshot();
        EXPECT_TRUE(drawSprite(frame.context(), 1.0f, 1.0f, 0.0f, 160, 100, kWhiteTint, 0.0f, 1.0f, 0, blocks[i]));
        EXPECT_EQ(frame.changedBytes(), 0u) << "block " << i;
    }
}

TEST(ImageSprite, ASpriteOutsideTheClipRectangleDrawsNothing)
{
    const SpriteImage sprite = blob(20);
    TestFrame frame(320, 200, 8);
    frame.snapshot();
    EXPECT_TRUE(drawSprite(frame.context(), 1.0f, 1.0f, 0.0f, -60, 100, kWhiteTint, 0.0f, 1.0f, 0, sprite.image()));
    EXPECT_TRUE(drawSprite(frame.context(), 1.0f, 1.0f, 0.0f, std::numeric_limits<int>::max(), 100, kWhiteTint,
                           0.0f, 1.0f, 0, sprite.image()));
    EXPECT_EQ(frame.changedBytes(), 0u);
}

TEST(ImageSprite, BlendModesOverGreyFollowTheirFormulas)
{
    // An opaque white sprite (coverage 255, source 255) over grey 100.
    struct Case {
        int mode;
        double inside;
    };
    const Case cases[] = {
        {0, 255}, // screen: table[100 × 256 + 255]
        {1, 200}, // overlay: 100 / 127 × 255 = 200.8, truncated
        {2, 255}, // opaque: the source
        {3, 100}, // multiply: 255 / 255 × 100
        {4, 255}, // any other mode screens
    };
    const SpriteImage white(40, 40);
    for (const Case& c : cases) {
        TestFrame frame(320, 200, 8);
        fillColour8(frame, 100);
        ASSERT_TRUE(drawSprite(frame.context(), 1.0f, 1.0f, 0.0f, 160, 100, kWhiteTint, 0.0f, 1.0f, c.mode, white.image()));
        EXPECT_EQ(frame.colour(160, 100, 0), c.inside) << "mode " << c.mode;
        EXPECT_EQ(frame.colour(160, 100, 2), c.inside) << "mode " << c.mode;
        EXPECT_EQ(frame.colour(10, 10, 1), 100.0) << "mode " << c.mode;
    }
}

TEST(ImageSprite, TheEightBitScreenReadsTheContextsOwnTable)
{
    // A table of sevens shows that the screen read the context's table.
    std::vector<std::uint8_t> sevens(kScreenTableSize, 7);
    const SpriteImage white(40, 40);
    TestFrame frame(320, 200, 8);
    frame.context().globalTables = sevens.data();
    ASSERT_TRUE(drawSprite(frame.context(), 1.0f, 1.0f, 0.0f, 160, 100, kWhiteTint, 0.0f, 1.0f, 0, white.image()));
    EXPECT_EQ(frame.colour(160, 100, 0), 7.0);
}

TEST(ImageSprite, TintMultipliesColourAndLevelSaturatesAtWhite)
{
    const SpriteImage white(40, 40);
    TestFrame tinted(320, 200, 8);
    const std::uint8_t redOnly[3] = {255, 0, 0};
    ASSERT_TRUE(drawSprite(tinted.context(), 1.0f, 1.0f, 0.0f, 160, 100, redOnly, 0.0f, 1.0f, 0, white.image()));
    EXPECT_EQ(tinted.colour(160, 100, 0), 255.0);
    EXPECT_EQ(tinted.colour(160, 100, 1), 0.0);
    EXPECT_EQ(tinted.colour(160, 100, 2), 0.0);

    const std::uint8_t dim[3] = {20, 20, 20};
    for (const int depth : {8, 16}) {
        TestFrame bright(320, 200, depth);
        ASSERT_TRUE(drawSprite(bright.context(), 1.0f, 1.0f, 0.0f, 160, 100, dim, 0.0f, 20.0f, 0, white.image()));
        EXPECT_EQ(bright.colour(160, 100, 0), depth == 8 ? 255.0 : 65535.0);
    }
    TestFrame floating(320, 200, 32);
    ASSERT_TRUE(drawSprite(floating.context(), 1.0f, 1.0f, 0.0f, 160, 100, dim, 0.0f, 20.0f, 2, white.image()));
    EXPECT_NEAR(floating.colour(160, 100, 0), 20.0 / 255.0 * 20.0, 1e-5); // float is not limited
}

TEST(ImageSprite, BlurRunsFourPassesPerWholeStep)
{
    const SpriteImage sprite = blob(24);
    const auto draw = [&](float blur) {
        auto frame = std::make_unique<TestFrame>(320, 200, 32);
        EXPECT_TRUE(drawSprite(frame->context(), 1.0f, 1.0f, 0.0f, 160, 100, kWhiteTint, blur, 1.0f, 0, sprite.image()));
        return frame;
    };
    const auto none = draw(0.0f);
    EXPECT_TRUE(draw(0.5f)->samePixels(*none));
    EXPECT_FALSE(draw(1.0f)->samePixels(*none));
    EXPECT_TRUE(draw(2.7f)->samePixels(*draw(2.0f)));
    EXPECT_FALSE(draw(2.7f)->samePixels(*draw(1.0f)));
}

TEST(ImageSprite, ElementValuesFromFilesAreBoundedOrDrawNothing)
{
    const SpriteImage sprite = blob(24);
    const auto render = [&](auto change) {
        auto frame = std::make_unique<TestFrame>(320, 200, 8);
        QFElementRecord element = spriteElement(sprite.image());
        change(element);
        frame->snapshot();
        EXPECT_TRUE(renderImageSprite(element, frame->context()));
        return frame;
    };
    for (const float bad : {kNaN, kInfinity, -kInfinity}) {
        EXPECT_EQ(render([bad](QFElementRecord& e) { e.scale = bad; })->changedBytes(), 0u);
        EXPECT_EQ(render([bad](QFElementRecord& e) { e.angle = bad; })->changedBytes(), 0u);
        EXPECT_EQ(render([bad](QFElementRecord& e) { e.softness = bad; })->changedBytes(), 0u);
        EXPECT_EQ(render([bad](QFElementRecord& e) { e.brightness = bad; })->changedBytes(), 0u);
        EXPECT_EQ(render([bad](QFElementRecord& e) { e.position = bad; })->changedBytes(), 0u);
    }
    // Absurd finite values are bounded: the blur at its maximum, the scale
    // at 20, the angle reduced to whole turns.
    EXPECT_TRUE(render([](QFElementRecord& e) { e.softness = 1e9f; })
                    ->samePixels(*render([](QFElementRecord& e) { e.softness = kMaxSpriteBlur; })));
    EXPECT_TRUE(render([](QFElementRecord& e) { e.scale = 1e30f; })
                    ->samePixels(*render([](QFElementRecord& e) { e.scale = 20.0f; })));
    EXPECT_TRUE(render([](QFElementRecord& e) { e.angle = 3600030.0f; })
                    ->samePixels(*render([](QFElementRecord& e) { e.angle = 30.0f; })));
    EXPECT_GT(render([](QFElementRecord& e) { e.brightness = 1e30f; })->changedBytes(), 0u);
}

TEST(ImageSprite, AlignToSourceAddsNothingLevelWithTheCentre)
{
    const SpriteImage sprite(40, 16);
    const auto render = [&](std::uint8_t align, float lightY) {
        auto frame = std::make_unique<TestFrame>(320, 200, 8);
        frame->context().lightY = lightY;
        QFElementRecord element = spriteElement(sprite.image());
        element.check2 = align;
        EXPECT_TRUE(renderImageSprite(element, frame->context()));
        return frame;
    };
    const float level = 100.0f; // the flare centre's row
    EXPECT_TRUE(render(1, level)->samePixels(*render(0, level)));
    EXPECT_FALSE(render(1, 60.0f)->samePixels(*render(0, 60.0f)));
}

/// A 40 × 16 picture lit only in its right quarter: where that end lands
/// shows which way the sprite was turned.
SpriteImage rightEndMarker()
{
    return SpriteImage(40, 16, [](int x, int) { return x >= 30 ? 255 : 0; });
}

/// The light-weighted mean offset of the drawn pixels from (x, y), as a
/// unit vector (screen axes: y down).
std::array<double, 2> litDirection(const TestFrame& frame, double x, double y)
{
    double sumX = 0.0;
    double sumY = 0.0;
    for (int row = 0; row < frame.height(); ++row) {
        for (int column = 0; column < frame.width(); ++column) {
            const double light = frame.colour(column, row, 0) + frame.colour(column, row, 1) + frame.colour(column, row, 2);
            sumX += light * (column + 0.5 - x);
            sumY += light * (row + 0.5 - y);
        }
    }
    const double length = std::hypot(sumX, sumY);
    return {sumX / length, sumY / length};
}

TEST(ImageSprite, PositiveRotationTurnsCounterClockwiseOnScreen)
{
    const SpriteImage sprite = rightEndMarker();
    const struct {
        float angle;
        std::array<double, 2> direction;
    } cases[] = {
        {0.0f, {1.0, 0.0}}, {90.0f, {0.0, -1.0}}, {180.0f, {-1.0, 0.0}}, {-90.0f, {0.0, 1.0}}, {45.0f, {0.7071, -0.7071}},
    };
    for (const auto& c : cases) {
        TestFrame frame(320, 200, 8);
        QFRenderContext& context = frame.context();
        context.lightX = 160.0f;
        context.lightY = 60.0f;
        QFElementRecord element = spriteElement(sprite.image());
        element.angle = c.angle;
        ASSERT_TRUE(renderImageSprite(element, context));
        const auto direction = litDirection(frame, 160.0, 60.0);
        EXPECT_GT(direction[0] * c.direction[0] + direction[1] * c.direction[1], 0.99) << c.angle;
    }
}

TEST(ImageSprite, AlignToSourceTurnsThePicturesRightSideAwayFromTheFlareCentre)
{
    // The flare centre is at (160, 100); the sprite sits at the light.
    const SpriteImage sprite = rightEndMarker();
    const struct {
        float x;
        float y;
    } lights[] = {{160.0f, 40.0f}, {160.0f, 160.0f}, {60.0f, 110.0f}, {260.0f, 90.0f}, {230.0f, 40.0f}, {90.0f, 170.0f}};
    for (const auto& light : lights) {
        TestFrame frame(320, 200, 8);
        QFRenderContext& context = frame.context();
        context.lightX = light.x;
        context.lightY = light.y;
        QFElementRecord element = spriteElement(sprite.image());
        element.check2 = 1;
        ASSERT_TRUE(renderImageSprite(element, context));
        const double awayX = light.x - context.centreX;
        const double awayY = light.y - context.centreY;
        const double away = std::hypot(awayX, awayY);
        const auto direction = litDirection(frame, light.x, light.y);
        EXPECT_GT((direction[0] * awayX + direction[1] * awayY) / away, 0.99) << light.x << ", " << light.y;
    }
}

TEST(ImageSprite, AnElementWithoutAnImageSucceedsWithoutDrawing)
{
    TestFrame frame(320, 200, 8);
    QFElementRecord element;
    element.type = kQFImageSprite;
    element.brightness = 1.0f;
    element.scale = 1.0f;
    element.ext[0] = 1.0f;
    frame.snapshot();
    EXPECT_TRUE(renderImageSprite(element, frame.context()));
    EXPECT_EQ(frame.changedBytes(), 0u);
}

} // namespace
