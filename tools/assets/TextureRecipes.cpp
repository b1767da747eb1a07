#include "tools/assets/TextureRecipes.h"

#include "render/pixels/QFTextureCache.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float smoothstep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/// Position on a canvas, chosen uniformly.
struct Spot {
    float x;
    float y;
};

Spot anywhere(TextureRandom& random, const TextureCanvas& canvas)
{
    return {random.range(0.0f, static_cast<float>(canvas.width())), random.range(0.0f, static_cast<float>(canvas.height()))};
}

/// 0 at the frame's centre, 1 at its edges: frost and grime gather there.
float borderWeight(const TextureCanvas& canvas, float x, float y)
{
    const float u = std::abs(2.0f * x / static_cast<float>(canvas.width()) - 1.0f);
    const float v = std::abs(2.0f * y / static_cast<float>(canvas.height()) - 1.0f);
    return std::max(u, v);
}

/// A gently curving stroke of `segments` straight pieces.
void addStroke(TextureCanvas& canvas, TextureRandom& random, Spot start, float heading, float length, int segments,
               float bend, float width, float intensity)
{
    const float step = length / static_cast<float>(segments);
    Spot at = start;
    for (int i = 0; i < segments; ++i) {
        heading += random.range(-bend, bend);
        const Spot next{at.x + step * std::cos(heading), at.y + step * std::sin(heading)};
        // Strength varies along the stroke, like a real scratch or fibre.
        const float along = 0.6f + 0.4f * std::sin(static_cast<float>(i) * 0.7f + intensity * 10.0f);
        canvas.addLine(at.x, at.y, next.x, next.y, width, intensity * along);
        at = next;
    }
}

// ---- Noise textures (tiling) ------------------------------------------------------

/// Diffraction: fine horizontal streaks with scattered sets of concentric
/// rings.
TextureCanvas diffractionNoise()
{
    TextureCanvas canvas(kNoiseTextureSide, kNoiseTextureSide, true);
    const float side = static_cast<float>(kNoiseTextureSide);
    canvas.addEverywhere([side](int x, int y, float) {
        const float streaks = fractalNoise(static_cast<float>(x) / side * 4.0f, static_cast<float>(y) / side * 96.0f,
                                           4, 96, 4, 11u);
        return 0.55f * std::pow(streaks, 2.5f);
    });
    TextureRandom random(0xD1FF);
    for (int set = 0; set < 70; ++set) {
        const Spot centre = anywhere(random, canvas);
        const float spacing = random.range(4.0f, 14.0f);
        const float strength = random.range(0.08f, 0.3f);
        for (int ring = 1; ring <= 5; ++ring) {
            canvas.addRing(centre.x, centre.y, spacing * static_cast<float>(ring), random.range(1.0f, 2.0f),
                           strength / static_cast<float>(ring));
        }
    }
    return canvas;
}

/// Spots: soft points of many sizes, some with a faint outer ring.
TextureCanvas diffractionSpots()
{
    TextureCanvas canvas(kNoiseTextureSide, kNoiseTextureSide, true);
    const float side = static_cast<float>(kNoiseTextureSide);
    canvas.addEverywhere([side](int x, int y, float) {
        return 0.06f * fractalNoise(static_cast<float>(x) / side * 8.0f, static_cast<float>(y) / side * 8.0f, 8, 8, 4, 23u);
    });
    TextureRandom random(0x5B075);
    for (int i = 0; i < 900; ++i) {
        const Spot at = anywhere(random, canvas);
        const float radius = 0.8f + 5.0f * std::pow(random.uniform(), 3.0f);
        const float strength = random.range(0.2f, 1.0f);
        canvas.addDisc(at.x, at.y, radius, random.range(1.0f, 4.0f), strength);
        if (random.below(10) == 0) {
            canvas.addRing(at.x, at.y, radius * 2.6f + 2.0f, 1.2f, strength * 0.25f);
        }
    }
    return canvas;
}

/// Noise: six octaves of value noise, stretched to use the whole range.
TextureCanvas plainNoise()
{
    TextureCanvas canvas(kNoiseTextureSide, kNoiseTextureSide, true);
    const float side = static_cast<float>(kNoiseTextureSide);
    canvas.addEverywhere([side](int x, int y, float) {
        const float n = fractalNoise(static_cast<float>(x) / side * 8.0f, static_cast<float>(y) / side * 8.0f, 8, 8, 6, 37u);
        return std::clamp((n - 0.5f) * 2.2f + 0.5f, 0.0f, 1.0f);
    });
    return canvas;
}

