// A blurred fill worked out once and screened band by band: its shape is
// the stack blur of the whole buffer (the blur at 8 and 16 bits works only
// near changes, and the result is kept as runs), screening puts exactly it
// over the composite box, and a coverage drawn later draws what filling the
// path draws.
#include "render/base/QFPass.h"
#include "render/pixels/QFBlend.h"
#include "render/pixels/QFStackBlur.h"
#include "render/raster/QFBlurredShape.h"
#include "render/raster/QFPath.h"
#include "render/raster/QFRasterizer.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using radial_test::TestFrame;
using Colour = std::array<std::uint8_t, 4>;

constexpr int kWidth = 96;
constexpr int kHeight = 64;

struct ShapeCase {
    const char* name;
    bool rounded;
    float x;
    float y;
    float rx;
    float ry;
    float blur;
};

// Shapes inside the frame and across its edges, a strip wider than it
// (rows alike over most of its height), a box whose sides run straight down
// (columns alike), and blurs from one pixel to wider than the frame is high.
constexpr ShapeCase kShapes[] = {
    {"ellipse inside", false, 40.3f, 30.7f, 17.5f, 11.2f, 3.5f},
    {"strip across", false, 30.0f, 35.2f, 900.0f, 14.6f, 6.0f},
    {"box across the bottom", true, 70.5f, 58.25f, 20.2f, 18.7f, 9.9f},
    {"small disc, wide blur", false, 12.0f, 9.0f, 5.0f, 5.0f, 40.0f},
    {"thin box, radius one", true, 48.0f, 20.0f, 30.0f, 0.8f, 2.0f},
};

void outline(const ShapeCase& shape, QFPath& path)
{
    if (shape.rounded) {
        const std::array<float, 4> box{shape.x - shape.rx, shape.y - shape.ry, shape.x + shape.rx, shape.y + shape.ry};
        path.setRoundedRect(box, std::min(std::max(1.0f, shape.ry / 4.0f), shape.rx), true, true, true, true);
    } else {
        path.setEllipse({shape.x, shape.y, 0.0}, shape.rx, shape.ry);
    }
}

template <typename T>
void blurWhole(std::vector<T>& buffer, int width, int height, int radius)
{
    if constexpr (sizeof(T) == 1) {
        stackBlur8(buffer.data(), width, height, radius);
    } else if constexpr (sizeof(T) == 2) {
        stackBlur16(buffer.data(), width, height, radius);
    } else {
        stackBlurFloat(buffer.data(), width, height, radius);
    }
}

/// The blurred shape as one buffer over its area: the path filled with the
/// linear mode into a black three-channel frame, copied into the area
/// (zero outside the frame) and blurred whole.
template <typename T>
std::vector<T> wholeBlur(const QFPath& path, const Colour& colour, const QFBlurGeometry& geometry, int depth)
{
    TestFrame drawn(kWidth, kHeight, depth, 3);
    QF_Rasterizer rasterizer(3);
    rasterizer.mode = QF_Rasterizer::kModeLinear;
    rasterizer.fillPath(drawn.context(), path, colour, 256, nullptr, 0.0);
    const QFRect& area = geometry.area;
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    std::vector<T> buffer(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, T{});
    for (int y = std::max(area.top, 0); y < std::min(area.bottom, kHeight); ++y) {
        for (int x = std::max(area.left, 0); x < std::min(area.right, kWidth); ++x) {
            for (int c = 0; c < 3; ++c) {
                buffer[(static_cast<std::size_t>(y - area.top) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(x - area.left)) *
                           3 +
                       static_cast<std::size_t>(c)] = static_cast<T>(drawn.colour(x, y, c));
            }
        }
    }
    blurWhole(buffer, width, height, geometry.radius);
    return buffer;
}

/// The shape's blurred coverage made for the frame's context.
std::shared_ptr<const QFBlurredShape> blurredShape(TestFrame& frame, const QFPath& path, const Colour& colour,
                                                   float blur)
{
    QF_Rasterizer rasterizer(3);
    rasterizer.blurRadius = blur;
    QFFillCoverage coverage;
    if (!rasterizer.coverPath(frame.context(), path, 0.0, coverage)) {
        return nullptr;
    }
    return rasterizer.blurCoverage(frame.context(), coverage, colour, 256);
}

