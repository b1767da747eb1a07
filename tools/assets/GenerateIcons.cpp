// Draws the editor's interface icons that the toolkit's controls show and
// writes them as 32-bit PNG files (straight alpha) into the given folder,
// under the file names the editor looks for:
//   preset_x_16.png  the clear button of the search field (a grey disc with
//                    a white cross), also the library tiles' delete cross;
//   m_glass_16.png   the search field's magnifier;
//   lock_icon_16x16.png  the padlock of the library tiles that cannot be
//                    deleted;
//   list_icon.png    the element list's toggle between rows with previews
//                    and compact rows (three bullet lines);
//   icon_reset.png   the property rows' reset button (an arrow turning back
//                    on itself).
// Shapes are described by distance functions and sampled 8 x 8 per pixel,
// so every run writes the same bytes.
//
//   orv-gen-icons IMAGES_FOLDER

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int kSize = 16;
constexpr int kSamples = 8;

/// A straight-alpha colour with channels 0..1.
struct Colour {
    double r;
    double g;
    double b;
};

/// One layer of an icon: a shape (true inside) and its colour. Layers are
/// painted over each other in order.
struct Layer {
    std::function<bool(double x, double y)> inside;
    Colour colour;
};

double segmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

/// RGBA bytes of a 16 x 16 icon: each pixel's coverage per layer from its
/// 64 samples, composited "over" in straight alpha.
std::vector<std::uint8_t> render(const std::vector<Layer>& layers)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSize) * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            double r = 0.0;
            double g = 0.0;
            double b = 0.0;
            double a = 0.0;
            for (const Layer& layer : layers) {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        hits += layer.inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
                    }
                }
                const double coverage = static_cast<double>(hits) / (kSamples * kSamples);
                const double outA = coverage + a * (1.0 - coverage);
                if (outA > 0.0) {
                    r = (layer.colour.r * coverage + r * a * (1.0 - coverage)) / outA;
                    g = (layer.colour.g * coverage + g * a * (1.0 - coverage)) / outA;
                    b = (layer.colour.b * coverage + b * a * (1.0 - coverage)) / outA;
                }
                a = outA;
            }
            std::uint8_t* const p = &rgba[(static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4];
            const auto byte = [](double v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
            };
            p[0] = byte(r);
            p[1] = byte(g);
            p[2] = byte(b);
            p[3] = byte(a);
        }
    }
    return rgba;
}

std::vector<Layer> clearCross()
{
    const Colour grey{0x8C / 255.0, 0x8C / 255.0, 0x8C / 255.0};
    const Colour white{1.0, 1.0, 1.0};
    return {
        {[](double x, double y) { return std::hypot(x - 8.0, y - 8.0) <= 7.0; }, grey},
        {[](double x, double y) {
             return segmentDistance(x, y, 5.0, 5.0, 11.0, 11.0) <= 0.85 ||
                    segmentDistance(x, y, 11.0, 5.0, 5.0, 11.0) <= 0.85;
         },
         white},
    };
}

std::vector<Layer> magnifier()
{
    const Colour dark{0x6E / 255.0, 0x6E / 255.0, 0x6E / 255.0};
    return {
        {[](double x, double y) { return std::abs(std::hypot(x - 6.5, y - 6.5) - 4.2) <= 0.8; }, dark},
        {[](double x, double y) { return segmentDistance(x, y, 9.8, 9.8, 14.0, 14.0) <= 1.2; }, dark},
    };
}

