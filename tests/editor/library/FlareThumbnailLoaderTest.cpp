/*
 * Checks the loader that turns preset files and single elements into small pictures: what it
 * draws, in what order it answers and what it keeps. Requests wait in a queue, idle ticks move
 * them on, and a worker thread draws; a test that needs drawing to stand still parks a gate job on
 * that worker first. Answers reach a Receiver during a tick, during finishAllRequests, or inside
 * the request call when the cache already has the picture. Comparing the delivered addresses shows
 * whether a picture or a flare was reused or made anew.
 */
#include "LibraryTree.h"
#include "WorkerGate.h"
#include "editor/EditorTestSupport.h"
#include "support/TempDir.h"

#include "editor/library/FlareThumbnailLoader.h"
#include "flare/FlareFile.h"
#include "flare/QFElementType.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ORV::FlareThumbnailInfo;
using ORV::FlareThumbnailLoader;
using ORV::ThumbnailLight;
using ORV::ThumbnailSize;

TEST(ThumbnailTables, ScaleByTypeCode)
{
    // Types grouped by the scale they share. The last row also holds codes that name no element,
    // such as -1, 30 and 1000, which must fall back to 1.
    const std::vector<std::pair<std::vector<int>, float>> table = {
        {{0, 5, 18, 19}, 2.0f},
        {{1, 3, 6, 11, 12, 21, 27}, 3.0f},
        {{2, 29}, 5.0f},
        {{4}, 15.0f},
        {{14}, 6.0f},
        {{15}, 0.1f},
        {{16}, 10.0f},
        {{17}, 2.25f},
        {{22, 24}, 4.0f},
        {{7, 8, 9, 10, 13, 20, 23, 25, 26, 28, -1, 30, 1000}, 1.0f},
    };
    for (const auto& [types, scale] : table) {
        for (const int type : types) {
            EXPECT_EQ(ORV::thumbnailScale(type), scale) << type;
        }
    }
}

TEST(ThumbnailTables, LightPositionByTypeCode)
{
    // The rows together cover each code from 3 to 27 once.
    const std::vector<std::pair<std::vector<int>, ThumbnailLight>> table = {
        {{3, 4, 22}, {0.8f, 0.4f}},
        {{5}, {0.6f, 0.5f}},
        {{6}, {0.3f, 0.0f}},
        {{14}, {0.0f, 0.5f}},
        {{15}, {0.05f, 0.1f}},
        {{27}, {0.7f, 0.3f}},
        {{7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21, 23, 24, 25, 26}, {0.5f, 0.5f}},
    };
    for (const auto& [types, light] : table) {
        for (const int type : types) {
            // The function counts from type code 3, so the caller subtracts 3: code 3 asks for
            // position 0 and code 27 for position 24.
            EXPECT_EQ(ORV::thumbnailLightPosition(type - 3), light) << type;
        }
    }
}

/// Records every delivery.
struct Receiver {
    // The image and flare pointers are noted without ownership. They serve mainly for comparing
    // addresses, and may be followed only while the loader's cache or another holder keeps the
    // object.
    void onThumbnail(FlareThumbnailInfo* info)
    {
        requesters.push_back(info->requester);
        paths.push_back(info->path);
        images.push_back(info->image.get());
        flares.push_back(info->flare.get());
        problems.push_back(info->problem);
    }
    // The action points at this receiver, which must therefore outlive any request made with it.
    ORV::ThumbnailAction action() { return VY::makeAction<FlareThumbnailInfo>(this, &Receiver::onThumbnail); }

    std::vector<const void*> requesters;
    std::vector<std::string> paths;
    std::vector<ImageBuffer*> images;
    std::vector<QFFlareRecord*> flares;
    std::vector<std::optional<ORV::FlareFileProblem>> problems;
};

