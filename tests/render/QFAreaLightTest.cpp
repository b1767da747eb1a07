// Area lights: the map kernels against plain references, the sampling of
// points, and the render loop with its callback.

#include "flare/QFFlareRecord.h"
#include "render/QFAreaLight.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/QFAreaKernels.h"
#include "render/radial/QFProfileBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

/// A packed four-channel map: weight, red, green, blue.
template <typename T>
struct Map {
    // Fills every pixel with the same four channel values, so a map built from its size alone is
    // fully transparent black. The image is set in the body because it points into values:
    // resizing values, or copying a Map, would leave it pointing at the old storage.
    Map(int width, int height, T weight = T{}, T red = T{}, T green = T{}, T blue = T{})
        : values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    {
        for (std::size_t i = 0; i < values.size(); i += 4) {
            values[i] = weight;
            values[i + 1] = red;
            values[i + 2] = green;
            values[i + 3] = blue;
        }
        // AreaImage takes the height before the width. Rows carry no padding: a 7 × 5 map of bytes
        // has rows of 7 × 4 × 1 = 28 bytes, and one of floats 7 × 4 × 4 = 112.
        image = {values.data(), static_cast<std::uint32_t>(width * 4 * static_cast<int>(sizeof(T))), static_cast<std::int16_t>(height),
                 static_cast<std::int16_t>(width), static_cast<std::int16_t>(sizeof(T) == 4 ? 32 : sizeof(T) * 8)};
    }

    // Steps by image.width and not by rowBytes, which holds because the rows are packed. A test
    // that changes image.rowBytes leaves these addresses as they were.
    T* pixel(int x, int y) { return values.data() + (static_cast<std::ptrdiff_t>(y) * image.width + x) * 4; }
    // Both views share the map's own storage, so passing source() and pixels() of one map makes a
    // kernel work in place.
    QFAreaPixels<T> pixels() { return {values.data(), image.width, image.height, image.rowBytes}; }
    QFAreaPixels<const T> source() { return {values.data(), image.width, image.height, image.rowBytes}; }

    std::vector<T> values;
    AreaImage image{};
};

// Settings that leave a map as it is: the value initialisation keeps the filter, the levels and
// the preview off, the tint is white in slots 1 to 3, and a resolution of 1 avoids any resizing.
// Tests switch on just what they examine.
AreaLightSettings plainSettings()
{
    AreaLightSettings settings{};
    settings.tint[1] = settings.tint[2] = settings.tint[3] = 255;
    settings.brightness = 4.0f;
    settings.resolution = 1.0f;
    settings.whiteLevel = 1.0f;
    return settings;
}

// ---- Kernels ----------------------------------------------------------------------

TEST(AreaKernels, GaussianFillsTheInteriorAsThePlainSumDoes)
{
    // The bytes wrap modulo 256, so neighbouring pixels and channels differ, and a kernel that
    // mixed up channels or offsets would give other sums.
    Map<std::uint8_t> source(7, 5);
    for (std::size_t i = 0; i < source.values.size(); ++i) {
        source.values[i] = static_cast<std::uint8_t>(i * 61 + 7);
    }
    // Channel c starts as 99 - c, a mark by which the frame is later recognised as untouched.
    Map<std::uint8_t> target(7, 5, 99, 98, 97, 96);
    gaussian3x3Interior(source.source(), target.pixels());
    constexpr int kKernel[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            for (int c = 0; c < 4; ++c) {
                // The outermost pixels lack a full 3 × 3 neighbourhood. The same flag ends the
                // summing loop at once, which keeps the reference from reading outside the source.
                const bool frame = x == 0 || y == 0 || x == 6 || y == 4;
                int sum = 0;
                for (int j = -1; j <= 1 && !frame; ++j) {
                    for (int i = -1; i <= 1; ++i) {
                        sum += kKernel[j + 1][i + 1] * source.pixel(x + i, y + j)[c];
                    }
                }
                // The kernel's weights add up to 16, so adding 8 before the division rounds to
                // nearest: a sum of 24 gives 32 / 16 = 2, where plain division would give 1.
                const int expected = frame ? 99 - c : (sum + 8) / 16;
                ASSERT_EQ(target.pixel(x, y)[c], expected) << x << ", " << y << " channel " << c;
            }
        }
    }
}

