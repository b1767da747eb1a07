/*
 * Checks the rows of the element list: what the source makes for an index, how a row is laid out
 * and drawn, and when its preview picture arrives. A case fills the source, makes rows through
 * row(), then calls deliverPreviews() before it compares finished pictures. The expected pictures
 * come from drawnDirectly(), which renders the same element without the loader. The loader is
 * shared by the whole process, so TearDown destroys it and no picture passes from one case to the
 * next.
 */
#include "editor/EditorFixture.h"

#include "editor/app/controllers/FlareElementListItem.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "flare/QFElementType.h"
#include "toolkit/controls/buttons/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using ORV::CompressedFlareElementListItem;
using ORV::ElementList;
using ORV::FlareElementListItem;
using ORV::FlareElementsList;

TEST(ListPreviewScale, ByTypeCode)
{
    // Types 0 to 29 each stand here once. The last group adds -1 and 30, just outside that range,
    // which must fall back to 1.0.
    const std::vector<std::pair<std::vector<int>, float>> table = {
        {{0}, 1.5f}, {{1, 4, 6, 11, 12, 21}, 3.0f}, {{2, 16, 22, 29}, 5.0f}, {{3, 5, 18, 27}, 2.0f},
        {{15}, 0.1f}, {{17}, 2.25f}, {{19, 24}, 4.0f}, {{7, 8, 9, 10, 13, 14, 20, 23, 25, 26, 28, -1, 30}, 1.0f},
    };
    for (const auto& [types, scale] : table) {
        for (const int type : types) {
            EXPECT_EQ(ORV::listPreviewScale(type), scale) << type;
        }
    }
}

/// A data source over a flare of the given types (the reference list a copy).
class Rows : public testing::Test {
protected:
    // The rows' previews are drawn by the thumbnail loader, made on first use.
    void TearDown() override { ORV::FlareThumbnailLoader::destroyInstance(); }

    void fill(std::initializer_list<int> types)
    {
        ORV::storeTo(*editortest::flareOfTypes(types), source.activeElements, false);
        source.referenceElements = source.activeElements;
    }
    // Makes the row through the list control's own call, which hands the item back through a
    // pointer; the unique_ptr then owns it. If the source refuses the index, the check fails and
    // the result is null, so a caller must pass an index that fill() made.
    std::unique_ptr<FlareElementListItem> row(int index)
    {
        VY::ListControlItem* made = nullptr;
        EXPECT_TRUE(source.getItemAtIdxForListControl(nullptr, index, made));
        return std::unique_ptr<FlareElementListItem>(static_cast<FlareElementListItem*>(made));
    }
    /// Waits for every preview asked for and hands them to their rows.
    static void deliverPreviews() { ORV::FlareThumbnailLoader::ensureInstance().finishAllRequests(); }

    // Rows look at the elements in here, not at copies: a later change to a record is seen by the
    // row's next renderPreview(). As a fixture member it outlives the rows a test body holds.
    FlareElementsList source;
};

TEST_F(Rows, AnIndexOutsideTheListIsRefusedWithALogLine)
{
    fill({kQFGlowBall, kQFDisc, kQFStripe});
    // Three elements give the indexes 0 to 2, so 3 is the first one past the end. The logged max
    // is the count, not the last index.
    for (const int index : {3, -1}) {
        VY::ListControlItem* made = nullptr;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(source.getItemAtIdxForListControl(nullptr, index, made));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("[ERR] FlareElementsList: getItemAtIdxForListControl: index out of bounds [idx: " +
                           std::to_string(index) + " max: 3 ]"),
                  std::string::npos)
            << log;
        EXPECT_EQ(made, nullptr);
    }
}

TEST_F(Rows, AHiddenElementsRowStartsWithHideOnAndStillShowsItsPreview)
{
    fill({kQFGlowBall});
    // Set before the row is made, because the row takes the Hide toggle's first state from the
    // record.
    source.activeElements[0].record.visible = 0;
    const auto hidden = row(0);
    EXPECT_TRUE(hidden->hideToggle()->isSelected());
    EXPECT_EQ(hidden->hideToggle()->onTitle(), "Unhide");
    EXPECT_FALSE(hidden->soloToggle()->isSelected());
    EXPECT_EQ(source.activeElements[0].record.visible, 0);

    // The same element made visible gives the picture to compare with, so the hidden flag must not
    // have reached the render.
    source.activeElements[0].record.visible = 1;
    const auto shown = row(0);
    deliverPreviews();
    EXPECT_EQ(std::memcmp(hidden->preview().pixels(), shown->preview().pixels(), 60u * 49u * 4u), 0);
    EXPECT_NE(hidden->preview().pixel(30, 24) & 0xFFFFFFu, 0u); // lit where the light stands
}