class ThumbnailLoaderTest : public testing::Test {
protected:
    std::string writePreset(const std::string& name, const QFFlareRecord& flare)
    {
        // The returned path is the key the loader's cache is asked with later, so tests pass this
        // same string to cachedPresetImage and forgetThumbnail.
        const std::string path = (folder / name).string();
        EXPECT_TRUE(writeFlareFile(flare, path));
        return path;
    }
    /// Holds the loader's drawing worker until the gate opens.
    void holdTheDrawing()
    {
        loader.drawingWorker().post(std::make_unique<librarytest::GateJob>(gate),
                                    ORV::ThumbnailWorker::Urgency::Urgent);
        // On return the worker is inside the gate job, so drawing posted from now on stays undone.
        // A test must open the gate before finishAllRequests, which waits for that drawing.
        gate.waitUntilReached();
    }
    /// Runs idle ticks until `done` holds; false when it has not after a
    /// generous bound (a hang, not a slow machine).
    bool tickUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            // The test thread plays the idle loop, since results are handed over only when it
            // ticks. The short sleep leaves the worker time to get on.
            loader.processNextRequest();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    testing_support::TempDir folder;
    Receiver receiver;
    librarytest::Gate gate;
    // Declared after the receiver and the gate, so it is destroyed before them, while what its
    // actions and its worker refer to still exists.
    FlareThumbnailLoader loader;
    // The values don't matter. The two addresses stand for two tiles and tell requesters apart.
    int itemA = 0;
    int itemB = 0;
};

TEST_F(ThumbnailLoaderTest, QueuedRequestsForOneFileRenderItOnce)
{
    const std::string path = writePreset("Sun.qfp", *editortest::flareOfTypes({kQFGlowBall, kQFDisc}));
    loader.requestPresetThumbnail(path, receiver.action(), {40, 30}, &itemA);
    loader.requestPresetThumbnail(path, receiver.action(), {40, 30}, &itemB);
    // Asking only queues: nothing is delivered, and the second request for the same file is
    // counted as its own entry.
    EXPECT_TRUE(receiver.images.empty());
    EXPECT_EQ(loader.queuedRequests(), 2u);

    loader.finishAllRequests();
    ASSERT_EQ(receiver.images.size(), 2u);
    EXPECT_EQ(receiver.requesters, (std::vector<const void*>{&itemA, &itemB}));
    EXPECT_EQ(receiver.paths, (std::vector<std::string>{path, path}));
    // Equal addresses show that both tiles were given one picture and one flare, not two equal
    // ones.
    EXPECT_EQ(receiver.images[0], receiver.images[1]);
    EXPECT_EQ(receiver.flares[0], receiver.flares[1]);
    EXPECT_EQ(receiver.flares[0]->count, 2);
    EXPECT_EQ(receiver.images[0]->width(), 40);
    EXPECT_FALSE(receiver.problems[0]);

    // Another size renders again and replaces the entry.
    loader.loadPresetThumbnail(path, receiver.action(), {20, 10}, &itemA, false);
    // The answer is here without a tick or finishAllRequests, as loadPresetThumbnail delivers
    // before it returns.
    ASSERT_EQ(receiver.images.size(), 3u);
    EXPECT_NE(receiver.images[2], receiver.images[0]);
    EXPECT_EQ(loader.cachedPresetImage(path).get(), receiver.images[2]);
}