// Integer and float maps follow different rules at the ends. Integers keep a full colour as it is
// and leave the weight alone, while floats are also clamped to 0 to 1, weight included.
TEST(AreaKernels, LevelsMapColoursBelowFullAndLeaveTheWeight)
{
    Map<std::uint8_t> map(4, 1);
    const std::uint8_t values[4][4] = {{17, 0, 100, 255}, {0, 254, 1, 128}, {255, 50, 60, 70}, {3, 255, 255, 0}};
    std::memcpy(map.values.data(), values, sizeof values);
    // Source and target are the same pixels, so this covers the in-place use too. With these
    // levels 100 becomes 51 + 60 = 111 and 254 becomes 51 + 152 = 203, yet 255 stays 255 and does
    // not drop to 204.
    levelsLookUp(map.source(), map.pixels(), 0.2f, 0.8f, std::uint8_t{255});
    // black 51, white 204: v → 51 + 153 v / 255; 255 stays.
    const auto level = [](int v) { return v == 255 ? 255 : 51 + 153 * v / 255; };
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(map.pixel(x, 0)[0], values[x][0]);
        for (int c = 1; c < 4; ++c) {
            EXPECT_EQ(map.pixel(x, 0)[c], level(values[x][c])) << x << " channel " << c;
        }
    }

    Map<float> floats(3, 1);
    const float inputs[3][4] = {{2.0f, 0.5f, -0.5f, 1.0f}, {0.5f, 0.0f, 0.999f, 7.0f}, {-1.0f, 0.25f, 0.75f, 0.1f}};
    std::memcpy(floats.values.data(), inputs, sizeof inputs);
    levelsLookUp(floats.source(), floats.pixels(), 0.2f, 0.8f, 1.0f);
    // The clamp comes after the mapping: -0.5 gives 0.2 - 0.3 = -0.1 and so 0, where clamping
    // first would have given 0.2. Colours of 1 and above end at 1, and the weights 2 and -1 end at
    // 1 and 0 without being mapped.
    const float expected[3][4] = {{1.0f, 0.5f, 0.0f, 1.0f}, {0.5f, 0.2f, 0.2f + 0.6f * 0.999f, 1.0f},
                                  {0.0f, 0.35f, 0.65f, 0.26f}};
    for (int x = 0; x < 3; ++x) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(floats.pixel(x, 0)[c], expected[x][c], 1e-6) << x << " channel " << c;
        }
    }
}

TEST(AreaKernels, SuperSamplingAveragesTheSourceArea)
{
    Map<std::uint16_t> source(6, 4);
    for (std::size_t i = 0; i < source.values.size(); ++i) {
        source.values[i] = static_cast<std::uint16_t>(i * 97 % 4000 * 4); // multiples of 4: exact means
    }
    // Half the size on both sides, so each target pixel covers exactly four source pixels with
    // equal shares and no partial coverage enters the mean.
    Map<std::uint16_t> target(3, 2);
    ASSERT_TRUE(resizeAreaPixels(source.source(), target.pixels(), 3, 2, QFAreaResize::superSample));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            for (int c = 0; c < 4; ++c) {
                // Target pixel (2, 1), for example, takes columns 4-5 and rows 2-3. Four multiples
                // of 4 have a sum divisible by 4, so the comparison can be exact whatever way the
                // resize rounds.
                const int sum = source.pixel(2 * x, 2 * y)[c] + source.pixel(2 * x + 1, 2 * y)[c] +
                                source.pixel(2 * x, 2 * y + 1)[c] + source.pixel(2 * x + 1, 2 * y + 1)[c];
                EXPECT_EQ(target.pixel(x, y)[c], sum / 4) << x << ", " << y;
            }
        }
    }
}

