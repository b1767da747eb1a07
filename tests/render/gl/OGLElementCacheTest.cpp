/*
 * Checks how rows of the element cache are handed out, found again and aged, and which fields
 * decide whether a stored key matches. A row is taken with alloc, claimed with touch and labelled
 * with storeKey; age then moves the cache on by a frame. Touching a row sets its generation back
 * to 0, and a row left untouched is freed at its sixth ageing. The key tests need no cache: they
 * change one field of a key and compare it with the original.
 */
#include "render/gl/OGLElementCache.h"

#include "flare/QFElementRecord.h"
#include "flare/QFElementType.h"
#include "render/base/QFRenderContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

namespace {

// Keys of one type are built from the same values at each call, so when a test alters a single
// field, that field alone explains a failed match.
OGLElementCacheKey keyOf(std::int16_t type)
{
    QFElementRecord element;
    setElementDefaults(type, element);
    QFRenderContext context{};
    initRenderContext(context);
    context.width = 640;
    context.height = 360;
    context.bitDepth = 8;
    context.profileLength = 38390;
    context.centreX = 320.0f;
    context.centreY = 180.0f;
    OGLElementCacheKey key;
    makeElementCacheKey(key, element, context);
    return key;
}

TEST(OGLElementCache, SlotsAreHandedOutInOrderAndTheThirtyThirdNewRowReusesTheFirst)
{
    OGLElementCache large(32, 2048);
    EXPECT_EQ(large.alloc(), 0);
    large.touch(0);
    // alloc only proposes a slot and touch claims it. Slot 1 is not touched here, so the loop
    // below is offered 1 again on its first turn.
    EXPECT_EQ(large.alloc(), 1);
    for (std::int32_t slot = 1; slot < 32; ++slot) {
        ASSERT_EQ(large.alloc(), slot);
        large.touch(slot);
    }
    // All 32 rows are in use in this frame: the oldest of them goes.
    EXPECT_EQ(large.alloc(), 0);
    // The reclaimed row counts as free until its new owner touches it.
    EXPECT_FALSE(large.inUse(0));
}

TEST(OGLElementCache, ARowIsFoundFromTheNextFrameUntilItsSixthAgeing)
{
    OGLElementCache cache(128, 1024);
    const OGLElementCacheKey key = keyOf(kQFGlowBall);
    const std::int32_t slot = cache.alloc();
    cache.touch(slot);
    cache.storeKey(slot, key);
    EXPECT_FALSE(cache.find(key)); // not shared within the frame that made it
    for (int ageing = 1; ageing <= 5; ++ageing) {
        cache.age();
        EXPECT_TRUE(cache.find(key)) << ageing;
        EXPECT_EQ(cache.foundSlot(), slot);
        // Finding a row does not renew it: the generation keeps rising to 5 although find
        // succeeded each time. Only touch makes a row young again.
        EXPECT_EQ(cache.generation(slot), ageing);
    }
    cache.age();
    EXPECT_FALSE(cache.find(key));
    EXPECT_EQ(cache.foundSlot(), -1);
    EXPECT_FALSE(cache.inUse(slot));
}

TEST(OGLElementCache, UsingARowKeepsItAndAFreedGenerationLeavesTheNextBehind)
{
    OGLElementCache cache(4, 1024);
    const std::int32_t kept = cache.alloc();
    cache.touch(kept);
    cache.age();
    const std::int32_t fresh = cache.alloc();
    cache.touch(fresh);
    for (int ageing = 0; ageing < 4; ++ageing) {
        cache.age();
    }
    // kept: generation 5, fresh: generation 4.
    EXPECT_EQ(cache.generation(kept), 5);
    EXPECT_EQ(cache.generation(fresh), 4);
    // This is kept's sixth ageing, so it is freed. In the same pass fresh stays at 4 instead of
    // reaching 5, which gives it one more frame before it goes.
    cache.age();
    EXPECT_FALSE(cache.inUse(kept));
    EXPECT_EQ(cache.generation(fresh), 4); // held back one ageing
    cache.touch(fresh);
    EXPECT_EQ(cache.generation(fresh), 0);
}

TEST(OGLElementCacheKey, EachTypeComparesTheFieldsItsProfileIsBuiltFrom)
{
    using Change = std::function<void(OGLElementCacheKey&)>;
    // Each case alters one field, and stillMatches says whether the type ignores it. The same
    // change can go either way: flipping check2 breaks the match for an Ellipse but not for a
    // Disc. A field wrongly ignored would bring back a stale profile; one wrongly compared would
    // only cost a rebuild.
    const struct {
        std::int16_t type;
        const char* what;
        Change change;
        bool stillMatches;
    } cases[] = {
        {kQFGlowBall, "position", [](auto& k) { k.position += 1.0f; }, true},
        {kQFGlowBall, "softness", [](auto& k) { k.softness += 1.0f; }, false},
        {kQFGlowBall, "Total Scale", [](auto& k) { k.ext0 += 1.0f; }, false},
        {kQFGlowBall, "Total Scale switch", [](auto& k) { k.ext1 = 1.0f - k.ext1; }, false},
        {kQFGlowBall, "colour's fourth byte", [](auto& k) { k.color1[3] ^= 0xFF; }, true},
        {kQFGlowBall, "light position", [](auto& k) { k.lightX += 5.0f; }, true},
        {kQFCircleSpread, "count", [](auto& k) { k.count += 1; }, false},
        {kQFCircleSpread, "angle", [](auto& k) { k.angle += 1.0f; }, true},
        {kQFEllipticalCaustic, "context scale", [](auto& k) { k.contextScale *= 2.0f; }, false},
        {kQFEllipticalCaustic, "flare centre", [](auto& k) { k.centreX += 5.0f; }, false},
        {kQFEllipticalCaustic, "context brightness", [](auto& k) { k.contextBrightness *= 2.0f; }, true},
        {kQFFadedRing, "flare centre", [](auto& k) { k.centreY += 5.0f; }, false},
        {kQFFadedRing, "light position", [](auto& k) { k.lightY += 5.0f; }, false},
        {kQFEllipse, "check2", [](auto& k) { k.check2 ^= 1; }, false},
        {kQFDisc, "check2", [](auto& k) { k.check2 ^= 1; }, true},
        // Always compared, whatever the type.
        {kQFGlowBall, "width", [](auto& k) { k.width += 1.0f; }, false},
        {kQFDisc, "bit depth", [](auto& k) { k.bitDepth = 16; }, false},
        {kQFFadedRing, "profile length", [](auto& k) { k.profileLength += 1; }, false},
        {kQFSpikeBall, "brightness", [](auto& k) { k.brightness += 1.0f; }, true},
    };
    for (const auto& c : cases) {
        const OGLElementCacheKey stored = keyOf(c.type);
        OGLElementCacheKey changed = stored;
        c.change(changed);
        EXPECT_EQ(stored.matches(changed), c.stillMatches) << c.type << " " << c.what;
    }
    OGLElementCacheKey nan = keyOf(kQFGlowBall);
    // NaN is unequal to itself, so a key holding one in a compared field does not even match its
    // own copy, and such a row is not found again.
    nan.scale = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(nan.matches(nan));
}

} // namespace
