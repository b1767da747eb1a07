// The copy of Premiere Pro's frame the editor shows later.

#include "host/EntryPoint.h"
#include "host/abstraction/PluginHost_AE_Impl.h"
#include "host/frame/LayerBuffer.h"
#include "host/state/EffectGlobals.h"
#include "host/state/ORVBufferDesc.h"
#include "tools/host/HostSession.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Caches a small host frame under three row layouts and checks that the copy, read from its first
// row on, matches the picture from its top row down. Each case starts its own session, gives the
// rows different values, hands the world to cacheHostFrame and reads the result through
// cachedFrameForEditor. The cache lives in the effect's globals, so a finished case releases it
// before the next one begins.
TEST(LayerBuffer, TheCachedFrameStartsWithTheTopRowHoweverTheHostStoresRows)
{
    struct Case {
        const char* name;
        bool bottomUp; ///< negative row bytes: the top row highest in memory
        std::int32_t field;
    };
    for (const Case c : {Case{"top-down", false, 0}, Case{"bottom-up", true, 0}, Case{"bottom-up, fields", true, 1}}) {
        standin::HostSession session(&EntryPointFunc, standin::SessionOptions{hostapi::kAppPremierePro});
        ASSERT_EQ(hostapi::kErrNone, session.globalSetup());
        constexpr std::int32_t kWidth = 2;
        constexpr std::int32_t kHeight = 3;
        standin::Frame frame(standin::Depth::Bits8, kWidth, kHeight);
        // Each row in memory marked with its place in memory.
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                // Rows get 0.25, 0.5 and 0.75, so a flipped or shifted copy cannot match.
                frame.setChannel(x, y, 1, (y + 1) / 4.0);
            }
        }
        hostapi::World world = frame.world();
        if (c.bottomUp) {
            // The memory stays as it is: data moves to memory row 2 and the negated stride steps
            // back, so the top row is now the 0.75 one.
            world.data = frame.row(kHeight - 1);
            world.rowBytes = -world.rowBytes;
        }
        session.in().field = c.field;
        PluginHost_AE_Impl host(session.in(), session.out(), nullptr, nullptr);
        cacheHostFrame(host, world);

        TempFrameBuffer fields;
        const ORVBufferDesc& cached = cachedFrameForEditor(fields);
        ASSERT_TRUE(cached.hasPixels()) << c.name;
        ASSERT_EQ(kHeight, cached.height) << c.name;
        // Two pixels of four bytes: only these 8 bytes are compared, so the strides may differ.
        const std::size_t rowLength = static_cast<std::size_t>(kWidth) * 4;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            // Row y from the top is at world.data + y × world.rowBytes.
            const std::uint8_t* expected = world.data + std::int64_t{y} * world.rowBytes;
            EXPECT_EQ(0, std::memcmp(expected, cached.pixels + y * cached.rowBytes(), rowLength))
                << c.name << ", row " << y;
        }
        effectGlobals().cachedHostFrame.release();
    }
}

} // namespace
