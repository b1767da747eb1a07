// The stand-in's host copy: large copies go in bands of rows on several
// threads, and must land exactly where one row-by-row copy puts them.

#include "tools/host/Frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using standin::Depth;
using standin::Frame;

/// Byte i of row y: differs from its neighbours in the row and in the rows
/// above and below, so that a row or column out of place shows.
std::uint8_t patternByte(std::int32_t y, std::int32_t i, std::uint8_t salt)
{
    return static_cast<std::uint8_t>(y * 31 + i * 7 + salt);
}

void fillPattern(Frame& frame, std::uint8_t salt)
{
    for (std::int32_t y = 0; y < frame.height(); ++y) {
        for (std::int32_t i = 0; i < frame.world().rowBytes; ++i) {
            frame.row(y)[i] = patternByte(y, i, salt);
        }
    }
}

TEST(HostCopy, ABandedCopyPutsEveryRowWhereOneCopyWouldAndTouchesNothingElse)
{
    // Rows of 4 KB to 24 KB: every copy below spans many bands, and its
    // last band is a short one.
    struct Case {
        Depth depth;
        std::int32_t width;
        std::int32_t height;
        hostapi::Rect source;
        hostapi::Rect dest;
    };
    const Case cases[] = {
        {Depth::Bits8, 1024, 301, {0, 0, 1024, 301}, {0, 0, 1024, 301}},
        {Depth::Bits8, 1024, 301, {3, 5, 1000, 290}, {20, 9, 1017, 294}},
        {Depth::Bits16, 700, 211, {1, 2, 699, 209}, {0, 0, 698, 207}},
        {Depth::Float, 1500, 97, {7, 1, 1493, 96}, {0, 1, 1486, 96}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Frame source(c.depth, c.width, c.height);
        Frame dest(c.depth, c.width, c.height);
        fillPattern(source, 0);
        fillPattern(dest, 101);
        ASSERT_EQ(standin::copyWorld(source.world(), dest.world(), &c.source, &c.dest), hostapi::kErrNone);

        const std::int32_t bytes = standin::pixelBytes(c.depth);
        for (std::int32_t y = 0; y < c.height; ++y) {
            const bool rowInside = y >= c.dest.top && y < c.dest.bottom;
            for (std::int32_t i = 0; i < dest.world().rowBytes; ++i) {
                const std::int32_t x = i / bytes;
                const bool inside = rowInside && x >= c.dest.left && x < c.dest.right;
                const std::uint8_t expected =
                    inside ? patternByte(y - c.dest.top + c.source.top, i + (c.source.left - c.dest.left) * bytes, 0)
                           : patternByte(y, i, 101);
                if (dest.row(y)[i] != expected) {
                    FAIL() << "byte " << i << " of row " << y;
                }
            }
        }
    }
}

} // namespace