template <typename T>
void expectTheWholeBlur(const ShapeCase& shape, int depth)
{
    SCOPED_TRACE(testing::Message() << shape.name << ", " << depth << " bits");
    const Colour colour{250, 131, 7, 255};
    TestFrame frame(kWidth, kHeight, depth);
    QFPath path;
    outline(shape, path);
    const auto made = blurredShape(frame, path, colour, shape.blur);
    ASSERT_NE(made, nullptr);
    const QFBlurGeometry& geometry = made->geometry();
    ASSERT_FALSE(geometry.area.isEmpty());
    const std::vector<T> expected = wholeBlur<T>(path, colour, geometry, depth);
    const int width = geometry.area.right - geometry.area.left;
    int lit = 0;
    for (int y = geometry.area.top; y < geometry.area.bottom; ++y) {
        for (int x = geometry.area.left; x < geometry.area.right; ++x) {
            T pixel[3];
            made->pixel(x, y, pixel);
            for (int c = 0; c < 3; ++c) {
                const T want = expected[(static_cast<std::size_t>(y - geometry.area.top) * static_cast<std::size_t>(width) +
                                         static_cast<std::size_t>(x - geometry.area.left)) *
                                            3 +
                                        static_cast<std::size_t>(c)];
                ASSERT_EQ(pixel[c], want) << x << "," << y << " channel " << c;
                lit += want != T{} ? 1 : 0;
            }
        }
    }
    EXPECT_GT(lit, 0);
}

TEST(QFBlurredShape, IsTheWholeBufferBlurredAtEveryDepth)
{
    for (const ShapeCase& shape : kShapes) {
        expectTheWholeBlur<std::uint8_t>(shape, 8);
        expectTheWholeBlur<std::uint16_t>(shape, 16);
        expectTheWholeBlur<float>(shape, 32);
    }
}

TEST(QFBlurredShape, KeepsTheSizeOfItsOutlineNotOfItsBox)
{
    // The strip's rows are alike but near its edges: it keeps a small part
    // of the bytes its buffer held.
    TestFrame frame(kWidth, kHeight, 8);
    QFPath path;
    outline(kShapes[1], path);
    const auto made = blurredShape(frame, path, Colour{255, 255, 255, 255}, kShapes[1].blur);
    ASSERT_NE(made, nullptr);
    const QFRect& area = made->geometry().area;
    const auto bufferBytes =
        static_cast<std::size_t>(area.right - area.left) * static_cast<std::size_t>(area.bottom - area.top) * 3;
    EXPECT_LT(made->byteSize(), bufferBytes / 2);
}

/// Screen-table screening, value by value.
template <typename T>
T screened(T output, T value, const std::uint8_t* table)
{
    if constexpr (sizeof(T) == 1) {
        return table[static_cast<std::size_t>(output) * 256u + value];
    } else if constexpr (sizeof(T) == 2) {
        return static_cast<T>(65535u - (((65535u - value) * (65535u - output)) >> 16));
    } else {
        return 1.0f - (1.0f - value) * (1.0f - output);
    }
}

/// Fills the frame's colour channels with a pattern, so that every screen's
/// rounding shows.
template <typename T>
void fillPattern(TestFrame& frame)
{
    QFRenderContext& context = frame.context();
    const int step = context.bytesPerPixel / static_cast<int>(sizeof(T));
    for (int y = context.clipTop; y < context.clipBottom; ++y) {
        auto* row = reinterpret_cast<T*>(context.pixels + static_cast<std::ptrdiff_t>(y - context.clipTop) * context.rowBytes);
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int level = (x * 5 + y * 3 + c * 70) % 256;
                T& channel = row[x * step + 1 + c];
                if constexpr (sizeof(T) == 1) {
                    channel = static_cast<T>(level);
                } else if constexpr (sizeof(T) == 2) {
                    channel = static_cast<T>(level * 257);
                } else {
                    channel = static_cast<float>(level) / 255.0f;
                }
            }
        }
    }
}