TEST_F(ThumbnailLoaderTest, AFileThatDoesNotReadWholeIsAnsweredWithWhyAndNotReadAgain)
{
    using Kind = ORV::FlareFileProblem::Kind;
    // The cut at 5000 bytes falls within an element's image data, past a header that reads well,
    // so the answer can name the element.
    librarytest::writeCutDefaultFlare(folder / "Cut.qfp", 5000);
    librarytest::writeText(folder / "Empty.qfp", "");
    librarytest::writeText(folder / "Garbage.qfp", "not a flare at all");
    // The explicit length of 8 keeps the zero bytes in the string. The last two bytes, 01 and 2C
    // read high byte first, are the count: 1 * 256 + 44 = 300, beyond the 100 a flare holds.
    std::ofstream(folder / "Count.qfp", std::ios::binary) << std::string("FP\0\0\0\0\x01\x2C", 8);
    // Opening a pipe that nobody writes to blocks, so the loader has to notice the file kind
    // instead of waiting here for ever.
    ASSERT_EQ(::mkfifo((folder / "Pipe.qfp").c_str(), 0600), 0);
    struct Case {
        const char* name;
        ORV::FlareFileProblem problem;
    };
    const Case cases[] = {
        {"Cut.qfp", {Kind::Damaged, "the file ends inside element 7's image"}},
        {"Empty.qfp", {Kind::NotAFlare, "it has no flare header"}},
        {"Garbage.qfp", {Kind::NotAFlare, "it has no flare header"}},
        {"Count.qfp", {Kind::Damaged, "its header declares 300 elements (a flare holds 0 to 100)"}},
        {"Pipe.qfp", {Kind::Unreadable, "it is not a regular file"}},
        {"Missing.qfp", {Kind::Unreadable, "No such file or directory"}},
    };
    for (const Case& c : cases) {
        loader.requestPresetThumbnail((folder / c.name).string(), receiver.action(), {16, 16}, &itemA);
    }
    loader.finishAllRequests();
    // One answer for each file, failures included. The loop below relies on their coming in the
    // order asked.
    ASSERT_EQ(receiver.problems.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(receiver.paths[i], (folder / cases[i].name).string());
        ASSERT_TRUE(receiver.problems[i]);
        EXPECT_EQ(*receiver.problems[i], cases[i].problem);
        EXPECT_EQ(receiver.flares[i], nullptr);
        EXPECT_EQ(receiver.images[i], nullptr);
    }

    // Made readable, it is still answered from the cache, at any size ...
    const std::string cut = (folder / "Cut.qfp").string();
    // The file on disk is good from here on, so a problem still reported can only come from the
    // cache.
    writePreset("Cut.qfp", *editortest::flareOfTypes({kQFGlowBall}));
    loader.loadPresetThumbnail(cut, receiver.action(), {8, 8}, &itemA, false);
    ASSERT_TRUE(receiver.problems.back());
    // ... until its cached thumbnail is forgotten, as a save or removal does.
    loader.forgetThumbnail(cut);
    loader.loadPresetThumbnail(cut, receiver.action(), {8, 8}, &itemA, false);
    EXPECT_FALSE(receiver.problems.back());
    ASSERT_NE(receiver.flares.back(), nullptr);
    EXPECT_EQ(receiver.flares.back()->count, 1);
}

TEST_F(ThumbnailLoaderTest, CancelledRequestsAreNeverDeliveredButTheirWorkIsKept)
{
    const std::string path = writePreset("Ring.qfp", *editortest::flareOfTypes({kQFFadedRing}));
    loader.requestPresetThumbnail(path, receiver.action(), {8, 8}, &itemA);
    loader.requestPresetThumbnail(path, receiver.action(), {8, 8}, &itemB);
    loader.requestPresetThumbnail(path, receiver.action(), {8, 8}, &itemA);
    // Drops both requests of this tile, the ones before and after the other's, and leaves the
    // other tile's request for the same file in place.
    loader.cancelRequests(&itemA);
    EXPECT_EQ(loader.queuedRequests(), 1u);
    loader.finishAllRequests();
    EXPECT_EQ(receiver.requesters, (std::vector<const void*>{&itemB}));

    // Cancelled while the worker draws it: the picture is made and kept,
    // and the next tile of the file gets it from the cache.
    holdTheDrawing();
    const std::string other = writePreset("Glow.qfp", *editortest::flareOfTypes({kQFGlowBall}));
    loader.requestPresetThumbnail(other, receiver.action(), {8, 8}, &itemA);
    // Read, then handed to the drawing worker.
    EXPECT_TRUE(tickUntil([this] { return loader.queuedRequests() == 0; }));
    // The queue is already empty at this point, so the cancel has to reach a request whose drawing
    // is in the worker's hands.
    loader.cancelRequests(&itemA);
    gate.open();
    loader.finishAllRequests();
    // The one delivery is still that of the first half of the test.
    EXPECT_EQ(receiver.requesters.size(), 1u);
    ASSERT_TRUE(loader.cachedPresetImage(other));
    loader.requestPresetThumbnail(other, receiver.action(), {8, 8}, &itemB);
    // Delivered inside the request call, with no tick in between, because the picture was kept.
    EXPECT_EQ(receiver.requesters.size(), 2u);
    EXPECT_EQ(receiver.images.back(), loader.cachedPresetImage(other).get());
}

