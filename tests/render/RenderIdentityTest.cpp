// The engine's output is pinned down by a table of checksums taken from the
// single-threaded renderer that drew every pass in one piece: every element
// type at its defaults and the built-in default flare, at two frame sizes
// and three depths, in one pass over the whole frame and motion-blurred in
// tiles. Drawn in bands on 1, 2, 3 and 8 threads, and with the motion-blur
// tiles spread over them, not a byte may change.
//
// Star Filter (new) used to blur its layer per tile, pulling zeros in at the
// tiles' edges; its layer now covers the star in frame coordinates, so the
// motion-blurred scenes that hold it have checksums of their own (the
// seamless result, which the star's own test compares with an untiled
// motion blur).
//
// The presets that once took minutes at the sizes where lines take the
// narrow scan are checked at those sizes.
//
// Under the sanitizers only the table's small frames and the presets run,
// at one depth per type, on 1 and 3 threads (ORV_FULL_RENDER_IDENTITY=1
// runs all of it there too), and every type is compared, banded against
// one thread, on small frames; the larger frames are checked in a Release
// tree.
// ORV_WRITE_RENDER_REFERENCE=FILE writes the table of the scenes as they
// are drawn now (in the form of RenderReferenceTable.inc) instead of
// checking it.

#include "ReferenceScenes.h"

#include "render/QFRenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

using reference_scenes::Scene;

struct ReferenceEntry {
    const char* key;
    std::uint64_t checksum;
};

constexpr ReferenceEntry kReference[] = {
#include "RenderReferenceTable.inc"
};

/// The scenes whose bytes changed where a fault was mended.
constexpr ReferenceEntry kMended[] = {
#include "RenderMendedTable.inc"
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

std::map<std::string, std::uint64_t> expectedChecksums()
{
    std::map<std::string, std::uint64_t> table;
    for (const ReferenceEntry& entry : kReference) {
        table.emplace(entry.key, entry.checksum);
    }
    for (const ReferenceEntry& entry : kMended) {
        table[entry.key] = entry.checksum;
    }
    return table;
}

bool fullTable()
{
    const char* full = std::getenv("ORV_FULL_RENDER_IDENTITY");
    return !kSanitized || (full != nullptr && std::string(full) == "1");
}

/// The depth a type is checked at under the sanitizers: one of the three,
/// turning with the type; 8 bits for the presets.
int sanitizedDepth(const Scene& scene)
{
    return scene.type == reference_scenes::kPresetFlare ? 8 : 8 << ((scene.type + 1) % 3);
}

/// The scenes a run checks: all of them, or under the sanitizers the small
/// frames at one depth per type and the presets at 8 bits.
std::vector<Scene> checkedScenes()
{
    std::vector<Scene> scenes = reference_scenes::allScenes();
    if (fullTable()) {
        return scenes;
    }
    std::vector<Scene> part;
    for (const Scene& scene : scenes) {
        if ((scene.width == 320 || scene.type == reference_scenes::kPresetFlare) &&
            scene.bitDepth == sanitizedDepth(scene)) {
            part.push_back(scene);
        }
    }
    return part;
}

class RenderIdentity : public ::testing::TestWithParam<int> {};

TEST_P(RenderIdentity, EveryScenePassesTheTable)
{
    const int workers = GetParam();
    const auto setup = [workers](QFRenderer& renderer) { renderer.workers = static_cast<std::int16_t>(workers); };
    if (const char* path = std::getenv("ORV_WRITE_RENDER_REFERENCE")) {
        if (workers != 1) {
            GTEST_SKIP() << "the table is written from one thread";
        }
        std::ofstream out(path);
        for (const Scene& scene : reference_scenes::allScenes()) {
            char line[160];
            std::snprintf(line, sizeof line, "{\"%s\", 0x%016llxull},\n", scene.key().c_str(),
                          static_cast<unsigned long long>(reference_scenes::renderChecksum(scene, setup)));
            out << line;
        }
        ASSERT_TRUE(out.good());
        return;
    }
    if (!fullTable() && workers != 1 && workers != 3) {
        GTEST_SKIP() << "1 and 3 threads under the sanitizers";
    }
    const auto table = expectedChecksums();
    for (const Scene& scene : checkedScenes()) {
        const auto found = table.find(scene.key());
        ASSERT_NE(found, table.end()) << scene.key();
        EXPECT_EQ(reference_scenes::renderChecksum(scene, setup), found->second) << scene.key();
    }
}

/// Every type, drawn in bands of uneven heights on 3 threads (and its
/// tiles spread over them), gives the bytes one thread gives: on frames
/// small enough for the sanitizers, at every depth (under the sanitizers
/// at one depth per type, turning with the type).
TEST(BandIdentity, EveryTypeInBandsIsEveryTypeOnOneThread)
{
    std::vector<Scene> scenes;
    for (const Scene& scene : reference_scenes::allScenes()) {
        if (scene.width == 1280 && (fullTable() || scene.bitDepth == sanitizedDepth(scene))) {
            scenes.push_back({scene.flareName, scene.type, 333, 203, scene.bitDepth, scene.mode, scene.atMaxima});
        }
    }
    const auto threads = [](int workers) {
        return [workers](QFRenderer& renderer) { renderer.workers = static_cast<std::int16_t>(workers); };
    };
    for (const Scene& scene : scenes) {
        EXPECT_EQ(reference_scenes::renderFrame(scene, threads(3)), reference_scenes::renderFrame(scene, threads(1)))
            << scene.key();
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, RenderIdentity, ::testing::Values(1, 2, 3, 8),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::to_string(param.param) + "Threads";
                         });

} // namespace