/// The element drawn directly at a light and scale, as its row should show it.
std::vector<std::uint8_t> drawnDirectly(const ORV::FlareElement& element, float x, float y, float scale,
                                        float brightness)
{
    ORV::FlareRenderer renderer;
    ElementList elements{element};
    // Forced on in the copy only, so a hidden element is drawn too and the caller's record stays
    // as it is.
    elements.front().record.visible = 1;
    ImageBuffer image;
    image.allocate(60, 49, false);
    renderer.input = &elements;
    renderer.target = &image;
    // The reset has to come before the assignments below, or it would overwrite them.
    renderer.resetRenderContext();
    QFRenderContext& context = renderer.renderContext();
    context.lightX = x;
    context.lightY = y;
    context.scale = scale;
    context.brightness = brightness;
    // The colours are derived from brightness, so setting brightness alone is not enough: at 3.0
    // each channel is three times its base.
    context.colorR = context.baseR * brightness;
    context.colorG = context.baseG * brightness;
    context.colorB = context.baseB * brightness;
    renderer.renderNow(nullptr);
    return std::vector<std::uint8_t>(image.pixels(), image.pixels() + 60 * 49 * 4);
}

std::vector<std::uint8_t> pixelsOf(const ImageBuffer& image)
{
    // Equality with drawnDirectly() needs the same length, 60 * 49 * 4 = 11760 bytes, so the row
    // bytes must be 240 with no padding.
    return std::vector<std::uint8_t>(image.pixels(), image.pixels() + image.rowBytes() * image.height());
}

TEST_F(Rows, PreviewsUseTheTypesLightScaleAndBrightness)
{
    fill({kQFGlowBall, kQFSpikeBall, kQFPolySpread});
    const auto glow = row(0);
    const auto spikes = row(1);
    const auto spread = row(2);
    deliverPreviews();
    // The usual light is the middle of the picture: 60 / 2 = 30, and 49 / 2 = 24.5 truncated to
    // 24.
    EXPECT_EQ(pixelsOf(glow->preview()), drawnDirectly(source.activeElements[0], 30, 24, 1.5f, 1.0f));
    EXPECT_EQ(pixelsOf(spikes->preview()), drawnDirectly(source.activeElements[1], 30, 24, 3.0f, 3.0f));
    // Shows that brightness makes a difference to this element; without it the check above could
    // pass with the brightness ignored.
    EXPECT_NE(pixelsOf(spikes->preview()), drawnDirectly(source.activeElements[1], 30, 24, 3.0f, 1.0f));
    // Polygon Spread: light at (0.8, 0.4) of 60 × 49, truncated.
    EXPECT_EQ(pixelsOf(spread->preview()), drawnDirectly(source.activeElements[2], 48, 19, 2.0f, 1.0f));
}

TEST_F(Rows, APreviewIsDrawnAwayFromTheRowAndARowOfTheSameElementHasItAtOnce)
{
    fill({kQFGlowBall});
    const auto first = row(0);
    // Until its picture arrives the preview is what an empty render gives.
    EXPECT_EQ(first->preview().pixel(30, 24), 0xFF000000u);
    // A black preview could also be a finished picture, so the row keeps track of its arrival
    // separately.
    EXPECT_FALSE(first->hasPicture());
    deliverPreviews();
    const std::vector<std::uint8_t> drawn = drawnDirectly(source.activeElements[0], 30, 24, 1.5f, 1.0f);
    EXPECT_EQ(pixelsOf(first->preview()), drawn);
    EXPECT_TRUE(first->hasPicture());

    // A reload makes new rows: an unchanged element's picture is reused.
    const auto again = row(0);
    // No delivery happens between making the row and this check, so the picture must have come
    // with the row.
    EXPECT_EQ(pixelsOf(again->preview()), drawn);

    // A changed element asks for a new one; the row keeps the old meanwhile.
    source.activeElements[0].record.scale *= 0.5f;
    again->renderPreview();
    EXPECT_EQ(pixelsOf(again->preview()), drawn);
    deliverPreviews();
    // The record now holds the halved scale, so this renders the changed element. The next check
    // proves that the change alters pixels, and so that the row really kept the old picture before
    // delivery.
    EXPECT_EQ(pixelsOf(again->preview()), drawnDirectly(source.activeElements[0], 30, 24, 1.5f, 1.0f));
    EXPECT_NE(pixelsOf(again->preview()), drawn);
}