TEST_F(ThumbnailLoaderTest, AFileThatDoesNotReadWholeIsAnsweredWhilePicturesWaitToBeDrawn)
{
    // Costly files asked for first, then damaged ones: with nothing drawn
    // at all, the damaged ones are answered, and a second request of a
    // costly file at another size reads it no more.
    holdTheDrawing();
    const std::string costly = writePreset("Costly.qfp", *editortest::numberedFlare(3));
    // The same file at two sizes: one read can serve both, but each needs its own drawing.
    loader.requestPresetThumbnail(costly, receiver.action(), {16, 16}, &itemA);
    loader.requestPresetThumbnail(costly, receiver.action(), {8, 8}, &itemB);
    librarytest::writeText(folder / "Garbage.qfp", "not a flare at all");
    librarytest::writeCutDefaultFlare(folder / "Cut.qfp", 5000);
    loader.requestPresetThumbnail((folder / "Garbage.qfp").string(), receiver.action(), {16, 16}, &itemA);
    loader.requestPresetThumbnail((folder / "Cut.qfp").string(), receiver.action(), {16, 16}, &itemB);
    // Every delivery adds an entry to problems, even an empty one. Reaching two therefore only
    // means two answers; the checks below make sure they are those of the damaged files.
    EXPECT_TRUE(tickUntil([this] { return receiver.problems.size() == 2; }));
    EXPECT_EQ(receiver.paths,
              (std::vector<std::string>{(folder / "Garbage.qfp").string(), (folder / "Cut.qfp").string()}));
    EXPECT_TRUE(receiver.problems[0] && receiver.problems[1]);
    // The first costly request waits for the drawing worker, the second
    // behind it.
    EXPECT_EQ(loader.queuedRequests(), 1u);

    gate.open();
    loader.finishAllRequests();
    ASSERT_EQ(receiver.paths.size(), 4u);
    EXPECT_EQ(receiver.paths[2], costly);
    EXPECT_EQ(receiver.paths[3], costly);
    // The later size replaced the earlier one in the cache.
    EXPECT_EQ(loader.cachedPresetImage(costly).get(), receiver.images[3]);
    EXPECT_EQ(receiver.images[3]->width(), 8);
    // Both drawn from the one flare read.
    EXPECT_EQ(receiver.flares[2], receiver.flares[3]);
}

TEST_F(ThumbnailLoaderTest, ElementPreviewsComeFromTheWorkerOnceThenFromTheCache)
{
    const ORV::FlareElement glow(editortest::flareOfTypes({kQFGlowBall})->elements[0]);
    // The light sits at 15, 10, the middle of the 30 by 20 picture. The last member is left empty
    // here; the third request sets it to 3 and changes nothing else, which is enough to miss the
    // cache.
    const ORV::PictureLight light{15.0f, 10.0f, 1.5f, {}};
    loader.requestElementPreview(glow, {30, 20}, light, receiver.action(), &itemA);
    EXPECT_TRUE(receiver.images.empty()) << "drawn on the worker, handed over at an idle tick";
    loader.finishAllRequests();
    ASSERT_EQ(receiver.images.size(), 1u);
    EXPECT_EQ(receiver.requesters.front(), &itemA);
    EXPECT_EQ(receiver.images.front()->width(), 30);
    // The mask keeps the top byte, the alpha, which must be fully opaque where the light is.
    EXPECT_EQ(receiver.images.front()->pixel(15, 10) & 0xFF000000u, 0xFF000000u);

    // The same element, size and light: at once, the same picture.
    loader.requestElementPreview(glow, {30, 20}, light, receiver.action(), &itemB);
    ASSERT_EQ(receiver.images.size(), 2u);
    EXPECT_EQ(receiver.images[1], receiver.images[0]);
    // Another light is another picture.
    loader.requestElementPreview(glow, {30, 20}, ORV::PictureLight{15.0f, 10.0f, 1.5f, 3.0f}, receiver.action(),
                                 &itemB);
    // Not in the cache, so nothing arrives until the worker has drawn it and finishAllRequests
    // hands it over.
    EXPECT_EQ(receiver.images.size(), 2u);
    loader.finishAllRequests();
    ASSERT_EQ(receiver.images.size(), 3u);
    EXPECT_NE(receiver.images[2], receiver.images[0]);
}

