// The engine's output is pinned down by a table of checksums: every element
// type at its defaults and the built-in default flare, at two frame sizes
// and three depths, in one pass over the whole frame and motion-blurred in
// tiles. A change that alters a single byte of any of them shows here.
//
// ORV_WRITE_RENDER_REFERENCE=FILE writes the table (in the form of
// RenderReferenceTable.inc) instead of checking it.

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

std::map<std::string, std::uint64_t> referenceTable()
{
    std::map<std::string, std::uint64_t> table;
    for (const ReferenceEntry& entry : kReference) {
        table.emplace(entry.key, entry.checksum);
    }
    return table;
}

TEST(RenderIdentity, EveryScenePassesTheReferenceTable)
{
    const std::vector<Scene> scenes = reference_scenes::allScenes();
    if (const char* path = std::getenv("ORV_WRITE_RENDER_REFERENCE")) {
        std::ofstream out(path);
        for (const Scene& scene : scenes) {
            char line[160];
            std::snprintf(line, sizeof line, "{\"%s\", 0x%016llxull},\n", scene.key().c_str(),
                          static_cast<unsigned long long>(reference_scenes::renderChecksum(scene)));
            out << line;
        }
        ASSERT_TRUE(out.good());
        return;
    }
    const auto table = referenceTable();
    for (const Scene& scene : scenes) {
        const auto found = table.find(scene.key());
        ASSERT_NE(found, table.end()) << scene.key();
        EXPECT_EQ(reference_scenes::renderChecksum(scene), found->second) << scene.key();
    }
}

TEST(RenderIdentity, Explore)
{
    const char* workersText = std::getenv("ORV_IDENTITY_WORKERS");
    if (workersText == nullptr) {
        GTEST_SKIP();
    }
    const int workers = std::atoi(workersText);
    const char* filter = std::getenv("ORV_IDENTITY_FILTER");
    const auto table = referenceTable();
    for (const Scene& scene : reference_scenes::allScenes()) {
        if (filter != nullptr && scene.key().find(filter) == std::string::npos) {
            continue;
        }
        const std::uint64_t sum = reference_scenes::renderChecksum(
            scene, [workers](QFRenderer& renderer) { renderer.workers = static_cast<std::int16_t>(workers); });
        EXPECT_EQ(sum, table.at(scene.key())) << scene.key();
    }
}

} // namespace