// ---- Sampling ---------------------------------------------------------------------

TEST(AreaLightSampling, AThreeByThreeOpaqueMapGivesTwoPointsAtEveryDepth)
{
    // The top-left block has four pixels, the last row's block the top pair;
    // the third column yields none. Centres are pixel centres.
    Map<std::uint8_t> eight(3, 3, 255, 255, 0, 255);
    // Full scale at 16 bits is 0x8000 and not 0xFFFF: the weight and colours below must come out
    // as 1.0, just as 255 and 1.0f do at the other depths.
    Map<std::uint16_t> sixteen(3, 3, 0x8000, 0x8000, 0, 0x8000);
    Map<float> floats(3, 3, 1.0f, 1.0f, 0.0f, 1.0f);
    const AreaLightSettings settings = plainSettings();
    std::vector<AreaLightPoint> points[3];
    ASSERT_EQ(sampleAreaLight8(&eight.image, points[0], settings, nullptr), 0);
    ASSERT_EQ(sampleAreaLight16(&sixteen.image, points[1], settings, nullptr), 0);
    ASSERT_EQ(sampleAreaLightFloat(&floats.image, points[2], settings, nullptr), 0);
    for (const auto& list : points) {
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].pixelCount, 4);
        // Columns 0 and 1 average to 0.5, the pixel centre adds 0.5, and the map is 3 wide: 1 / 3.
        // The same holds for the rows.
        EXPECT_FLOAT_EQ(list[0].x, 1.0f / 3.0f);
        EXPECT_FLOAT_EQ(list[0].y, 1.0f / 3.0f);
        EXPECT_EQ(list[1].pixelCount, 2);
        EXPECT_FLOAT_EQ(list[1].x, 1.0f / 3.0f);
        // The lone last row is row 2, so its centre is 2.5 and nothing is averaged vertically.
        EXPECT_FLOAT_EQ(list[1].y, 2.5f / 3.0f);
        for (const AreaLightPoint& point : list) {
            EXPECT_FLOAT_EQ(point.weight, 1.0f);
            EXPECT_FLOAT_EQ(point.red, 1.0f);
            EXPECT_FLOAT_EQ(point.green, 0.0f);
            EXPECT_FLOAT_EQ(point.blue, 1.0f);
        }
    }
}