TEST_F(ThumbnailLoaderTest, AnOlderPreviewNeverArrivesAfterANewerOneAndACancelledOneNever)
{
    const ORV::PictureLight light{10.0f, 10.0f, 1.0f, {}};
    ORV::FlareElement older(editortest::flareOfTypes({kQFGlowBall})->elements[0]);
    ORV::FlareElement newer = older;
    // Half the scale makes a different element to the cache, so the two pictures can't stand in
    // for each other.
    newer.record.scale *= 0.5f;
    // Drawn ahead for the other tile, so that the later request for it is answered from the cache,
    // overtaking the older element's drawing.
    loader.requestElementPreview(newer, {20, 20}, light, receiver.action(), &itemB);
    loader.finishAllRequests();
    ASSERT_EQ(receiver.images.size(), 1u);
    ImageBuffer* const newerImage = receiver.images.front();

    // The older element goes to the worker; the newer one, cached, is
    // answered at once. The older picture, when done, is kept but not given.
    loader.requestElementPreview(older, {20, 20}, light, receiver.action(), &itemA);
    loader.requestElementPreview(newer, {20, 20}, light, receiver.action(), &itemA);
    loader.finishAllRequests();
    // The last finishAllRequests adds no third delivery: a newer answer to the same requester
    // makes the older picture's delivery void.
    EXPECT_EQ(receiver.requesters, (std::vector<const void*>{&itemB, &itemA}));
    EXPECT_EQ(receiver.images.back(), newerImage);

    ORV::FlareElement third = older;
    // A scale not drawn before, so the request can't be answered at once and there is something
    // left to cancel.
    third.record.scale *= 0.25f;
    loader.requestElementPreview(third, {20, 20}, light, receiver.action(), &itemA);
    loader.cancelRequests(&itemA);
    loader.finishAllRequests();
    EXPECT_EQ(receiver.images.size(), 2u);
}

/// The same flare drawn directly with the renderer at a light position and
/// scale, as the thumbnail should be.
std::vector<std::uint8_t> drawnDirectly(const QFFlareRecord& flare, ThumbnailSize size, float x, float y, float scale)
{
    ORV::FlareRenderer renderer;
    ORV::ElementList elements;
    ORV::storeTo(flare, elements, false);
    ImageBuffer image;
    image.allocate(size.width, size.height, false);
    renderer.input = &elements;
    renderer.target = &image;
    // The reset comes before light and scale are set, as it would otherwise wipe them.
    renderer.resetRenderContext();
    renderer.renderContext().lightX = x;
    renderer.renderContext().lightY = y;
    renderer.renderContext().scale = scale;
    renderer.renderNow(nullptr);
    return std::vector<std::uint8_t>(image.pixels(), image.pixels() + image.rowBytes() * image.height());
}

std::vector<std::uint8_t> pixelsOf(const ImageBuffer& image)
{
    return std::vector<std::uint8_t>(image.pixels(), image.pixels() + image.rowBytes() * image.height());
}