// ---- Lens textures -------------------------------------------------------------------

TextureCanvas lensCanvas()
{
    return TextureCanvas(kLensTextureWidth, kLensTextureHeight, false);
}

/// Lattice coordinates for cells of `cell` pixels on a lens canvas (the
/// lens textures do not tile, so the period only has to exceed the canvas).
float cells(int pixel, float cell)
{
    return static_cast<float>(pixel) / cell;
}

constexpr int kNoPeriod = 1 << 20;

TextureCanvas bokeh()
{
    TextureCanvas canvas = lensCanvas();
    TextureRandom random(0xB0CE);
    for (int i = 0; i < 160; ++i) {
        const Spot at = anywhere(random, canvas);
        const float radius = random.range(10.0f, 70.0f);
        const float strength = random.range(0.15f, 0.7f);
        canvas.addDisc(at.x, at.y, radius, 2.5f, strength * 0.35f);
        canvas.addRing(at.x, at.y, radius - 1.5f, 1.6f, strength * 0.45f);
    }
    return canvas;
}

TextureCanvas dirt()
{
    TextureCanvas canvas = lensCanvas();
    canvas.addEverywhere([](int x, int y, float) {
        const float n = fractalNoise(cells(x, 160.0f), cells(y, 160.0f), kNoPeriod, kNoPeriod, 5, 51u);
        return 0.6f * smoothstep(0.52f, 0.8f, n);
    });
    TextureRandom random(0xD127);
    for (int i = 0; i < 3000; ++i) {
        const Spot at = anywhere(random, canvas);
        canvas.addDisc(at.x, at.y, random.range(0.5f, 3.0f), 1.0f, random.range(0.1f, 0.6f));
    }
    return canvas;
}

TextureCanvas grime()
{
    TextureCanvas canvas = lensCanvas();
    canvas.addEverywhere([](int x, int y, float) {
        const float n = fractalNoise(cells(x, 64.0f), cells(y, 64.0f), kNoPeriod, kNoPeriod, 6, 67u);
        return 1.3f * std::pow(n, 3.0f);
    });
    TextureRandom random(0x6219E);
    for (int i = 0; i < 220; ++i) {
        const Spot at = anywhere(random, canvas);
        const float heading = random.range(0.0f, 2.0f * kPi);
        const float length = random.range(40.0f, 220.0f);
        canvas.addLine(at.x, at.y, at.x + length * std::cos(heading), at.y + length * std::sin(heading),
                       random.range(6.0f, 20.0f), 0.05f);
    }
    return canvas;
}

/// Dried water stains: irregular rings with a faint fill.
TextureCanvas dried()
{
    TextureCanvas canvas = lensCanvas();
    TextureRandom random(0xD41ED);
    for (int stain = 0; stain < 90; ++stain) {
        const Spot centre = anywhere(random, canvas);
        const float radius = random.range(12.0f, 90.0f);
        const float edge = random.range(0.3f, 0.7f);
        const float width = random.range(1.2f, 2.5f);
        const auto seed = static_cast<std::uint32_t>(stain) * 7u + 3u;
        canvas.addDisc(centre.x, centre.y, radius, radius * 0.3f, 0.04f);
        constexpr int kSteps = 48;
        Spot previous{};
        for (int i = 0; i <= kSteps; ++i) {
            const float angle = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(kSteps);
            const float wobble = 0.75f + 0.5f * valueNoise(static_cast<float>(i % kSteps) * 0.25f, 0.0f, kSteps / 4, 1, seed);
            const Spot point{centre.x + radius * wobble * std::cos(angle), centre.y + radius * wobble * std::sin(angle)};
            if (i > 0) {
                canvas.addLine(previous.x, previous.y, point.x, point.y, width, edge);
            }
            previous = point;
        }
    }
    return canvas;
}

TextureCanvas dust()
{
    TextureCanvas canvas = lensCanvas();
    TextureRandom random(0xD057);
    for (int i = 0; i < 2500; ++i) {
        const Spot at = anywhere(random, canvas);
        canvas.addDisc(at.x, at.y, random.range(0.6f, 2.5f), 0.8f, random.range(0.2f, 1.0f));
    }
    for (int fibre = 0; fibre < 60; ++fibre) {
        addStroke(canvas, random, anywhere(random, canvas), random.range(0.0f, 2.0f * kPi), random.range(20.0f, 90.0f),
                  20, 0.35f, 0.8f, random.range(0.3f, 0.7f));
    }
    return canvas;
}