// Of the sixteen 2 × 2 blocks, the fourteen without any weight must yield no point at all. The two
// others come in row order, so the lit pixel at the top is the first point.
TEST(AreaLightSampling, OnlyWeightedPixelsMakeAPointAtTheirCentre)
{
    Map<std::uint8_t> map(8, 8);
    std::uint8_t* const lit = map.pixel(1, 0);
    lit[0] = lit[1] = lit[2] = lit[3] = 255;
    // This pixel lies in the block of columns 6-7 and rows 4-5, whose other three pixels are
    // transparent. They must neither pull the centre nor thin the averages.
    std::uint8_t* const half = map.pixel(6, 5);
    half[0] = 51;
    half[2] = 102;
    std::vector<AreaLightPoint> points;
    ASSERT_EQ(sampleAreaLight8(&map.image, points, plainSettings(), nullptr), 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_FLOAT_EQ(points[0].x, 1.5f / 8.0f);
    EXPECT_FLOAT_EQ(points[0].y, 0.5f / 8.0f);
    EXPECT_EQ(points[0].pixelCount, 1);
    EXPECT_FLOAT_EQ(points[1].x, 6.5f / 8.0f);
    EXPECT_FLOAT_EQ(points[1].y, 5.5f / 8.0f);
    // The mean runs over the one weighted pixel: 51 / 255 = 0.2. Dividing by all four pixels of
    // the block would give 0.05. The weightSum below stays in raw channel units.
    EXPECT_FLOAT_EQ(points[1].weight, 0.2f);
    EXPECT_FLOAT_EQ(points[1].green, 0.4f);
    EXPECT_FLOAT_EQ(points[1].weightSum, 51.0f);
}

TEST(AreaLightSampling, TheFilterFramesTheMapInOpaqueBlack)
{
    // A transparent map filtered: only the black frame carries weight.
    Map<std::uint16_t> map(4, 4);
    // On a 4 × 4 map each block holds one corner of the frame, that is three frame pixels and one
    // interior pixel.
    AreaLightSettings settings = plainSettings();
    settings.filterOn = 1;
    std::vector<AreaLightPoint> points;
    ASSERT_EQ(sampleAreaLight16(&map.image, points, settings, nullptr), 0);
    ASSERT_EQ(points.size(), 4u);
    // A count of 3 shows that the interior was filtered from the transparent source. Had the
    // opaque frame been drawn before the filter read it, the interior pixel would have gained
    // weight and made it 4.
    EXPECT_EQ(points[0].pixelCount, 3);
    EXPECT_FLOAT_EQ(points[0].weight, 1.0f);
    EXPECT_FLOAT_EQ(points[0].red, 0.0f);
}

// A null map and a row too short for its pixels give the same result as a wrong depth, and the
// point list stays empty throughout.
TEST(AreaLightSampling, AMapOfAnotherDepthIsRefused)
{
    Map<std::uint8_t> map(4, 4, 255);
    std::vector<AreaLightPoint> points;
    EXPECT_EQ(sampleAreaLight16(&map.image, points, plainSettings(), nullptr), kAreaBadDepth);
    EXPECT_EQ(sampleAreaLight8(nullptr, points, plainSettings(), nullptr), kAreaBadDepth);
    map.image.rowBytes = 15; // shorter than four pixels
    EXPECT_EQ(sampleAreaLight8(&map.image, points, plainSettings(), nullptr), kAreaBadDepth);
    EXPECT_TRUE(points.empty());
}

TEST(AreaLightSampling, RowsOrPixelsOffTheirChannelsAreRefused)
{
    // Channels are read in place: a row or a first pixel that does not
    // start on a whole channel would be read misaligned. Each map is a
    // 4 × 4 view into a buffer five pixels wide, so every read stays inside.
    Map<std::uint16_t> deep(5, 4, 0x8000, 0x8000, 0x8000, 0x8000);
    // One row takes 80 bytes here and 40 in the 16-bit map, while a four-pixel view needs 64 and
    // 32. That leaves room for the shifted starts and the odd row lengths below.
    Map<float> floats(5, 4, 1.0f, 1.0f, 1.0f, 1.0f);
    struct Case {
        const char* name;
        AreaImage image;
    };
    // Byte pointers allow starts that are not a whole number of channels, which pointers to the
    // channel type could not express.
    auto* const deepBytes = reinterpret_cast<std::uint8_t*>(deep.values.data());
    auto* const floatBytes = reinterpret_cast<std::uint8_t*>(floats.values.data());
    // Each case breaks one rule alone. The rows of 39 and 78 bytes are long enough for four pixels
    // but not a multiple of 2 and 4, and the shifted starts keep aligned rows. A length check by
    // itself would therefore accept all four.
    for (const Case& c : {Case{"16-bit, odd rows", {deepBytes, 39, 4, 4, 16}},
                          Case{"16-bit, odd start", {deepBytes + 1, 32, 4, 4, 16}},
                          Case{"float, rows of half channels", {floatBytes, 78, 4, 4, 32}},
                          Case{"float, start inside a channel", {floatBytes + 2, 64, 4, 4, 32}}}) {
        std::vector<AreaLightPoint> points;
        const std::int16_t result = c.image.bitDepth == 16 ? sampleAreaLight16(&c.image, points, plainSettings(), nullptr)
                                                           : sampleAreaLightFloat(&c.image, points, plainSettings(), nullptr);
        EXPECT_EQ(result, kAreaBadDepth) << c.name;
        EXPECT_TRUE(points.empty()) << c.name;
        // As a preview target too.
        AreaImage whole = c.image.bitDepth == 16 ? deep.image : floats.image;
        // The source is now the sound map, so the refusal has to come from the preview image.
        AreaImage preview = c.image;
        EXPECT_EQ(c.image.bitDepth == 16 ? sampleAreaLight16(&whole, points, plainSettings(), &preview)
                                         : sampleAreaLightFloat(&whole, points, plainSettings(), &preview),
                  kAreaBadDepth)
            << c.name;
        // And as the source or the output of a render.
        QFFlareRecord flare;
        QFRenderContext context{};
        // Makes the test fail if it is ever called: a refusal must come before the first point,
        // not after some have been drawn.
        const AreaFlareCallback never = [](QFFlareRecord&, QFRenderContext&, std::int32_t, std::int32_t, bool, bool,
                                           void*) -> std::int16_t {
            ADD_FAILURE() << "a point was rendered";
            return 0;
        };
        AreaImage output = whole;
        // The renderer reports these images as a bad argument, whereas the samplers above call the
        // same images a bad depth. Source and output are damaged in turn, with the other one
        // sound, so that each check is exercised alone.
        EXPECT_EQ(renderAreaFlare(&c.image, &output, &flare, &context, plainSettings(), never, nullptr),
                  kAreaBadArgument)
            << c.name;
        output = c.image;
        EXPECT_EQ(renderAreaFlare(&whole, &output, &flare, &context, plainSettings(), never, nullptr), kAreaBadArgument)
            << c.name;
    }
}

// ---- Rendering --------------------------------------------------------------------

/// A render context on an output image of 8-bit pixels, with a profile
/// block, and a record of the callback's calls.
class AreaRender : public ::testing::Test {
protected:
    // The context's state is copied at the moment of the call, because the renderer puts its own
    // values back before it returns and they could not be read afterwards.
    struct Call {
        std::int32_t count;
        std::int32_t index;
        bool first;
        bool last;
        std::int16_t width;
        std::int16_t height;
        float lightX;
        float lightY;
        std::int32_t profileLength;
    };

    // The context keeps a raw pointer into output_, so output_ must outlive it and its values must
    // not be resized.
    AreaRender() : output_(100, 75)
    {
        initRenderContext(context_);
        setRenderContextBuffer(context_, output_.values.data(), 100, 75, 8);
        // EXPECT and not ASSERT, since a fatal GoogleTest assertion cannot be used in a
        // constructor.
        EXPECT_TRUE(profiles_.attach(context_, 100, 1.0f));
    }

    // Static, to fit a plain function pointer; the fixture arrives through the untyped argument,
    // so whoever passes this callback must pass the AreaRender object with it.
    static std::int16_t record(QFFlareRecord&, QFRenderContext& context, std::int32_t count, std::int32_t index,
                               bool first, bool last, void* argument)
    {
        auto* const self = static_cast<AreaRender*>(argument);
        self->calls_.push_back({count, index, first, last, context.width, context.height, context.lightX,
                                context.lightY, context.profileLength});
        // Paint the whole target so the final resize has something to carry.
        for (int y = 0; y < context.height; ++y) {
            // Marks the second byte of every four, which is red for 8-bit pixels. On a float
            // output the rows are longer than 4 × width bytes, so the writes still stay inside
            // them, but the colours then mean nothing and that test does not read them.
            for (int x = 0; x < context.width; ++x) {
                context.pixels[y * context.rowBytes + x * 4 + 1] = 200;
            }
        }
        // Any non-zero result ends the render, and 517 is easy to recognise when it comes back.
        // Indices start at 0, so the default stopAt_ of -1 matches none.
        return static_cast<std::int16_t>(index == self->stopAt_ ? 517 : 0);
    }

    std::int16_t render(Map<std::uint8_t>& map, const AreaLightSettings& settings)
    {
        return renderAreaFlare(&map.image, &output_.image, &flare_, &context_, settings, record, this);
    }

    Map<std::uint8_t> output_;
    QFFlareRecord flare_;
    QFRenderContext context_{};
    QFProfileBlock profiles_;
    std::vector<Call> calls_;
    std::int32_t stopAt_ = -1;
};

// A 3 × 3 map gives two points, the fewest with which the first and last flags can be told apart.
// The light lies at the point's share of the output: 75 × 2.5 / 3 = 62.5 for the second one's y.
TEST_F(AreaRender, EveryPointIsRenderedAtItsPlaceWithFirstAndLastFlags)
{
    Map<std::uint8_t> map(3, 3, 255, 255, 255, 255);
    ASSERT_EQ(render(map, plainSettings()), 0);
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_TRUE(calls_[0].first);
    EXPECT_FALSE(calls_[0].last);
    EXPECT_TRUE(calls_[1].last);
    EXPECT_EQ(calls_[1].count, 2);
    EXPECT_FLOAT_EQ(calls_[0].lightX, 100.0f / 3.0f);
    EXPECT_FLOAT_EQ(calls_[1].lightY, 75.0f * 2.5f / 3.0f);
}

TEST_F(AreaRender, AReducedResolutionRendersSmallAndRestoresTheWholeContext)
{
    // A copy of the pointers and numbers, not of the pixels, taken before the render redirects the
    // context to a smaller buffer.
    const QFRenderContext before = context_;
    Map<std::uint8_t> map(4, 4, 255, 255, 255, 255);
    AreaLightSettings settings = plainSettings();
    settings.resolution = 0.5f;
    ASSERT_EQ(render(map, settings), 0);
    ASSERT_FALSE(calls_.empty());
    EXPECT_EQ(calls_[0].width, 50);
    // 75 × 0.5 = 37.5 rounds up, so that the reduced buffer covers the whole output.
    EXPECT_EQ(calls_[0].height, 38);
    EXPECT_EQ(context_.pixels, before.pixels);
    EXPECT_EQ(context_.rowBytes, before.rowBytes);
    EXPECT_EQ(context_.width, 100);
    EXPECT_EQ(context_.height, 75);
    EXPECT_EQ(context_.bytesPerPixel, 4);
    EXPECT_EQ(context_.bitDepth, 8);
    EXPECT_EQ(context_.clipBottom, 75);
    EXPECT_EQ(context_.clipRight, 100);
    // The profile pointers and their length belong to the caller's block, so they have to come
    // back along with the buffer and the clip.
    EXPECT_EQ(context_.profile8[1], before.profile8[1]);
    EXPECT_EQ(context_.profileF[3], before.profileF[3]);
    EXPECT_EQ(context_.profileLength, before.profileLength);
    EXPECT_EQ(context_.scale, before.scale);
    // The painted reduced buffer, enlarged by 2, fills the output.
    EXPECT_NEAR(output_.pixel(0, 0)[1], 200, 1);
    // The far corner is the critical one: 38 rows enlarged by 2 make 76 for an output of 75, and
    // the last row and column must still be filled. A difference of 1 is allowed for the
    // resampling.
    EXPECT_NEAR(output_.pixel(99, 74)[1], 200, 1);
    EXPECT_NEAR(output_.pixel(50, 40)[1], 200, 1);
}

TEST_F(AreaRender, RunningOutOfMemoryInARenderStillRestoresTheContext)
{
    const QFRenderContext before = context_;
    Map<std::uint8_t> map(4, 4, 255, 255, 255, 255);
    AreaLightSettings settings = plainSettings();
    // Below full resolution the context points at a temporary buffer while the callback runs,
    // which is what makes the clean-up matter here.
    settings.resolution = 0.5f;
    const auto failing = [](QFFlareRecord&, QFRenderContext&, std::int32_t, std::int32_t, bool, bool,
                            void*) -> std::int16_t { throw std::bad_alloc(); };
    // The exception thrown by the callback must not leave the renderer; it arrives as a result
    // code.
    ASSERT_EQ(renderAreaFlare(&map.image, &output_.image, &flare_, &context_, settings, failing, nullptr),
              kAreaOutOfMemory);
    // The reduced buffer is gone: the context must not point at it.
    EXPECT_EQ(context_.pixels, before.pixels);
    EXPECT_EQ(context_.rowBytes, before.rowBytes);
    EXPECT_EQ(context_.width, 100);
    EXPECT_EQ(context_.height, 75);
    EXPECT_EQ(context_.clipBottom, 75);
    EXPECT_EQ(context_.clipRight, 100);
    EXPECT_EQ(context_.profile8[1], before.profile8[1]);
    EXPECT_EQ(context_.profileLength, before.profileLength);
    EXPECT_EQ(context_.scale, before.scale);
}

TEST_F(AreaRender, TheProfileIsNeverReDividedBeyondItsBlock)
{
    // Float weights of 50 would ask for fifty times the caller's profile.
    Map<float> map(2, 2, 50.0f, 1.0f, 1.0f, 1.0f);
    Map<float> output(100, 75);
    // Source and output must share a depth, so the fixture's context is moved to a float buffer.
    // The profile block attached by the constructor stays in use.
    setRenderContextBuffer(context_, output.values.data(), 100, 75, 32);
    // Read before the render, as the length the caller's block is known to hold.
    const std::int32_t capacity = context_.profileLength;
    ASSERT_EQ(renderAreaFlare(&map.image, &output.image, &flare_, &context_, plainSettings(), record, this), 0);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_LE(calls_[0].profileLength, capacity);
    EXPECT_EQ(context_.profileLength, capacity);
}

// The preview goes to the output at the map's own size from the top left corner, not stretched
// over the 100 × 75 pixels.
TEST_F(AreaRender, PreviewCopiesTheLevelledMapAndRendersNothing)
{
    Map<std::uint8_t> map(3, 2, 255, 0, 100, 255);
    AreaLightSettings settings = plainSettings();
    settings.preview = 1;
    // The level values take effect only together with this switch, which plainSettings leaves off.
    settings.levelsOn = 1;
    settings.blackLevel = 0.2f;
    settings.whiteLevel = 0.8f;
    ASSERT_EQ(render(map, settings), 0);
    EXPECT_TRUE(calls_.empty());
    // The last pixel of the 3 × 2 map, so a wrong row length or a copy cut short would show here.
    const std::uint8_t* const pixel = output_.pixel(2, 1);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 51);       // 0.2 × 255
    EXPECT_EQ(pixel[2], 51 + 60);  // 51 + 153 × 100 / 255
    EXPECT_EQ(pixel[3], 255);
    EXPECT_EQ(output_.pixel(3, 1)[2], 0); // outside the map
}

