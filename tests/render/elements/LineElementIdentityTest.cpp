// The elements whose lines go through a line batch draw what they drew when
// every line was filled on its own: checksums of Random Fan, Photon Spike,
// Chroma Fan, Chroma Hoop and Aperture Reflection over a table of counts,
// seeds, angles, scales and brightnesses (from too dim to lift an 8-bit
// pixel to bright enough to turn the frame white), at every depth, in a
// frame wider than 1024 pixels (the polygon path) and, for the Random Fan,
// a small one (where its rays take the narrow scan), taken from the
// renderers before the batch. ORV_WRITE_LINE_IDENTITY=FILE writes the table
// as the elements draw now instead of checking it.
#include "flare/QFElementType.h"
#include "render/elements/QFElementRenderers.h"

#include "render/RadialTestFrame.h"
#include "render/ReferenceScenes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using radial_test::TestFrame;

using Renderer = bool (*)(const QFElementRecord&, QFRenderContext&);

struct Case {
    const char* name;
    std::int16_t type;
    Renderer render;
    std::int16_t count;
    std::int16_t sides;
    std::int16_t seed1;
    std::int16_t seed2;
    float angle;
    float scale;
    float brightness;
    float softness;
    std::uint8_t checks; ///< check1 | check2 << 1
};

const Case kCases[] = {
    {"RandomFan defaults", kQFRandomFan, &renderRandomFan, 8, 5, 4, 1000, 15.0f, 1.0f, 0.1f, 50.0f, 0},
    {"RandomFan bright", kQFRandomFan, &renderRandomFan, 8, 5, 1999, 1000, 60.0f, 3.0f, 5.0f, 50.0f, 3},
    {"RandomFan middling", kQFRandomFan, &renderRandomFan, 6, 5, 0, 1000, -40.0f, 0.3f, 2.5f, 50.0f, 0},
    {"RandomFan dim", kQFRandomFan, &renderRandomFan, 5, 5, 700, 1000, 90.0f, 2.0f, 0.15f, 50.0f, 0},
    {"PhotonSpike defaults", kQFPhotonSpike, &renderPhotonSpike, 6, 5, 200, 1000, 15.0f, 0.7f, 0.3f, 10.0f, 0},
    {"PhotonSpike bright", kQFPhotonSpike, &renderPhotonSpike, 10, 5, 1500, 1000, 15.0f, 3.0f, 5.0f, 10.0f, 0},
    {"PhotonSpike middling", kQFPhotonSpike, &renderPhotonSpike, 12, 5, 7, 1000, 15.0f, 0.5f, 1.0f, 10.0f, 0},
    {"ChromaFan defaults", kQFChromaFan, &renderChromaFan, 3, 4, 500, 300, 90.0f, 1.0f, 0.65f, 25.0f, 2},
    {"ChromaFan bright", kQFChromaFan, &renderChromaFan, 20, 16, 2000, 1, 60.0f, 5.0f, 5.0f, 50.0f, 3},
    {"ChromaFan middling", kQFChromaFan, &renderChromaFan, 20, 3, 900, 100, 80.0f, 0.4f, 2.0f, 0.0f, 1},
    {"ChromaHoop defaults", kQFChromaHoop, &renderChromaHoop, 17, 8, 1750, 1000, 10.0f, 0.25f, 0.46f, 12.0f, 0},
    {"ChromaHoop bright", kQFChromaHoop, &renderChromaHoop, 30, 16, 2000, 1000, 90.0f, 5.0f, 5.0f, 50.0f, 1},
    {"ChromaHoop middling", kQFChromaHoop, &renderChromaHoop, 10, 3, 400, 1000, -30.0f, 2.0f, 1.5f, 3.0f, 0},
    {"ApertureReflection defaults", kQFApertureReflection, &renderApertureReflection, 31, 4, 350, 1400, 0.0f,
     0.24f, 0.2f, 36.49f, 2},
    {"ApertureReflection bright", kQFApertureReflection, &renderApertureReflection, 100, 16, 2000, 2000, 0.0f, 5.0f,
     5.0f, 50.0f, 2},
};