TEST_F(Rows, ARowGoneBeforeItsPreviewArrivesIsLeftAlone)
{
    fill({kQFGlowBall, kQFDisc});
    {
        // Destroyed at the end of this block with its request still open; the delivery below must
        // skip it and still serve the other row.
        const auto gone = row(1);
    }
    const auto kept = row(0);
    deliverPreviews();
    EXPECT_EQ(pixelsOf(kept->preview()), drawnDirectly(source.activeElements[0], 30, 24, 1.5f, 1.0f));
}

TEST_F(Rows, ASpritesPreviewLeavesTheElementsOwnValues)
{
    fill({kQFImageSprite});
    QFElementRecord& record = source.activeElements[0].record;
    editortest::giveImage(record, 8, 8, 200);
    // These three values act as markers: the row works from the live record, so a value overridden
    // for the preview and not put back would show below.
    record.check2 = 1;
    record.blend = 3.0f;
    record.visible = 0;
    const auto sprite = row(0);
    sprite->renderPreview();
    EXPECT_EQ(record.check2, 1);
    EXPECT_EQ(record.blend, 3.0f);
    EXPECT_EQ(record.visible, 0);
}

TEST_F(Rows, CompactRowsHaveNoPreviewAndNarrowTogglesAtTheRight)
{
    fill({kQFGlowBall});
    // Must be set before row(), since the source chooses the item's class when it makes the item.
    source.compactRows = true;
    const auto compact = row(0);
    ASSERT_NE(dynamic_cast<CompressedFlareElementListItem*>(compact.get()), nullptr);
    compact->prepareLayout();
    Rect frame;
    compact->getFrame(frame);
    EXPECT_EQ(frame.height(), 35);
    EXPECT_EQ(compact->preview().pixels(), nullptr);
    Rect hide;
    Rect solo;
    compact->hideToggle()->getFrame(hide);
    compact->soloToggle()->getFrame(solo);
    // Edges are left, top, right, bottom: both toggles are 40 wide and 18 high with a gap of 5,
    // against 55 wide (74 to 129) in a full row.
    EXPECT_EQ(hide, (Rect{167, 7, 207, 25}));
    EXPECT_EQ(solo, (Rect{212, 7, 252, 25}));
}

TEST_F(Rows, AFullRowIsDrawnWithItsSeparatorsAndPreviewFrame)
{
    fill({kQFGlowBall});
    const auto full = row(0);
    full->prepareLayout();
    Rect hide;
    full->hideToggle()->getFrame(hide);
    EXPECT_EQ(hide, (Rect{74, 31, 129, 49}));
    ImageBuffer buffer;
    buffer.allocate(261, 65, false);
    full->draw(Rect{0, 0, 261, 65}, &buffer, Point{0, 0});
    EXPECT_EQ(buffer.pixel(250, 2), 0x00303233u);  // background, alpha 0
    EXPECT_EQ(buffer.pixel(10, 63), 0x003A3C3Cu);  // bottom separator, light
    EXPECT_EQ(buffer.pixel(10, 62), 0x001C1E1Eu);  // and dark
    EXPECT_EQ(buffer.pixel(8, 6) & 0xFFFFFFu, 0x3A3C3Cu); // the preview's frame
}