/// Frost: branching crystals that grow in from the frame's border.
TextureCanvas frozen()
{
    TextureCanvas canvas = lensCanvas();
    canvas.addEverywhere([&canvas](int x, int y, float) {
        const float haze = fractalNoise(cells(x, 24.0f), cells(y, 24.0f), kNoPeriod, kNoPeriod, 4, 91u);
        return 0.25f * haze * smoothstep(0.55f, 1.0f, borderWeight(canvas, static_cast<float>(x), static_cast<float>(y)));
    });
    TextureRandom random(0xF205E);
    int grown = 0;
    while (grown < 420) {
        const Spot root = anywhere(random, canvas);
        if (random.uniform() > std::pow(borderWeight(canvas, root.x, root.y), 3.0f)) {
            continue;
        }
        ++grown;
        const float heading = random.range(0.0f, 2.0f * kPi);
        const float length = random.range(20.0f, 80.0f);
        const float width = random.range(0.8f, 1.5f);
        const float strength = random.range(0.15f, 0.5f);
        const Spot tip{root.x + length * std::cos(heading), root.y + length * std::sin(heading)};
        canvas.addLine(root.x, root.y, tip.x, tip.y, width, strength);
        const int branches = 3 + random.below(4);
        for (int b = 0; b < branches; ++b) {
            const float along = random.range(0.2f, 0.9f);
            const Spot from{root.x + (tip.x - root.x) * along, root.y + (tip.y - root.y) * along};
            const float side = (b % 2 == 0 ? 1.0f : -1.0f) * kPi / 3.0f;
            const float branchLength = length * random.range(0.2f, 0.45f);
            canvas.addLine(from.x, from.y, from.x + branchLength * std::cos(heading + side),
                           from.y + branchLength * std::sin(heading + side), width * 0.8f, strength * 0.8f);
        }
    }
    return canvas;
}

TextureCanvas scratches()
{
    TextureCanvas canvas = lensCanvas();
    TextureRandom random(0x5C2A7C);
    for (int i = 0; i < 160; ++i) {
        addStroke(canvas, random, anywhere(random, canvas), random.range(0.0f, 2.0f * kPi),
                  random.range(100.0f, 1400.0f), 12, 0.06f, random.range(0.6f, 1.6f), random.range(0.15f, 0.8f));
    }
    return canvas;
}

/// Salt: small grains, most of them in clusters.
TextureCanvas salt()
{
    TextureCanvas canvas = lensCanvas();
    TextureRandom random(0x5A17);
    Spot clusters[40];
    for (Spot& cluster : clusters) {
        cluster = anywhere(random, canvas);
    }
    for (int i = 0; i < 9000; ++i) {
        Spot at = anywhere(random, canvas);
        if (random.below(4) != 0) {
            const Spot& cluster = clusters[random.below(40)];
            const float radius = 60.0f * std::sqrt(random.uniform());
            const float angle = random.range(0.0f, 2.0f * kPi);
            at = {cluster.x + radius * std::cos(angle), cluster.y + radius * std::sin(angle)};
        }
        canvas.addDisc(at.x, at.y, random.range(0.5f, 2.2f), 0.7f, random.range(0.2f, 1.0f));
    }
    return canvas;
}

/// Smudges: soft blots crossed by faint arcs, like the ridges a finger
/// leaves.
TextureCanvas smudges()
{
    TextureCanvas canvas = lensCanvas();
    TextureRandom random(0x5A0D6E);
    for (int smudge = 0; smudge < 25; ++smudge) {
        const Spot centre = anywhere(random, canvas);
        const float size = random.range(80.0f, 250.0f);
        canvas.addDisc(centre.x, centre.y, size * 0.4f, size * 0.6f, 0.08f);
        const float squash = random.range(0.5f, 1.0f);
        const float tilt = random.range(0.0f, kPi);
        const float arcStart = random.range(0.0f, 2.0f * kPi);
        const float strength = random.range(0.04f, 0.1f);
        for (float radius = 8.0f; radius < size * 0.5f; radius += 4.0f) {
            constexpr int kSteps = 24;
            Spot previous{};
            for (int i = 0; i <= kSteps; ++i) {
                const float angle = arcStart + 1.6f * kPi * static_cast<float>(i) / static_cast<float>(kSteps);
                const float ex = radius * std::cos(angle);
                const float ey = radius * squash * std::sin(angle);
                const Spot point{centre.x + ex * std::cos(tilt) - ey * std::sin(tilt),
                                 centre.y + ex * std::sin(tilt) + ey * std::cos(tilt)};
                if (i > 0) {
                    canvas.addLine(previous.x, previous.y, point.x, point.y, 1.2f, strength);
                }
                previous = point;
            }
        }
    }
    return canvas;
}

