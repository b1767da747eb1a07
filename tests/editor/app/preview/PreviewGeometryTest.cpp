/*
 * Checks the arithmetic that places a flare in the preview, and the background holder that applies
 * it, without a window. The geometry tests pass plain sizes and points to free functions:
 * shrinking a background, turning a centre into fractions or an offset from the middle and back,
 * and mapping a press into the render. The background tests then lay out real images and look at
 * the resulting size, pixels and buffer identity. Empty sizes and values beyond the int range have
 * fixed results that callers can rely on.
 */
#include "editor/app/preview/PreviewBackground.h"
#include "editor/app/preview/PreviewGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>

namespace {

using ORV::PixelSize;

TEST(PreviewGeometry, BackgroundsShrinkToFitKeepingTheirAspectOrStretchToThePanel)
{
    struct Case {
        PixelSize background;
        PixelSize panel;
        bool stretch;
        PixelSize expected;
        int mode;
    };
    // Only a side that is too long causes shrinking, and the tighter side decides: 500 x 2000 in
    // 800 x 600 scales by 600 / 2000 = 0.3 to 150 x 600. The square one becomes 800 x 800 by width
    // and then 600 x 600 by height.
    const Case cases[] = {
        {{2000, 1000}, {800, 600}, false, {800, 400}, ORV::kResampleFit},
        {{2000, 1000}, {800, 600}, true, {800, 600}, ORV::kResampleStretch},
        {{300, 200}, {800, 600}, false, {300, 200}, ORV::kResampleFit}, // never enlarged
        {{500, 2000}, {800, 600}, false, {150, 600}, ORV::kResampleFit},
        {{1600, 1600}, {800, 600}, false, {600, 600}, ORV::kResampleFit}, // width, then height
        {{800, 600}, {800, 600}, false, {800, 600}, ORV::kResampleFit},
    };
    for (const Case& c : cases) {
        const ORV::BackgroundTarget target = ORV::backgroundTarget(c.background, c.panel, c.stretch);
        EXPECT_EQ(target.size, c.expected) << c.background.width << "x" << c.background.height;
        EXPECT_EQ(target.mode, c.mode);
    }
}

TEST(PreviewGeometry, TheCentreDefaultsToThreeQuartersAcrossAndAQuarterDown)
{
    EXPECT_EQ(ORV::defaultCentre({1000, 560}), (Point{750, 140}));
    // Fractions of a pixel are cut off, not rounded: 801 * 0.75 = 600.75 gives 600, and 3 * 0.25 =
    // 0.75 gives 0.
    EXPECT_EQ(ORV::defaultCentre({801, 3}), (Point{600, 0}));
    EXPECT_EQ(ORV::centreAtFractions({1000, 560}, 0.75f, 0.25f), (Point{750, 140}));
    // Stored fractions come from a file: anything saturates.
    EXPECT_EQ(ORV::centreAtFractions({1000, 560}, NAN, 1e30f), (Point{0, INT_MAX}));
}

TEST(PreviewGeometry, TheCentreKeepsItsPlaceRelativeToTheMiddleWhenTheRenderResizes)
{
    const std::optional<ORV::RelativeCentre> relative = ORV::relativeCentre({750, 140}, {1000, 560});
    // Fatal, since the optional is dereferenced right below.
    ASSERT_TRUE(relative);
    // The offset is measured in half sizes from the middle (500, 280): (750 - 500) / 500 = 0.5 and
    // (140 - 280) / 280 = -0.5. Up is negative.
    EXPECT_EQ(relative->x, 0.5f);
    EXPECT_EQ(relative->y, -0.5f);
    // Half as wide: the distance from the middle halves in both directions
    // (the smaller of the two ratios).
    EXPECT_EQ(ORV::placeRelativeCentre(*relative, {500, 560}), (Point{375, 210}));
    // Both sides double, so the offset of (250, -140) becomes (500, -280) around the new middle
    // (1000, 560).
    EXPECT_EQ(ORV::placeRelativeCentre(*relative, {2000, 1120}), (Point{1500, 280}));
    // The same size gives the same point back.
    for (const Point p : {Point{0, 0}, Point{999, 559}, Point{-40, 700}, Point{500, 280}}) {
        // Two of these points lie outside the render; they come back unchanged too, so nothing is
        // clamped on the way.
        EXPECT_EQ(ORV::placeRelativeCentre(*ORV::relativeCentre(p, {1000, 560}), {1000, 560}), p);
    }
}

TEST(PreviewGeometry, EmptySizesNeverDivide)
{
    EXPECT_FALSE(ORV::relativeCentre({5, 5}, {0, 560}));
    EXPECT_FALSE(ORV::relativeCentre({5, 5}, {1000, 0}));
    // With an empty reference size there is no ratio to scale by, so the offset is dropped and the
    // middle of the new size is returned.
    const ORV::RelativeCentre noReference{0.5f, 0.5f, {0, 0}};
    EXPECT_EQ(ORV::placeRelativeCentre(noReference, {1000, 560}), (Point{500, 280}));
    float fx = 0.0f;
    float fy = 0.0f;
    // One empty side is enough for both defaults: y would be 10 / 100 = 0.1 on its own, yet 0.25
    // is written.
    ORV::centreFractions({10, 10}, {0, 100}, fx, fy);
    EXPECT_EQ(fx, 0.75f);
    EXPECT_EQ(fy, 0.25f);
    ORV::centreFractions({750, 140}, {1000, 560}, fx, fy);
    EXPECT_EQ(fx, 0.75f);
    EXPECT_EQ(fy, 0.25f);
}

TEST(PreviewGeometry, APressIsTakenIntoTheCentredRender)
{
    // A background narrower than the panel: the panel's middle is the
    // render's middle.
    EXPECT_EQ(ORV::renderPointOfPress({400, 300}, {800, 600}, PixelSize{400, 600}), (Point{200, 300}));
    // The render is 200 shorter than the panel, so 100 rows lie above it and y = 300 - 100 = 200.
    EXPECT_EQ(ORV::renderPointOfPress({400, 300}, {800, 600}, PixelSize{800, 400}), (Point{400, 200}));
    // Without a render size there is no margin to subtract, and the press comes back as it was.
    EXPECT_EQ(ORV::renderPointOfPress({400, 300}, {800, 600}, std::nullopt), (Point{400, 300}));
}

SharedRef<ImageBuffer> solidImage(int width, int height, std::uint32_t colour)
{
    SharedRef<ImageBuffer> image(new ImageBuffer);
    image->allocate(width, height, false);
    image->fill(colour);
    return image;
}

TEST(PreviewBackground, ALargeBackgroundRendersShrunkOrStretchedAndIsResampledOnlyOnChange)
{
    ORV::PreviewBackground background;
    background.setSource(solidImage(2000, 1000, 0xFF336699u));
    EXPECT_EQ(background.layout({800, 600}, false), (PixelSize{800, 400}));
    ASSERT_TRUE(background.shown());
    EXPECT_EQ(background.shown()->width(), 800);
    EXPECT_EQ(background.shown()->height(), 400);
    // A solid colour must survive resampling unchanged, so one pixel can be compared exactly.
    EXPECT_EQ(background.shown()->pixel(400, 200), 0xFF336699u);

    // The buffer's address shows whether a new image was made. In 900 x 400 the height limits, 400
    // / 1000 = 0.4, which gives 800 x 400 again, so the earlier result is kept.
    const ImageBuffer* const first = background.shown().get();
    background.layout({900, 400}, false); // the same target size
    EXPECT_EQ(background.shown().get(), first);

    EXPECT_EQ(background.layout({800, 600}, true), (PixelSize{800, 600}));
    EXPECT_EQ(background.shown()->height(), 600);
    // The last pixel of the last row shows that the stretched image is filled right to its corner.
    EXPECT_EQ(background.shown()->pixel(799, 599), 0xFF336699u);
}

TEST(PreviewBackground, ABackgroundThatFitsIsSharedAndNoneLeavesThePanelSize)
{
    ORV::PreviewBackground background;
    EXPECT_EQ(background.layout({640, 480}, false), (PixelSize{640, 480}));
    EXPECT_FALSE(background.shown());

    const SharedRef<ImageBuffer> image = solidImage(320, 200, 0xFF000000u);
    background.setSource(image);
    EXPECT_EQ(background.layout({640, 480}, false), (PixelSize{320, 200}));
    // The same buffer is handed out, not a copy, when no shrinking is needed.
    EXPECT_EQ(background.shown().get(), image.get());

    // A sliver shrunk into a small panel keeps one pixel.
    background.setSource(solidImage(1000, 1, 0xFFFFFFFFu));
    // The scaled height would be 1 * 10 / 1000 = 0.01, which is raised to 1 so that the image
    // never becomes empty.
    EXPECT_EQ(background.layout({10, 10}, false), (PixelSize{10, 1}));

    background.clear();
    EXPECT_FALSE(background.hasSource());
    EXPECT_EQ(background.layout({10, 10}, false), (PixelSize{10, 10}));
}

} // namespace
