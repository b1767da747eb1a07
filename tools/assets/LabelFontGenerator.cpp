// Makes the glyph coverage of the toolkit's built-in label font: the
// printable ASCII characters 32 to 126 of DejaVu Sans, rasterised with
// FreeType at 11 pixels into 13-row cells whose widths (the advances) are
// fixed by the font header. Writes the whole font block (header and glyph
// strip) as a C++ byte list that toolkit/BuiltinLabelFont.cpp includes.
//
//   orv_label_font_generator FONT.ttf OUT.inc          writes OUT.inc
//   orv_label_font_generator --check FONT.ttf OUT.inc  fails when OUT.inc
//                                                      differs from the output

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kHeaderWords = 388;
constexpr int kGlyphHeight = 13;
constexpr int kStride = 556;
constexpr int kPixelSize = 11;
constexpr int kBaselineRow = 10; // rows 10 to 12 hold the descenders

// Column boundaries of the characters 32 to 126 (the last one ends the
// tilde); each glyph's width is also its advance.
constexpr std::array<std::int16_t, 96> kBoundaries = {
    0,   3,   5,   9,   16,  22,  32,  40,  43,  47,  50,  56,  63,  66,  70,  73,  77,  84,  91,  98,
    105, 112, 119, 126, 133, 140, 147, 150, 153, 160, 167, 174, 179, 189, 197, 203, 210, 217, 223, 229,
    236, 243, 246, 250, 257, 263, 272, 279, 287, 293, 301, 308, 314, 320, 327, 334, 344, 351, 358, 364,
    368, 372, 375, 382, 388, 391, 397, 403, 408, 414, 420, 424, 430, 436, 439, 443, 449, 452, 461, 467,
    473, 479, 485, 489, 494, 498, 504, 510, 519, 525, 531, 536, 540, 542, 546, 553};

using Strip = std::vector<std::uint8_t>;

struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace()
    {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

/// Rasterises one character into its cell: the ink is centred in the cell
/// on whole pixels, squeezed horizontally when it is wider than the cell.
bool renderGlyph(FT_Face face, char character, int cellLeft, int cellWidth, Strip& strip)
{
    if (FT_Load_Char(face, static_cast<FT_ULong>(character), FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        return false;
    }
    FT_Outline* const outline = &face->glyph->outline;
    if (outline->n_points == 0) {
        return true; // the space: no ink
    }
    FT_BBox box;
    FT_Outline_Get_CBox(outline, &box);
    const FT_Pos cell = static_cast<FT_Pos>(cellWidth) * 64;
    if (box.xMax - box.xMin > cell) {
        FT_Matrix squeeze{static_cast<FT_Fixed>(cell * 65536 / (box.xMax - box.xMin)), 0, 0, 0x10000};
        FT_Outline_Transform(outline, &squeeze);
        FT_Outline_Get_CBox(outline, &box);
    }
    const FT_Pos shift = ((cell - (box.xMax - box.xMin)) / 2 - box.xMin + 32) & ~FT_Pos{63};
    FT_Outline_Translate(outline, shift, 0);
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
        return false;
    }
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int left = face->glyph->bitmap_left;
    const int top = kBaselineRow - face->glyph->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= kGlyphHeight) {
            continue;
        }
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int x = left + static_cast<int>(col);
            if (x < 0 || x >= cellWidth) {
                continue;
            }
            const std::uint8_t value = bitmap.buffer[static_cast<std::ptrdiff_t>(row) * bitmap.pitch + col];
            strip[static_cast<std::size_t>(y * kStride + cellLeft + x)] = value;
        }
    }
    return true;
}

std::vector<std::int16_t> header()
{
    std::vector<std::int16_t> words(kHeaderWords, 0);
    words[1] = 10;
    words[2] = kGlyphHeight;
    words[3] = kStride;
    std::copy(kBoundaries.begin(), kBoundaries.end(), words.begin() + 4);
    return words; // word 100 (the end of character 127) stays 0
}

void appendBytes(std::ostringstream& out, const std::vector<std::uint8_t>& bytes, int perLine)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "%u,", static_cast<unsigned>(bytes[i]));
        out << text << ((i + 1) % static_cast<std::size_t>(perLine) == 0 || i + 1 == bytes.size() ? "\n" : " ");
    }
}

std::string generate(const char* fontPath, bool& ok)
{
    ok = false;
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0 || FT_New_Face(ft.library, fontPath, 0, &ft.face) != 0 ||
        FT_Set_Pixel_Sizes(ft.face, 0, kPixelSize) != 0) {
        std::cerr << "cannot open the font " << fontPath << "\n";
        return {};
    }
    Strip strip(static_cast<std::size_t>(kGlyphHeight * kStride), 0);
    for (int c = 32; c <= 126; ++c) {
        const int left = kBoundaries[static_cast<std::size_t>(c - 32)];
        const int width = kBoundaries[static_cast<std::size_t>(c - 31)] - left;
        if (!renderGlyph(ft.face, static_cast<char>(c), left, width, strip)) {
            std::cerr << "cannot render character " << c << "\n";
            return {};
        }
    }

    std::vector<std::uint8_t> headerBytes;
    for (const std::int16_t word : header()) {
        const auto u = static_cast<std::uint16_t>(word);
        headerBytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        headerBytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    std::ostringstream out;
    out << "// Generated by tools/assets/LabelFontGenerator.cpp from DejaVu Sans; do not edit.\n"
        << "// Header: " << kHeaderWords << " little-endian 16-bit words.\n";
    appendBytes(out, headerBytes, 16);
    out << "// Glyph strip: " << kGlyphHeight << " rows of " << kStride << " coverage bytes.\n";
    for (int row = 0; row < kGlyphHeight; ++row) {
        out << "// row " << row << "\n";
        appendBytes(out, Strip(strip.begin() + row * kStride, strip.begin() + (row + 1) * kStride), 20);
    }
    ok = true;
    return out.str();
}

} // namespace

int main(int argc, char** argv)
{
    const bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check) {
        std::cerr << "usage: " << argv[0] << " [--check] FONT.ttf OUT.inc\n";
        return 2;
    }
    const char* const fontPath = argv[check ? 2 : 1];
    const char* const outPath = argv[check ? 3 : 2];
    bool ok = false;
    const std::string text = generate(fontPath, ok);
    if (!ok) {
        return 1;
    }
    if (check) {
        std::ifstream in(outPath, std::ios::binary);
        const std::string committed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (committed != text) {
            std::cerr << outPath << " differs from the generator's output; rebuild it with the label_font_glyphs target\n";
            return 1;
        }
        return 0;
    }
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    out << text;
    return out ? 0 : 1;
}