TEST_F(AreaRender, ACallbackResultStopsTheLoopAndIsReturned)
{
    Map<std::uint8_t> map(4, 4, 255, 255, 255, 255);
    // A 4 × 4 map has four points with indices 0 to 3. Stopping at index 2 means three calls, and
    // the fourth point is skipped.
    stopAt_ = 2;
    const float scale = context_.scale;
    EXPECT_EQ(render(map, plainSettings()), 517);
    EXPECT_EQ(calls_.size(), 3u);
    // The early exit has to put the scale back as a complete render does.
    EXPECT_EQ(context_.scale, scale);
}

TEST_F(AreaRender, MissingArgumentsAndOtherDepths)
{
    Map<std::uint8_t> map(4, 4, 255, 255, 255, 255);
    const AreaLightSettings settings = plainSettings();
    // One argument is null at a time, so each check must catch its own case.
    EXPECT_EQ(renderAreaFlare(nullptr, &output_.image, &flare_, &context_, settings, record, this), kAreaBadArgument);
    EXPECT_EQ(renderAreaFlare(&map.image, nullptr, &flare_, &context_, settings, record, this), kAreaBadArgument);
    EXPECT_EQ(renderAreaFlare(&map.image, &output_.image, nullptr, &context_, settings, record, this), kAreaBadArgument);
    EXPECT_EQ(renderAreaFlare(&map.image, &output_.image, &flare_, nullptr, settings, record, this), kAreaBadArgument);
    EXPECT_EQ(renderAreaFlare(&map.image, &output_.image, &flare_, &context_, settings, nullptr, this), kAreaBadArgument);
    // A resolution must lie above 0 and at most at 1. NaN is listed because every ordered
    // comparison with it is false: a test for values out of range would let it through, while a
    // test for values within range refuses it.
    for (const float resolution : {0.0f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()}) {
        AreaLightSettings bad = settings;
        bad.resolution = resolution;
        EXPECT_EQ(render(map, bad), kAreaBadArgument) << resolution;
    }
    Map<std::uint16_t> otherDepth(4, 4);
    EXPECT_EQ(renderAreaFlare(&otherDepth.image, &output_.image, &flare_, &context_, settings, record, this),
              kAreaBadArgument);
    // Changed last, because the checks above need a sound map. A source depth of 24 is not
    // reported as an error: the result is 0 and nothing is drawn.
    map.image.bitDepth = 24;
    EXPECT_EQ(render(map, settings), 0);
    // The list gathers calls over the whole test, so this also covers the refusals above.
    EXPECT_TRUE(calls_.empty());
}

