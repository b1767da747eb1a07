#include "tools/assets/TextureRecipes.h"

#include "render/pixels/QFTextureCache.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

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
    std::vector<PathPoint> points;
    points.reserve(static_cast<std::size_t>(segments) + 1);
    Spot at = start;
    for (int i = 0; i <= segments; ++i) {
        // Strength varies along the stroke, like a real scratch or fibre.
        const float along = 0.6f + 0.4f * std::sin(static_cast<float>(i) * 0.7f + intensity * 10.0f);
        points.push_back({at.x, at.y, intensity * along});
        if (i < segments) {
            heading += random.range(-bend, bend);
            at = {at.x + step * std::cos(heading), at.y + step * std::sin(heading)};
        }
    }
    canvas.addPath(points, width, false);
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

/// A faint greasy film: soft blotches stretched along a slant, as a wipe
/// leaves them, reaching `strength` where the film is thickest.
void addHaze(TextureCanvas& canvas, float strength, std::uint32_t seed)
{
    canvas.addEverywhere([&](int x, int y, float) {
        // Coordinates turned by about 25 degrees and stretched threefold along
        // the wipe.
        const float along = 0.9f * static_cast<float>(x) + 0.42f * static_cast<float>(y);
        const float across = -0.42f * static_cast<float>(x) + 0.9f * static_cast<float>(y);
        const float film = fractalNoise(along / 540.0f, across / 180.0f, kNoPeriod, kNoPeriod, 5, seed);
        return strength * smoothstep(0.45f, 0.8f, film);
    });
}

/// Fine grain in everything drawn: each value varies by up to ±`depth` of
/// itself from pixel to pixel, so that smooth fills break up into the grain
/// of real dirt instead of showing steps once the engine quantises them.
void addGrain(TextureCanvas& canvas, float depth, std::uint32_t seed)
{
    // At whole lattice coordinates value noise is one independent value per
    // pixel.
    canvas.mapEverywhere([&](int x, int y, float value) {
        const float white = valueNoise(static_cast<float>(x), static_cast<float>(y), kNoPeriod, kNoPeriod, seed);
        return value * (1.0f + depth * (2.0f * white - 1.0f));
    });
}

/// One out-of-focus speck: a disc with a soft edge, its fill a little
/// uneven and rising towards a brighter rim, as spherical aberration draws
/// a defocused point.
void addBokehDisc(TextureCanvas& canvas, Spot at, float radius, float strength, float rim, std::uint32_t seed)
{
    const float softness = 0.06f * radius + 0.8f;
    canvas.addAround(at.x, at.y, radius + softness, radius + softness, [&](float dx, float dy) {
        const float d = std::hypot(dx, dy);
        const float inside = smoothstep(radius + softness, radius - softness, d);
        if (inside <= 0.0f) {
            return 0.0f;
        }
        const float t = std::min(d / radius, 1.0f);
        const float mottle = 0.7f + 0.6f * fractalNoise((at.x + dx) / 9.0f, (at.y + dy) / 9.0f, kNoPeriod, kNoPeriod, 2, seed);
        const float fill = (0.55f + 0.45f * t * t) * mottle;
        const float edge = rim * std::exp(-std::pow((d - radius + softness) / (0.6f * softness + 0.6f), 2.0f));
        return strength * inside * (fill + edge);
    });
}