TEST(ThumbnailRendering, OneElementIsLitAndAdjustedForItsTypeAndSeveralAreNot)
{
    FlareThumbnailLoader loader;
    const ThumbnailSize size{80, 60};

    auto tilted = editortest::flareOfTypes({kQFTiltedEllipses});
    auto adjusted = std::make_unique<QFFlareRecord>(*tilted);
    QFElementRecord& e = adjusted->elements[0];
    e.angle = 0.0f;
    e.softness = 20.0f;
    e.ext[0] = 4.5f;
    e.brightness = 2.0f;
    // The loader gets a copy of the record, so the one in this test stays as built for the
    // comparisons below.
    const auto thumbnail = loader.renderPresetThumbnail(SharedRef<QFFlareRecord>(new QFFlareRecord(*tilted)), size);
    // In an 80 by 60 tile the light at 48, 33 lies at 0.6 of the width and 0.55 of the height.
    EXPECT_EQ(pixelsOf(*thumbnail), drawnDirectly(*adjusted, size, 48.0f, 33.0f, 4.0f));
    // These two guard the check above: without them it would also pass if the adjustments, or the
    // lower light, made no visible difference.
    EXPECT_NE(pixelsOf(*thumbnail), drawnDirectly(*tilted, size, 48.0f, 33.0f, 4.0f));
    EXPECT_NE(pixelsOf(*thumbnail), drawnDirectly(*adjusted, size, 48.0f, 24.0f, 4.0f));

    // Aperture Reflection: the light just left of the image, truncated.
    auto aperture = editortest::flareOfTypes({kQFApertureReflection});
    auto apertureAdjusted = std::make_unique<QFFlareRecord>(*aperture);
    apertureAdjusted->elements[0].brightness = 0.35f;
    apertureAdjusted->elements[0].scale = 0.85f;
    const auto apertureThumbnail =
        loader.renderPresetThumbnail(SharedRef<QFFlareRecord>(new QFFlareRecord(*aperture)), size);
    // The light has to be at -2, outside the tile; the next check shows that 0 gives another
    // picture.
    EXPECT_EQ(pixelsOf(*apertureThumbnail), drawnDirectly(*apertureAdjusted, size, -2.0f, 30.0f, 6.0f));
    EXPECT_NE(pixelsOf(*apertureThumbnail), drawnDirectly(*apertureAdjusted, size, 0.0f, 30.0f, 6.0f));

    auto two = editortest::flareOfTypes({kQFTiltedEllipses, kQFGlowBall});
    const auto pair = loader.renderPresetThumbnail(SharedRef<QFFlareRecord>(new QFFlareRecord(*two)), size);
    // With two elements the record is drawn as it is, at scale 1, and the light is higher, at 0.4
    // of the height: 60 * 0.4 = 24.
    EXPECT_EQ(pixelsOf(*pair), drawnDirectly(*two, size, 48.0f, 24.0f, 1.0f));

    // No flare: a blank image of the size.
    const auto blank = loader.renderPresetThumbnail(SharedRef<QFFlareRecord>(), size);
    EXPECT_EQ(blank->width(), 80);
    // A pixel of 0 has no alpha either, unlike the opaque black that a render leaves where nothing
    // is drawn.
    EXPECT_EQ(blank->pixel(40, 30), 0u);
}

TEST(ThumbnailRendering, TheBuiltInTilesOfElementsThatVanishWhenSmallShowThem)
{
    // Stripe, Chroma Hoop and Sparkle draw nothing or next to nothing at a
    // tile's size; their tiles show them all the same.
    FlareThumbnailLoader loader;
    for (const int type : {kQFStripe, kQFChromaHoop, kQFSparkle}) {
        ORV::FlareElement element(type);
        // The constructor is given only the type; this fills the record with the type's default
        // values.
        setElementDefaults(static_cast<std::int16_t>(type), element.record);
        const auto tile = loader.renderElementThumbnail(element, {97, 64});
        const std::vector<std::uint8_t> pixels = pixelsOf(*tile);
        int brightest = 0;
        for (std::size_t at = 0; at < pixels.size(); at += 4) {
            // Takes three bytes of each four. The fourth is the alpha, and its 255 in an opaque
            // pixel would let a black tile pass.
            brightest = std::max({brightest, int{pixels[at]}, int{pixels[at + 1]}, int{pixels[at + 2]}});
        }
        EXPECT_GT(brightest, 24) << type;
    }
}

TEST(ThumbnailLoaderInstance, IsMadeOnUseAndDestroyedWithItsCaches)
{
    // The instance is shared by the whole test process, so one left over from another test would
    // make the checks below meaningless.
    ASSERT_EQ(FlareThumbnailLoader::instance(), nullptr) << "an earlier test left its loader";
    FlareThumbnailLoader& loader = FlareThumbnailLoader::ensureInstance();
    EXPECT_EQ(&FlareThumbnailLoader::ensureInstance(), &loader);
    // The reference taken above is dead after this call and must not be used again.
    FlareThumbnailLoader::destroyInstance();
    EXPECT_EQ(FlareThumbnailLoader::instance(), nullptr);
}

} // namespace