/// Whether anything but black shows inside the preview box of a row drawn
/// at the buffer's origin (the box's frame left out).
bool boxShowsSomething(const ImageBuffer& buffer)
{
    // The 60 x 49 preview starts at (8, 6) and so covers x 8 to 67 and y 6 to 54. Leaving out its
    // one-pixel frame gives x 9 to 66 and y 7 to 53.
    for (int y = 7; y < 54; ++y) {
        for (int x = 9; x < 67; ++x) {
            // Alpha is masked off, so opaque black counts as black.
            if ((buffer.pixel(x, y) & 0xFFFFFFu) != 0) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(Rows, ARowWaitingForItsPictureSaysSoInItsBoxAndNotOnceItCame)
{
    // An Image Sprite without an image draws nothing: its picture is black.
    fill({kQFImageSprite});
    const auto waiting = row(0);
    waiting->prepareLayout();
    ImageBuffer buffer;
    buffer.allocate(261, 65, false);
    waiting->draw(Rect{0, 0, 261, 65}, &buffer, Point{0, 0});
    // With a black picture to come, anything lit in the box can only be the row's own waiting
    // notice.
    EXPECT_TRUE(boxShowsSomething(buffer));
    deliverPreviews();
    // Drawn into the same buffer on purpose: the picture has to cover the notice left by the first
    // draw.
    waiting->draw(Rect{0, 0, 261, 65}, &buffer, Point{0, 0});
    EXPECT_FALSE(boxShowsSomething(buffer));
}

TEST_F(Rows, ElementsThatVanishWhenSmallShowInTheirRows)
{
    // At their own defaults, as the built-in elements come.
    fill({kQFStripe, kQFChromaHoop, kQFSparkle});
    std::vector<std::unique_ptr<FlareElementListItem>> rows;
    for (int i = 0; i < 3; ++i) {
        ORV::FlareElement& element = source.activeElements[static_cast<std::size_t>(i)];
        // Applied before row(), because the row asks for its picture as soon as it is made.
        setElementDefaults(static_cast<std::int16_t>(element.type), element.record);
        rows.push_back(row(i));
    }
    deliverPreviews();
    for (const auto& shown : rows) {
        const std::vector<std::uint8_t> pixels = pixelsOf(shown->preview());
        int brightest = 0;
        for (std::size_t at = 0; at < pixels.size(); at += 4) {
            // The fourth byte is alpha and is left out: 255 from an opaque black pixel would pass
            // the check.
            brightest = std::max({brightest, int{pixels[at]}, int{pixels[at + 1]}, int{pixels[at + 2]}});
        }
        EXPECT_GT(brightest, 24) << shown->activeElement()->displayName();
    }
}

TEST_F(Rows, ARowCutByTheListsEdgeDrawsNothingBelowTheCut)
{
    fill({kQFGlowBall});
    const auto full = row(0);
    full->prepareLayout();
    ImageBuffer buffer;
    buffer.allocate(261, 65, false);
    Rect all{0, 0, 261, 65};
    buffer.fillRect(all, 0xFF123456u, 256, nullptr); // 256: written as is, alpha too
    // Only the row's top 20 pixels are visible, as at the bottom of the list.
    full->draw(Rect{0, 0, 261, 20}, &buffer, Point{0, 0});
    // Proves the row was drawn at all, so the untouched pixels below mean something.
    EXPECT_EQ(buffer.pixel(250, 2), 0x00303233u);
    // 20 is the first line below the cut, 62 and 63 are the separator lines, and 64 is the
    // buffer's last line.
    for (const int y : {20, 62, 63, 64}) {
        for (const int x : {0, 10, 130, 260}) {
            EXPECT_EQ(buffer.pixel(x, y), 0xFF123456u) << x << ", " << y;
        }
    }
}

} // namespace

TEST_F(Rows, ADimSpriteStillShowsItsPictureAtTheElementsOwnBrightnessLeftAlone)
{
    // The default flare's sprites are dim (brightness 0.14 to 0.375); drawn
    // at that level a 60 x 49 picture of them is black.
    fill({kQFImageSprite, kQFImageSprite});
    // Both sprites get the same image, so brightness is their only difference.
    for (QFElementRecord* record : {&source.activeElements[0].record, &source.activeElements[1].record}) {
        editortest::giveImage(*record, 8, 8, 200);
    }
    source.activeElements[0].record.brightness = 0.14f;
    source.activeElements[1].record.brightness = 1.0f;
    const auto dim = row(0);
    const auto full = row(1);
    deliverPreviews();
    EXPECT_EQ(pixelsOf(dim->preview()), pixelsOf(full->preview()));
    const std::vector<std::uint8_t> pixels = pixelsOf(dim->preview());
    // Two black pictures would be equal as well, so at least one lit pixel is required.
    bool lit = false;
    for (std::size_t at = 0; at < pixels.size(); at += 4) {
        lit = lit || pixels[at] != 0 || pixels[at + 1] != 0 || pixels[at + 2] != 0;
    }
    EXPECT_TRUE(lit);
    EXPECT_EQ(source.activeElements[0].record.brightness, 0.14f);
}