template <typename T>
void expectTheScreenOverTheCompositeBox(int depth, bool formulaTable)
{
    SCOPED_TRACE(testing::Message() << depth << " bits, " << (formulaTable ? "the formula's table" : "another table"));
    const ShapeCase& shape = kShapes[2];
    TestFrame frame(kWidth, kHeight, depth);
    QFPath path;
    outline(shape, path);
    const auto made = blurredShape(frame, path, Colour{255, 255, 255, 255}, shape.blur);
    ASSERT_NE(made, nullptr);
    // A table one entry off the formula's is screened entry by entry.
    std::array<std::uint8_t, kScreenTableSize> table{};
    buildScreenTable(table);
    if (!formulaTable) {
        table[100 * 256 + 255] = 7;
        frame.context().globalTables = table.data();
    }
    // One band of the frame, the shape made for the whole of it.
    frame.setClip(0, 0, kWidth, kHeight);
    fillPattern<T>(frame);
    constexpr int kTop = 21;
    constexpr int kBottom = 60;
    const auto at = [](int x, int y, int c) {
        return (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3 + static_cast<std::size_t>(c);
    };
    std::vector<double> before(kWidth * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                before[at(x, y, c)] = frame.colour(x, y, c);
            }
        }
    }
    frame.setClip(0, kTop, kWidth, kBottom);
    frame.snapshot();
    QFRenderContext band = frame.context();
    QFPass pass;
    pass.clipTop = 0;
    pass.clipBottom = kHeight;
    band.pass = &pass;
    made->screen(band);
    EXPECT_TRUE(frame.changesStayInClipColours());
    const QFRect& composite = made->geometry().composite;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            T value[3];
            made->pixel(x, y, value);
            const bool screenedHere = y >= kTop && y < kBottom && y >= composite.top && y < composite.bottom &&
                                      x >= composite.left && x < composite.right;
            for (int c = 0; c < 3; ++c) {
                const auto old = static_cast<T>(before[at(x, y, c)]);
                const T want = screenedHere ? screened<T>(old, value[c], table.data()) : old;
                ASSERT_EQ(static_cast<T>(frame.colour(x, y, c)), want) << x << "," << y << " channel " << c;
            }
        }
    }
}

TEST(QFBlurredShape, ScreensItselfOverTheCompositeBoxOfItsBand)
{
    expectTheScreenOverTheCompositeBox<std::uint8_t>(8, true);
    expectTheScreenOverTheCompositeBox<std::uint8_t>(8, false);
    expectTheScreenOverTheCompositeBox<std::uint16_t>(16, true);
    expectTheScreenOverTheCompositeBox<float>(32, true);
}

TEST(QFFillCoverage, DrawsWhatFillingThePathDraws)
{
    // Unblurred and blurred, into a band of the frame: the coverage worked
    // out for the whole pass gives the band the bytes fillPath gives it.
    for (const int depth : {8, 16, 32}) {
        for (const ShapeCase& shape : kShapes) {
            for (const float blur : {0.0f, shape.blur}) {
                SCOPED_TRACE(testing::Message() << shape.name << ", blur " << blur << ", " << depth << " bits");
                QFPath path;
                outline(shape, path);
                const Colour colour{90, 200, 255, 255};
                QFPass pass;
                pass.clipTop = 0;
                pass.clipBottom = kHeight;
                TestFrame filled(kWidth, kHeight, depth);
                TestFrame drawn(kWidth, kHeight, depth);
                for (TestFrame* frame : {&filled, &drawn}) {
                    frame->setClip(0, 17, kWidth, 45);
                    frame->context().pass = &pass;
                }
                QF_Rasterizer rasterizer(3);
                rasterizer.blurRadius = blur;
                rasterizer.fillPath(filled.context(), path, colour, 256, nullptr, 0.0);
                QFFillCoverage coverage;
                if (rasterizer.coverPath(drawn.context(), path, 0.0, coverage)) {
                    rasterizer.fillCoverage(drawn.context(), coverage, colour, 256);
                }
                EXPECT_TRUE(drawn.samePixels(filled));
            }
        }
    }
}

} // namespace