std::vector<Layer> padlock()
{
    const Colour shackle{0xA8 / 255.0, 0xA8 / 255.0, 0xA8 / 255.0};
    const Colour body{0xD9 / 255.0, 0xA4 / 255.0, 0x2B / 255.0};
    const Colour keyhole{0x3A / 255.0, 0x2A / 255.0, 0x08 / 255.0};
    return {
        // The shackle: the upper half of a ring, its legs reaching into the body.
        {[](double x, double y) {
             const bool arc = y <= 6.0 && std::abs(std::hypot(x - 8.0, y - 6.0) - 3.4) <= 0.9;
             const bool legs = y > 6.0 && y <= 8.0 && (std::abs(x - 4.6) <= 0.9 || std::abs(x - 11.4) <= 0.9);
             return arc || legs;
         },
         shackle},
        {[](double x, double y) { return x >= 3.0 && x <= 13.0 && y >= 7.5 && y <= 15.0; }, body},
        {[](double x, double y) {
             return std::hypot(x - 8.0, y - 10.4) <= 1.2 || (std::abs(x - 8.0) <= 0.5 && y >= 10.4 && y <= 13.2);
         },
         keyhole},
    };
}

std::vector<Layer> listLines()
{
    const Colour light{0xC8 / 255.0, 0xC8 / 255.0, 0xC8 / 255.0};
    return {
        {[](double x, double y) {
             for (const double row : {4.0, 8.0, 12.0}) {
                 if (std::hypot(x - 3.0, y - row) <= 1.3 || (x >= 6.0 && x <= 14.0 && std::abs(y - row) <= 0.9)) {
                     return true;
                 }
             }
             return false;
         },
         light},
    };
}

std::vector<Layer> resetArrow()
{
    const Colour light{0xC8 / 255.0, 0xC8 / 255.0, 0xC8 / 255.0};
    constexpr double kPi = 3.14159265358979323846;
    return {
        // Three quarters of a ring, open at the top right, where the head
        // points back along it.
        {[kPi](double x, double y) {
             const double angle = std::atan2(y - 8.5, x - 8.0);
             const bool open = angle > -kPi / 2.0 && angle < 0.0;
             return !open && std::abs(std::hypot(x - 8.0, y - 8.5) - 5.0) <= 1.0;
         },
         light},
        {[](double x, double y) {
             // A triangle with its tip at (12.5, 8) pointing down, its base
             // across the ring's open end.
             const double u = y - 3.0;
             return u >= 0.0 && u <= 5.0 && std::abs(x - 12.5) <= (5.0 - u) * 0.7 + 0.2;
         },
         light},
    };
}

/// Writes RGBA rows (top first) as a 32-bit PNG.
bool savePng(const std::vector<std::uint8_t>& rgba, const std::filesystem::path& path)
{
    using Bitmap = std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)>;
    const Bitmap bitmap(FreeImage_Allocate(kSize, kSize, 32), &FreeImage_Unload);
    if (!bitmap) {
        return false;
    }
    for (int y = 0; y < kSize; ++y) {
        // FreeImage stores rows bottom-up, pixels as B, G, R, A.
        BYTE* const row = FreeImage_GetScanLine(bitmap.get(), kSize - 1 - y);
        for (int x = 0; x < kSize; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
            const std::uint8_t* const p = &rgba[at];
            row[x * 4 + FI_RGBA_RED] = p[0];
            row[x * 4 + FI_RGBA_GREEN] = p[1];
            row[x * 4 + FI_RGBA_BLUE] = p[2];
            row[x * 4 + FI_RGBA_ALPHA] = p[3];
        }
    }
    return FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), PNG_DEFAULT) != FALSE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: orv-gen-icons IMAGES_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "orv-gen-icons: cannot make %s\n", folder.c_str());
        return 1;
    }
    struct Icon {
        const char* fileName;
        std::vector<Layer> layers;
    };
    const Icon icons[] = {{"preset_x_16.png", clearCross()}, {"m_glass_16.png", magnifier()},
                          {"lock_icon_16x16.png", padlock()}, {"list_icon.png", listLines()},
                          {"icon_reset.png", resetArrow()}};
    for (const Icon& icon : icons) {
        const std::filesystem::path path = folder / icon.fileName;
        if (!savePng(render(icon.layers), path)) {
            std::fprintf(stderr, "orv-gen-icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