/// Soap film: interference bands in blotchy patches.
TextureCanvas soap()
{
    TextureCanvas canvas = lensCanvas();
    canvas.addEverywhere([](int x, int y, float) {
        const float film = fractalNoise(cells(x, 300.0f), cells(y, 300.0f), kNoPeriod, kNoPeriod, 4, 113u);
        const float patch = smoothstep(0.45f, 0.7f, fractalNoise(cells(x, 220.0f), cells(y, 220.0f), kNoPeriod, kNoPeriod, 3, 127u));
        return 0.45f * patch * (0.5f + 0.5f * std::sin(film * 60.0f));
    });
    return canvas;
}

/// Viewfinder: frame corners, thirds, centre cross and circle, edge ticks.
TextureCanvas viewfinder()
{
    TextureCanvas canvas = lensCanvas();
    const float w = static_cast<float>(kLensTextureWidth);
    const float h = static_cast<float>(kLensTextureHeight);
    const float margin = 0.06f * w;
    const float arm = 0.07f * w;
    const float line = 1.3f;
    const float bright = 0.85f;
    const Spot corners[4] = {{margin, margin}, {w - margin, margin}, {margin, h - margin}, {w - margin, h - margin}};
    for (const Spot& corner : corners) {
        const float sx = corner.x < w * 0.5f ? 1.0f : -1.0f;
        const float sy = corner.y < h * 0.5f ? 1.0f : -1.0f;
        canvas.addLine(corner.x, corner.y, corner.x + sx * arm, corner.y, line, bright);
        canvas.addLine(corner.x, corner.y, corner.x, corner.y + sy * arm, line, bright);
    }
    for (int third = 1; third <= 2; ++third) {
        const float x = w * static_cast<float>(third) / 3.0f;
        const float y = h * static_cast<float>(third) / 3.0f;
        canvas.addLine(x, margin, x, h - margin, 0.9f, 0.2f);
        canvas.addLine(margin, y, w - margin, y, 0.9f, 0.2f);
    }
    const float cx = w * 0.5f;
    const float cy = h * 0.5f;
    canvas.addLine(cx - 30.0f, cy, cx + 30.0f, cy, line, bright);
    canvas.addLine(cx, cy - 30.0f, cx, cy + 30.0f, line, bright);
    canvas.addRing(cx, cy, 0.12f * h, line, 0.6f);
    for (float x = margin + arm * 1.5f; x < w - margin - arm * 1.5f; x += 40.0f) {
        canvas.addLine(x, margin, x, margin + 10.0f, 1.0f, 0.5f);
        canvas.addLine(x, h - margin - 10.0f, x, h - margin, 1.0f, 0.5f);
    }
    return canvas;
}

/// Water drops: a faint body, a bright rim and a highlight; some run.
TextureCanvas waterDrops()
{
    TextureCanvas canvas = lensCanvas();
    TextureRandom random(0x3A7E2);
    for (int i = 0; i < 220; ++i) {
        const Spot at = anywhere(random, canvas);
        const float radius = 4.0f + 41.0f * std::pow(random.uniform(), 2.5f);
        canvas.addDisc(at.x, at.y, radius, 2.0f, 0.08f);
        canvas.addRing(at.x, at.y, radius, random.range(1.2f, 2.0f), 0.5f);
        canvas.addDisc(at.x - 0.35f * radius, at.y - 0.35f * radius, 0.18f * radius, 1.5f, 0.8f);
        if (random.below(6) == 0) {
            const float run = random.range(2.0f, 6.0f) * radius;
            canvas.addLine(at.x, at.y + radius, at.x + random.range(-0.2f, 0.2f) * run, at.y + radius + run,
                           0.3f * radius, 0.12f);
        }
    }
    return canvas;
}

} // namespace

TextureCanvas drawTexture(std::int32_t id)
{
    switch (id) {
    case kTextureDiffraction: return diffractionNoise();
    case kTextureSpots: return diffractionSpots();
    case kTextureNoise: return plainNoise();
    case kTextureBokeh: return bokeh();
    case kTextureDirt: return dirt();
    case kTextureGrime: return grime();
    case kTextureDried: return dried();
    case kTextureDust: return dust();
    case kTextureFrozen: return frozen();
    case kTextureScratches: return scratches();
    case kTextureSalt: return salt();
    case kTextureSmudges: return smudges();
    case kTextureSoap: return soap();
    case kTextureViewfinder: return viewfinder();
    case kTextureWaterDrops:
    default: return waterDrops();
    }
}
