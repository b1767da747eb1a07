// Draws the light-name dialog's picture: a 620 x 240 24-bit bitmap of a
// small lens flare over near black, dark along the bottom where the dialog's
// field and buttons sit. Deterministic: the same bytes on every run.
//
//   orv-gen-dialog-art OUT.bmp

#include <FreeImage.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kWidth = 620;
constexpr int kHeight = 240;

struct Colour {
    double r;
    double g;
    double b;
};

/// The light and the point the flare's axis runs through.
constexpr double kLightX = 168.0;
constexpr double kLightY = 72.0;
constexpr double kAxisX = 330.0;
constexpr double kAxisY = 118.0;

struct Ghost {
    double along; ///< position on the axis: 0 the light, 1 the axis point
    double radius;
    Colour colour;
    double strength;
};

constexpr std::array<Ghost, 5> kGhosts = {{
    {0.55, 9.0, {0.55, 0.95, 0.65}, 0.22},
    {1.05, 24.0, {1.00, 0.70, 0.30}, 0.10},
    {1.45, 13.0, {0.65, 0.55, 1.00}, 0.16},
    {1.95, 38.0, {0.35, 0.85, 0.95}, 0.07},
    {2.30, 6.0, {1.00, 0.85, 0.60}, 0.25},
}};

double gaussian(double distance, double sigma)
{
    return std::exp(-(distance * distance) / (2.0 * sigma * sigma));
}

/// A disc with a soft rim, brighter towards its edge as lens ghosts are.
double ghostCoverage(double distance, double radius)
{
    const double edge = std::clamp((radius - distance) / 2.5 + 0.5, 0.0, 1.0);
    const double rim = 0.6 + 0.4 * std::clamp(distance / radius, 0.0, 1.0);
    return edge * rim;
}

Colour flareAt(double x, double y)
{
    const double dx = x - kLightX;
    const double dy = y - kLightY;
    const double r = std::hypot(dx, dy);
    Colour c{0.0, 0.0, 0.0};
    auto add = [&c](const Colour& colour, double amount) {
        c.r += colour.r * amount;
        c.g += colour.g * amount;
        c.b += colour.b * amount;
    };
    add({1.00, 0.78, 0.48}, 0.85 * gaussian(r, 26.0)); // warm glow
    add({1.00, 0.97, 0.92}, 1.00 * gaussian(r, 5.0));  // hot core
    // A horizontal streak, as anamorphic lenses draw.
    add({0.55, 0.68, 1.00}, 0.70 * gaussian(dy, 1.6) * std::exp(-std::fabs(dx) / 150.0));
    add({0.55, 0.68, 1.00}, 0.18 * gaussian(dy, 5.0) * std::exp(-std::fabs(dx) / 60.0));
    // A faint halo whose hue shifts across its width.
    add({0.9, 0.4, 0.3}, 0.10 * gaussian(r - 89.0, 2.5));
    add({0.3, 0.5, 1.0}, 0.10 * gaussian(r - 95.0, 2.5));
    // Ghosts along the axis through the light.
    for (const Ghost& ghost : kGhosts) {
        const double gx = kLightX + (kAxisX - kLightX) * ghost.along;
        const double gy = kLightY + (kAxisY - kLightY) * ghost.along;
        add(ghost.colour, ghost.strength * ghostCoverage(std::hypot(x - gx, y - gy), ghost.radius));
    }
    return c;
}

std::uint8_t toByte(double v)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.bmp\n", argv[0]);
        return 2;
    }
    FreeImage_Initialise(FALSE);
    FIBITMAP* const bitmap = FreeImage_Allocate(kWidth, kHeight, 24);
    if (bitmap == nullptr) {
        std::fprintf(stderr, "orv-gen-dialog-art: out of memory\n");
        return 1;
    }
    for (int y = 0; y < kHeight; ++y) {
        // FreeImage keeps the bottom row first.
        BYTE* pixel = FreeImage_GetScanLine(bitmap, kHeight - 1 - y);
        // The flare fades out over the band where the controls sit.
        const double keep = 1.0 - std::clamp((y - 130.0) / 40.0, 0.0, 1.0);
        for (int x = 0; x < kWidth; ++x, pixel += 3) {
            const double shade = 0.086 + 0.012 * (1.0 - y / static_cast<double>(kHeight)); // about 0x16
            const Colour background{shade, shade, shade * 1.08};
            const Colour flare = flareAt(x + 0.5, y + 0.5);
            // Screened over the background.
            pixel[FI_RGBA_RED] = toByte(1.0 - (1.0 - background.r) * (1.0 - flare.r * keep));
            pixel[FI_RGBA_GREEN] = toByte(1.0 - (1.0 - background.g) * (1.0 - flare.g * keep));
            pixel[FI_RGBA_BLUE] = toByte(1.0 - (1.0 - background.b) * (1.0 - flare.b * keep));
        }
    }
    const bool saved = FreeImage_Save(FIF_BMP, bitmap, argv[1], BMP_DEFAULT) != FALSE;
    FreeImage_Unload(bitmap);
    FreeImage_DeInitialise();
    if (!saved) {
        std::fprintf(stderr, "orv-gen-dialog-art: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
