// The 8-bit smooth fill of colour polygons whose vertices repeat a level in
// two channels: each channel still dithers as a grey fill of its own levels,
// so a fill is only ever dithered once for all channels when all three of
// them agree.

#include "render/base/QFRenderContext.h"
#include "render/raster/QFDitheredFill.h"
#include "render/raster/QFPolygon.h"

#include "render/RadialTestFrame.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

using radial_test::TestFrame;

using Levels = std::array<float, 3>; ///< one channel's level at each corner

/// A triangle across most of a 48 × 32 frame whose corner k has the colour
/// (red[k], green[k], blue[k]).
QFPolygon triangle(const Levels& red, const Levels& green, const Levels& blue)
{
    constexpr std::array<std::array<float, 2>, 3> kCorners{{{-4.0f, 1.0f}, {50.0f, 6.0f}, {12.0f, 31.0f}}};
    QFPolygon polygon{};
    polygon.count = 3;
    for (std::size_t k = 0; k < 3; ++k) {
        QFPolygonVertex& vertex = polygon.vertices[k];
        vertex.x = kCorners[k][0];
        vertex.y = kCorners[k][1];
        vertex.rgbaF[0] = red[k];
        vertex.rgbaF[1] = green[k];
        vertex.rgbaF[2] = blue[k];
        polygon.edgeFrom[k] = static_cast<std::int16_t>(k);
        polygon.edgeTo[k] = static_cast<std::int16_t>((k + 1) % 3);
    }
    preparePolygon(polygon);
    return polygon;
}

std::unique_ptr<TestFrame> filled(QFPolygon polygon)
{
    auto frame = std::make_unique<TestFrame>(48, 32, 8);
    QFSmoothFillRows rows(frame->context());
    EXPECT_TRUE(rows);
    EXPECT_TRUE(fillPolygonSmoothF(polygon, frame->context(), &rows));
    return frame;
}

TEST(QFSmoothFillChannels, TwoChannelsAtOneLevelAndTheThirdApartEachDitherAsTheirOwnGrey)
{
    const Levels shared{0.1f, 0.55f, 0.9f};
    const Levels apart{0.8f, 0.3f, 0.05f};
    const auto sharedGrey = filled(triangle(shared, shared, shared));
    const auto apartGrey = filled(triangle(apart, apart, apart));
    struct Case {
        const char* name;
        int apartChannel;
    };
    for (const Case& c : {Case{"red and green alike", 2}, Case{"green and blue alike", 0},
                          Case{"red and blue alike", 1}}) {
        SCOPED_TRACE(c.name);
        const auto colour = filled(triangle(c.apartChannel == 0 ? apart : shared, c.apartChannel == 1 ? apart : shared,
                                            c.apartChannel == 2 ? apart : shared));
        int lit = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 48; ++x) {
                for (int channel = 0; channel < 3; ++channel) {
                    const TestFrame& grey = channel == c.apartChannel ? *apartGrey : *sharedGrey;
                    ASSERT_EQ(colour->colour(x, y, channel), grey.colour(x, y, 0))
                        << "pixel " << x << ", " << y << " channel " << channel;
                    lit += colour->colour(x, y, channel) != 0.0 ? 1 : 0;
                }
            }
        }
        EXPECT_GT(lit, 300);
    }
}

} // namespace
