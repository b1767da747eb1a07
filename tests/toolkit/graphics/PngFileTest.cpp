/*
 * Writes buffers with writePngFile, then loads the result back or looks at what is left on disk.
 * The returned error value is false on success. A failed write must leave an existing file as it
 * was, create no directory and leave no temporary file.
 */
#include "toolkit/graphics/PngFile.h"

#include "support/TempDir.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using testing_support::TempDir;

std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PngFile, ReadsBackWithEveryPixelAndItsAlpha)
{
    ImageBuffer image;
    image.allocate(7, 5, true); // padded rows: only the pixels are written
    // Each channel stays within its byte: x * 37 + y reaches 226, x * 40 and y * 60 both reach
    // 240, so no value spills into the next.
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 7; ++x) {
            // Alpha 0 to 226, so fully transparent pixels keep their colour too.
            image.setPixel(static_cast<int>(x), static_cast<int>(y),
                           (x * 37 + y) << 24 | (x * 40) << 16 | (y * 60) << 8 | 7u);
        }
    }
    const TempDir dir;
    const std::string path = (dir / "preview.png").string();
    ASSERT_FALSE(writePngFile(image, path));

    ImageBuffer back;
    ASSERT_TRUE(back.loadFile(path.c_str(), false));
    ASSERT_EQ(back.width(), 7);
    ASSERT_EQ(back.height(), 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            EXPECT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(PngFile, FailuresAreReportedAndLeaveWhatWasThere)
{
    const TempDir dir;
    const std::filesystem::path kept = dir / "kept.png";
    std::ofstream(kept) << "old";

    const ImageBuffer empty;
    EXPECT_EQ(writePngFile(empty, kept.string()), std::errc::invalid_argument);
    EXPECT_EQ(contentsOf(kept), "old");

    ImageBuffer image;
    image.allocate(2, 2, false);
    EXPECT_TRUE(writePngFile(image, (dir / "missing" / "x.png").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_EQ(writePngFile(image, dir.string()), std::errc::is_a_directory);
    // The one entry expected is kept.png; a leftover from the failed writes would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";
}

} // namespace