TEST(AreaLightContext, PointsAndTintSetTheLight)
{
    QFRenderContext context{};
    initRenderContext(context);
    // The size alone is enough to place a light, so no pixel buffer is attached.
    context.width = 200;
    context.height = 100;
    context.brightness = 5.0f;
    context.scale = 2.0f;
    // The initialiser runs red, green, blue, weight, x, y, weight sum and pixel count. With x 0.5
    // and y 0.25 the light lands at 200 × 0.5 = 100 and 100 × 0.25 = 25.
    applyAreaLightPoint(context, {0.0f, 0.0f, 0.0f, 0.25f, 0.5f, 0.25f, 1.0f, 1}, 1);
    EXPECT_EQ(context.baseR, 1.0f); // black counts as white
    EXPECT_EQ(context.brightness, 1.0f);
    // The earlier scale of 2 is replaced, not multiplied: the weight 0.25 gives its square root,
    // 0.5, and below 0.01 gives 0.1.
    EXPECT_EQ(context.scale, 0.5f);
    EXPECT_EQ(context.lightX, 100.0f);
    EXPECT_EQ(context.lightY, 25.0f);
    applyAreaLightPoint(context, {0.5f, 0.25f, 0.0f, 0.01f, 0.0f, 0.0f, 1.0f, 1}, 3);
    EXPECT_EQ(context.scale, 0.1f);
    // With 3 as the last argument the brightness takes the weight, where 1 set it to 1.0.
    EXPECT_EQ(context.brightness, 0.01f);
    // Colours are divided by their largest channel: 0.25 / 0.5 = 0.5.
    EXPECT_EQ(context.baseG, 0.5f);

    AreaLightSettings settings{};
    settings.applyTint(context, 2.0f); // a tint of 0, 0, 0 turns the light white
    EXPECT_EQ(context.baseG, 1.0f);
    // Builds on the call before: 0.01 × 2 = 0.02. The order of these steps therefore matters.
    EXPECT_EQ(context.brightness, 0.02f);
    // The base colour times the brightness, 1 × 0.02.
    EXPECT_EQ(context.colorB, 0.02f);
    settings.tint[1] = 255;
    settings.tint[2] = 51;
    settings.applyTint(context, 1.0f);
    // 51 / 255 = 0.2. Blue was not set and stays 0, since one non-zero channel is enough to keep
    // the tint from counting as white.
    EXPECT_FLOAT_EQ(context.baseG, 0.2f);
    EXPECT_EQ(context.baseB, 0.0f);
}

} // namespace
