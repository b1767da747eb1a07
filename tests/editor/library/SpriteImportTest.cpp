/*
 * These tests check that importing a picture into an element either replaces the old picture
 * completely or leaves it untouched and says why. Each one writes its files into a temporary
 * folder, starts from an `OldSprite` with a recognisable pixel, runs the import and looks at the
 * same image record afterwards. The message for the user and the detailed reason are separate
 * texts, so they are checked separately.
 */
#include "editor/library/SpriteImport.h"

#include "support/ImageFileFixtures.h"
#include "support/TempDir.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using testing_support::TempDir;

/// A PNG of the given size, every pixel opaque (r, g, b) = (1, 2, 3).
std::string writePicture(const TempDir& dir, const std::string& name, int width, int height)
{
    FIBITMAP* const bitmap = FreeImage_Allocate(width, height, 32);
    for (int y = 0; y < height; ++y) {
        // Rows are reached through FreeImage since their memory layout is its own. It stores them
        // bottom up, which does not matter here because all pixels are alike.
        BYTE* p = FreeImage_GetScanLine(bitmap, y);
        for (int x = 0; x < width; ++x, p += 4) {
            // The index constants hide the platform's byte order, so the colour is right wherever
            // this runs.
            p[FI_RGBA_RED] = 1;
            p[FI_RGBA_GREEN] = 2;
            p[FI_RGBA_BLUE] = 3;
            p[FI_RGBA_ALPHA] = 255;
        }
    }
    const std::string path = (dir / name).string();
    FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0);
    FreeImage_Unload(bitmap);
    return path;
}

/// An element image holding one 1 x 1 pixel, freed with the record.
struct OldSprite {
    // Describes a valid 1 x 1 image by hand: one pixel of four bytes, hence a row of 4 bytes. The
    // pixels come from malloc because the record owns and releases them.
    OldSprite()
    {
        record.image.imageFormat = kImageFormatBGRA;
        record.image.imageWidth = 1;
        record.image.imageHeight = 1;
        record.image.imageRowBytes = 4;
        record.image.imagePixels = static_cast<std::uint8_t*>(std::malloc(4));
        // A marker that differs from the bytes 1, 2, 3 and 255 of the test pictures, so an
        // overwritten pixel is noticed. The other three bytes are not set and must not be
        // compared.
        record.image.imagePixels[0] = 0x5A;
    }
    QFElementRecord record;
};

TEST(SpriteImport, PicturesUpToTheCapReplaceTheOldOne)
{
    const TempDir dir;
    OldSprite old;
    // The width is exactly the cap, which must still load.
    const std::string path = writePicture(dir, "edge.png", ORV::kMaxSpriteSide, 2);
    ASSERT_EQ(ORV::importSpriteImage(path, old.record.image), ORV::SpriteImport::Loaded);
    EXPECT_EQ(old.record.image.imageFormat, kImageFormatBGRA);
    EXPECT_EQ(old.record.image.imageWidth, ORV::kMaxSpriteSide);
    EXPECT_EQ(old.record.image.imageHeight, 2);
    // Four bytes for each pixel: with a cap of 4096 a row takes 16384 bytes.
    EXPECT_EQ(old.record.image.imageRowBytes, ORV::kMaxSpriteSide * 4);
    const std::uint8_t* const first = old.record.image.imagePixels;
    // The picture was written with red 1 and blue 3, and the import stores blue first.
    EXPECT_EQ(first[0], 3); // blue
    EXPECT_EQ(first[2], 1); // red
    // Success has no message, so an empty text means there is nothing to show.
    EXPECT_EQ(ORV::spriteImportMessage(ORV::SpriteImport::Loaded, path), "");
}

TEST(SpriteImport, FailuresKeepTheOldPictureAndSayWhy)
{
    const TempDir dir;
    const std::string garbage = (dir / "garbage.png").string();
    std::ofstream(garbage) << "not a picture";
    // FreeImage's OpenEXR reader never returns on the cut file; the PNG's
    // header claims 60000 x 60000 pixels.
    const std::string cutExr = (dir / "cut.exr").string();
    testing_support::writeFileBytes(cutExr, testing_support::exrCutInsideItsHeader());
    const std::string hugePng = (dir / "huge.png").string();
    testing_support::writeFileBytes(hugePng, testing_support::pngClaiming(60000, 60000));
    struct Case {
        std::string path;
        ORV::SpriteImport result;
        std::string reason; ///< in the image reader's words
    };
    // The first two cases pass the cap by one pixel on one side only, so width and height are each
    // checked. Building the table also writes those pictures.
    const Case cases[] = {
        {writePicture(dir, "wide.png", ORV::kMaxSpriteSide + 1, 1), ORV::SpriteImport::TooLarge,
         "it is 4097 x 1 pixels"},
        {writePicture(dir, "high.png", 1, ORV::kMaxSpriteSide + 1), ORV::SpriteImport::TooLarge,
         "it is 1 x 4097 pixels"},
        {hugePng, ORV::SpriteImport::TooLarge, "it is 60000 x 60000 pixels"},
        {garbage, ORV::SpriteImport::Unreadable, "cannot read " + garbage + " as an image"},
        {cutExr, ORV::SpriteImport::Unreadable,
         "cannot read " + cutExr + " as OpenEXR: the attribute \"channels\" claims 73 bytes, more than the file holds"},
        {(dir / "missing.png").string(), ORV::SpriteImport::Unreadable,
         "cannot read " + (dir / "missing.png").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new old picture for each case, so that damage done by one cannot hide or cause a
        // failure in the next.
        OldSprite old;
        std::string reason;
        // The reason is an optional output; the test above leaves it out.
        EXPECT_EQ(ORV::importSpriteImage(c.path, old.record.image, &reason), c.result);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(old.record.image.imageWidth, 1);
        // The marker byte shows that the old pixels are still there, not just the old sizes.
        EXPECT_EQ(old.record.image.imagePixels[0], 0x5A);
    }
    // This text names the file but not the cause, while the one for large pictures also tells the
    // limit.
    EXPECT_EQ(ORV::spriteImportMessage(ORV::SpriteImport::Unreadable, "/x/a.png"),
              "Error importing '/x/a.png' as a sprite");
    EXPECT_EQ(ORV::spriteImportMessage(ORV::SpriteImport::TooLarge, "/x/a.png"),
              "The image '/x/a.png' is too large for a sprite: it may be at most 4096 pixels wide and high.");
}

} // namespace