struct Size {
    int width;
    int height;
};
/// Wider than 1024 pixels, where every line takes the polygon path; and
/// small, where the Random Fan's rays take the narrow scan (the other
/// elements' lines take the polygon path at any size).
constexpr Size kWide{1100, 80};
constexpr Size kSmall{300, 80};

std::vector<Size> sizesOf(const Case& c)
{
    if (c.type == kQFRandomFan) {
        return {kWide, kSmall};
    }
    return {kWide};
}

QFElementRecord elementOf(const Case& c)
{
    QFElementRecord element;
    setElementDefaults(c.type, element);
    element.count = c.count;
    element.sides = c.sides;
    element.seed1 = c.seed1;
    element.seed2 = c.seed2;
    element.angle = c.angle;
    element.scale = c.scale;
    element.brightness = c.brightness;
    element.softness = c.softness;
    element.check1 = c.checks & 1;
    element.check2 = (c.checks >> 1) & 1;
    return element;
}

/// The checksum of the colour channels after drawing the case, and whether
/// it lit a pixel.
struct Drawn {
    std::uint64_t checksum;
    bool lit;
};

Drawn drawn(const Case& c, Size size, int depth)
{
    TestFrame frame(size.width, size.height, depth);
    QFRenderContext& context = frame.context();
    context.angle = 0.3f;
    if (c.type == kQFApertureReflection) {
        // Spokes grow from the edge the light comes near.
        context.lightX = static_cast<float>(size.width) * -0.05f;
        context.lightY = static_cast<float>(size.height) * 0.5f;
    }
    EXPECT_TRUE(c.render(elementOf(c), context)) << c.name;
    std::vector<double> colours;
    bool lit = false;
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                colours.push_back(frame.colour(x, y, channel));
                lit = lit || colours.back() > 0.0;
            }
        }
    }
    return {reference_scenes::checksum(reinterpret_cast<const std::uint8_t*>(colours.data()),
                                       colours.size() * sizeof(double)),
            lit};
}

std::string keyOf(const Case& c, Size size, int depth)
{
    return std::string(c.name) + " " + std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
           std::to_string(depth);
}

struct Entry {
    const char* key;
    std::uint64_t checksum;
};

constexpr Entry kDrawnBefore[] = {
#include "LineElementIdentityTable.inc"
};

TEST(LineElementIdentity, EveryCaseDrawsWhatItDrewBeforeTheLineBatch)
{
    if (const char* path = std::getenv("ORV_WRITE_LINE_IDENTITY")) {
        std::ofstream out(path);
        for (const Case& c : kCases) {
            for (const Size size : sizesOf(c)) {
                for (const int depth : {8, 16, 32}) {
                    char line[160];
                    std::snprintf(line, sizeof line, "{\"%s\", 0x%016llxull},\n", keyOf(c, size, depth).c_str(),
                                  static_cast<unsigned long long>(drawn(c, size, depth).checksum));
                    out << line;
                }
            }
        }
        ASSERT_TRUE(out.good());
        return;
    }
    std::map<std::string, std::uint64_t> table;
    for (const Entry& entry : kDrawnBefore) {
        table.emplace(entry.key, entry.checksum);
    }
    for (const Case& c : kCases) {
        for (const Size size : sizesOf(c)) {
            for (const int depth : {8, 16, 32}) {
                const std::string key = keyOf(c, size, depth);
                const auto found = table.find(key);
                ASSERT_NE(found, table.end()) << key;
                const Drawn now = drawn(c, size, depth);
                EXPECT_EQ(now.checksum, found->second) << key;
                // Every case draws something: the table compares pictures.
                EXPECT_TRUE(now.lit) << key;
            }
        }
    }
}

} // namespace