/// Bokeh: dust on the front glass seen out of focus: soft discs of many
/// sizes, most of them small, gathered in drifts, over a faint greasy haze.
TextureCanvas bokeh()
{
    TextureCanvas canvas = lensCanvas();
    addHaze(canvas, 0.1f, 71u);
    TextureRandom random(0xB0CE);
    int placed = 0;
    while (placed < 650) {
        const Spot at = anywhere(random, canvas);
        // Dust gathers in drifts: a spot is kept with the chance the drift
        // noise gives there.
        const float drift = fractalNoise(at.x / 420.0f, at.y / 420.0f, kNoPeriod, kNoPeriod, 3, 73u);
        if (random.uniform() > smoothstep(0.3f, 0.7f, drift)) {
            continue;
        }
        ++placed;
        const float radius = 3.0f + 62.0f * std::pow(random.uniform(), 3.0f);
        // A large disc spreads the light of its speck over more glass.
        const float strength = random.range(0.4f, 1.0f) * std::min(1.0f, 14.0f / (radius + 6.0f));
        const float rim = random.below(3) == 0 ? 0.0f : random.range(0.3f, 0.8f);
        addBokehDisc(canvas, at, radius, 0.8f * strength, rim, static_cast<std::uint32_t>(placed));
    }
    addGrain(canvas, 0.12f, 79u);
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
        std::vector<PathPoint> rim;
        for (int i = 0; i <= kSteps; ++i) {
            const float angle = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(kSteps);
            const float wobble = 0.75f + 0.5f * valueNoise(static_cast<float>(i % kSteps) * 0.25f, 0.0f, kSteps / 4, 1, seed);
            rim.push_back({centre.x + radius * wobble * std::cos(angle), centre.y + radius * wobble * std::sin(angle), edge});
        }
        canvas.addPath(rim, width, true);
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

/// A fingerprint: loops of fine ridges in a soft oval `size` pixels long,
/// wandering and broken up like the greasy print a finger leaves.
void addFingerprint(TextureCanvas& canvas, Spot at, float size, float tilt, float strength, std::uint32_t seed)
{
    constexpr float kRidgeSpacing = 7.0f;
    const float across = 0.7f * size;
    canvas.addAround(at.x, at.y, size, size, [&](float dx, float dy) {
        const float ex = dx * std::cos(tilt) + dy * std::sin(tilt);
        const float ey = -dx * std::sin(tilt) + dy * std::cos(tilt);
        const float q = std::hypot(ex / size, ey / across);
        const float envelope = smoothstep(1.0f, 0.4f, q);
        if (envelope <= 0.0f) {
            return 0.0f;
        }
        const float x = at.x + dx;
        const float y = at.y + dy;
        const float wander = 3.0f * fractalNoise(x / 60.0f, y / 60.0f, kNoPeriod, kNoPeriod, 3, seed);
        const float ridges = 0.5f + 0.5f * std::cos(2.0f * kPi * (q * size / kRidgeSpacing + wander));
        const float broken = smoothstep(0.3f, 0.6f, fractalNoise(x / 14.0f, y / 14.0f, kNoPeriod, kNoPeriod, 3, seed + 1u));
        return strength * envelope * (0.5f + 0.5f * ridges * broken);
    });
}

/// A wipe: an arc of fine parallel streaks that a cloth drags across the
/// glass, `width` pixels wide on a circle of `radius` about `centre`, over
/// `span` radians from `start`.
void addWipe(TextureCanvas& canvas, Spot centre, float radius, float start, float span, float width, float strength,
             std::uint32_t seed)
{
    const float middle = start + 0.5f * span;
    const Spot mid{centre.x + radius * std::cos(middle), centre.y + radius * std::sin(middle)};
    const float reach = radius * 0.5f * span + width;
    canvas.addAround(mid.x, mid.y, reach, reach, [&](float dx, float dy) {
        const float x = mid.x + dx - centre.x;
        const float y = mid.y + dy - centre.y;
        const float d = std::hypot(x, y);
        const float off = (d - radius) / width;
        if (std::abs(off) > 1.0f) {
            return 0.0f;
        }
        // Angle from the middle of the arc, in -π..π.
        const float angle = std::remainder(std::atan2(y, x) - middle, 2.0f * kPi);
        const float ends = smoothstep(0.5f * span, 0.3f * span, std::abs(angle));
        // Streaks: noise that changes fast across the arc and slowly along it.
        const float streaks = fractalNoise(d / 2.5f, angle * radius / 150.0f, kNoPeriod, kNoPeriod, 3, seed);
        return strength * ends * (1.0f - off * off) * smoothstep(0.35f, 0.7f, streaks);
    });
}

/// Smudges: greasy fingerprints and the arcs a wiping cloth leaves, over a
/// faint haze.
TextureCanvas smudges()
{
    TextureCanvas canvas = lensCanvas();
    addHaze(canvas, 0.05f, 83u);
    TextureRandom random(0x5A0D6E);
    for (int print = 0; print < 14; ++print) {
        const Spot at = anywhere(random, canvas);
        addFingerprint(canvas, at, random.range(60.0f, 150.0f), random.range(0.0f, kPi), random.range(0.05f, 0.12f),
                       89u + 2u * static_cast<std::uint32_t>(print));
    }
    for (int wipe = 0; wipe < 9; ++wipe) {
        const Spot centre = anywhere(random, canvas);
        addWipe(canvas, centre, random.range(250.0f, 800.0f), random.range(0.0f, 2.0f * kPi), random.range(0.5f, 1.3f),
                random.range(30.0f, 110.0f), random.range(0.05f, 0.12f), 131u + static_cast<std::uint32_t>(wipe));
    }
    addGrain(canvas, 0.12f, 97u);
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
