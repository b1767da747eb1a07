#include "platform/UserImageFile.h"

#include "support/ImageFileFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using platform::loadUserImage;
using platform::readUserImageHeader;
using testing_support::writeFileBytes;

TEST(UserImageFile, SoundFilesAreSizedFromTheirHeaderAndLoaded)
{
    const testing_support::TempDir dir;
    writeFileBytes(dir / "sound.exr", testing_support::soundExrFile());
    writeFileBytes(dir / "largest.png", testing_support::pngClaiming(16384, 1));
    std::string error;

    const auto exr = readUserImageHeader((dir / "sound.exr").c_str(), error);
    ASSERT_TRUE(exr.has_value()) << error;
    EXPECT_EQ(exr->format, FIF_EXR);
    EXPECT_EQ(exr->width, 13u);
    EXPECT_EQ(exr->height, 9u);
    const platform::FreeImageBitmap bitmap = loadUserImage((dir / "sound.exr").c_str(), error);
    ASSERT_NE(bitmap, nullptr) << error;
    EXPECT_EQ(FreeImage_GetImageType(bitmap.get()), FIT_RGBAF);
    EXPECT_EQ(FreeImage_GetWidth(bitmap.get()), 13u);
    const auto* first = reinterpret_cast<const float*>(FreeImage_GetBits(bitmap.get()));
    EXPECT_EQ(first[1], 1.0f / 16.0f);
    EXPECT_EQ(first[3], 3.0f / 16.0f);

    // A side of exactly the largest size passes the header; its missing
    // pixels then fail the decoding.
    const auto largest = readUserImageHeader((dir / "largest.png").c_str(), error);
    ASSERT_TRUE(largest.has_value()) << error;
    EXPECT_EQ(largest->width, 16384u);
    EXPECT_EQ(loadUserImage((dir / "largest.png").c_str(), error), nullptr);
    EXPECT_EQ(error, "cannot read " + (dir / "largest.png").string() + " as an image");
}

// FreeImage never returns from the cut OpenEXR file and fills 14 GB for the
// 60000 x 60000 claim of a PNG of some 70 bytes: each must be refused before it sees
// them.
TEST(UserImageFile, DamagedAndOversizedFilesAreRefusedWithAClearMessage)
{
    const testing_support::TempDir dir;
    const std::vector<std::uint8_t> cut = testing_support::exrCutInsideItsHeader();
    writeFileBytes(dir / "cut.exr", cut);
    writeFileBytes(dir / "cut-exr.png", cut);
    writeFileBytes(dir / "huge.png", testing_support::pngClaiming(60000, 60000));
    writeFileBytes(dir / "wide.png", testing_support::pngClaiming(16385, 1));
    writeFileBytes(dir / "text.exr", std::vector<std::uint8_t>{'t', 'e', 'x', 't', ' ', 'o', 'n', 'l', 'y'});
    writeFileBytes(dir / "text.txt", std::vector<std::uint8_t>{'t', 'e', 'x', 't'});
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    const std::string cutProblem = " as OpenEXR: the attribute \"channels\" claims 73 bytes, more than the file holds";

    struct Case {
        std::string name;
        std::string message; ///< after the path
    };
    const std::vector<Case> cases = {
        {"cut.exr", cutProblem},
        {"cut-exr.png", cutProblem},
        {"huge.png", ": it claims 60000x60000 pixels, more than 16384 on a side"},
        {"wide.png", ": it claims 16385x1 pixels, more than 16384 on a side"},
        {"text.exr", " as OpenEXR: it does not start with the OpenEXR magic number"},
        {"text.txt", " as an image"},
        {"missing.png", ": No such file or directory"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        std::string error;
        EXPECT_EQ(loadUserImage(path.c_str(), error), nullptr) << c.name;
        EXPECT_EQ(error, "cannot read " + path + c.message);
    }
    // The header alone tells what a PNG claims, for callers with a cap of
    // their own; a damaged OpenEXR header is refused there already.
    std::string error;
    const auto huge = readUserImageHeader((dir / "huge.png").c_str(), error);
    ASSERT_TRUE(huge.has_value()) << error;
    EXPECT_EQ(huge->width, 60000u);
    EXPECT_FALSE(readUserImageHeader((dir / "cut.exr").c_str(), error).has_value());
    EXPECT_EQ(error, "cannot read " + (dir / "cut.exr").string() + cutProblem);
    // A pipe nobody writes to is never waited on.
    for (const std::string& path : {dir.string(), (dir / "pipe.png").string()}) {
        EXPECT_EQ(loadUserImage(path.c_str(), error), nullptr);
        EXPECT_EQ(error, path + " is not a regular file");
    }
}

} // namespace
