/*
 * Checks the header examination that decides whether an OpenEXR file may go on to a decoder. Small
 * helpers build files byte by byte: words and text form attributes, attributes form a header, and
 * exrFile adds the magic number, the flags and an offset table. The check gets the first bytes of
 * a file, the file's full size and the largest side allowed, and answers sound, damaged or in need
 * of more bytes. The tests change one thing at a time in a sound file and compare the verdict, and
 * often the exact message.
 */
#include "platform/OpenExrHeader.h"

#include "support/ImageFileFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::checkOpenExrHeader;
using platform::OpenExrHeaderCheck;
using Verdict = OpenExrHeaderCheck::Verdict;
using Bytes = std::vector<std::uint8_t>;

// The limit for width and height passed to every check here; the "claimed size" case goes beyond
// it with 60000.
constexpr std::uint32_t kLargestSide = 16384;
// The flag for tiled files, combined with the version number in the header's second word: 2 |
// 0x200 is stored as the bytes 02 02 00 00.
constexpr std::uint32_t kTiled = 0x200;

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(std::string_view characters)
{
    // No terminating zero is added. Callers append Bytes{0} where the format wants one, and can
    // leave it out to build a name without an end.
    return Bytes(characters.begin(), characters.end());
}

/// Little-endian 32-bit words.
Bytes words(std::initializer_list<std::int64_t> values)
{
    // The values are 64 bits wide so that negative coordinates and unsigned words above 31 bits
    // can both be passed; the low 32 bits are kept.
    Bytes bytes;
    for (const std::int64_t value : values) {
        for (int i = 0; i < 4; ++i) {
            // Converting to unsigned first gives negative values their two's complement bytes. The
            // magic number 20000630 is 0x01312F76 and comes out as 76 2F 31 01, and -2147483648 as
            // 00 00 00 80.
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i)));
        }
    }
    return bytes;
}

/// Name, type, size and value of one attribute.
Bytes attribute(std::string_view name, std::string_view type, const Bytes& value)
{
    // The size is taken from the value, so it is correct by construction; cases that need a false
    // size overwrite it afterwards. An int named "n" takes 2 + 4 + 4 + 4 = 14 bytes, with its size
    // field at offsets 6 to 9.
    return text(name) + Bytes{0} + text(type) + Bytes{0} + words({static_cast<std::int64_t>(value.size())}) + value;
}

/// A channel list of half channels sampled at every pixel.
Bytes channels(std::initializer_list<std::string_view> names)
{
    Bytes list;
    for (const std::string_view name : names) {
        // Pixel type 1 is half. After the name and its zero come 16 bytes: the type, four bytes
        // left at zero, and the sampling rates across and down. A channel with a one-letter name
        // thus takes 18 bytes.
        list = list + text(name) + Bytes{0} + words({1}) + Bytes{0, 0, 0, 0} + words({1, 1});
    }
    // An empty name ends the list, so four one-letter channels make 4 x 18 + 1 = 73 bytes.
    return list + Bytes{0};
}

Bytes box(std::int64_t xMin, std::int64_t yMin, std::int64_t xMax, std::int64_t yMax)
{
    // Both corners belong to the window, which is why a 13 x 9 image runs from 0, 0 to 12, 8.
    return words({xMin, yMin, xMax, yMax});
}

/// The attributes of a width x height image of four half channels.
std::vector<Bytes> imageAttributes(std::int64_t width, std::int64_t height, std::uint8_t compression)
{
    // Tests replace or pick attributes by their position here: 0 channels, 1 compression, 2 data
    // window, 3 display window. A new attribute belongs at the end, or those indices shift.
    return {attribute("channels", "chlist", channels({"A", "B", "G", "R"})),
            attribute("compression", "compression", {compression}),
            attribute("dataWindow", "box2i", box(0, 0, width - 1, height - 1)),
            attribute("displayWindow", "box2i", box(0, 0, width - 1, height - 1)),
            attribute("lineOrder", "lineOrder", {0})};
}

/// Magic number, version and flags, the attributes, the end of the list,
/// and room for `chunks` offsets.
Bytes exrFile(const std::vector<Bytes>& attributes, std::uint32_t flags, std::size_t chunks)
{
    Bytes file = words({20000630, 2 | flags});
    for (const Bytes& a : attributes) {
        file = file + a;
    }
    // The single zero is an empty attribute name, which ends the list. Each offset takes 8 bytes
    // and stays zero: the check asks for room for the table and does not judge the offsets in it.
    return file + Bytes{0} + Bytes(8 * chunks, 0);
}

/// A 13 x 9 image without compression: one chunk per scan line.
Bytes soundFile()
{
    // The table makes up the last 9 x 8 = 72 bytes, preceded by the one byte that ends the list.
    // Tests subtract these sizes to find places in the file.
    return exrFile(imageAttributes(13, 9, 0), 0, 9);
}

OpenExrHeaderCheck checkWhole(const Bytes& file)
{
    // The head is the whole file here, so a header that runs out of bytes is damaged and cannot
    // ask for more.
    return checkOpenExrHeader(file, file.size(), kLargestSide);
}

TEST(OpenExrHeader, SoundFilesAreSizedByTheirDataWindow)
{
    const OpenExrHeaderCheck written = checkWhole(testing_support::soundExrFile());
    EXPECT_EQ(written.verdict, Verdict::Sound) << written.problem;
    EXPECT_EQ(written.width, 13u);
    EXPECT_EQ(written.height, 9u);

    std::vector<Bytes> shifted = imageAttributes(1, 1, 0);
    // The left edge is the smallest 32-bit value and the right edge -2147483549, so the width is
    // 99 + 1 = 100, and the height 104 - 100 + 1 = 5. The display window stays 1 x 1, which shows
    // that the size does not come from it.
    shifted[2] = attribute("dataWindow", "box2i", box(-2147483647 - 1, 100, -2147483647 + 98, 104));
    // Two pixels by one at 4 bytes each give the 8 bytes that follow the two dimensions.
    shifted.push_back(attribute("preview", "preview", words({2, 1}) + Bytes(8, 7)));
    shifted.push_back(attribute("names", "stringvector", words({2}) + text("ab") + words({0})));
    shifted.push_back(attribute("owner", "string", text("")));
    shifted.push_back(attribute("weights", "floatvector", words({0, 0})));
    // A type the check does not know is accepted and passed over by its size.
    shifted.push_back(attribute("custom", "someOtherType", Bytes(5, 1)));
    // A name of 255 characters is still accepted, while the type name of 256 characters in the
    // damaged cases counts as having no end.
    shifted.push_back(attribute(std::string(255, 'n'), "int", words({1})));
    const OpenExrHeaderCheck check = checkWhole(exrFile(shifted, 0, 5));
    EXPECT_EQ(check.verdict, Verdict::Sound) << check.problem;
    EXPECT_EQ(check.width, 100u);
    EXPECT_EQ(check.height, 5u);
}

// A decoder that reads on past the end of the file inside the header never
// returns: every cut before the end of the offset table must be refused, and
// a head shorter than the file must ask for more while inside the header.
TEST(OpenExrHeader, EveryCutBeforeTheEndOfTheOffsetTableIsRefused)
{
    const Bytes file = soundFile();
    // The first byte after the header, where the offset table begins.
    const std::size_t headerEnd = file.size() - 9 * 8;
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
        const std::span<const std::uint8_t> head(file.data(), cut);
        EXPECT_EQ(checkOpenExrHeader(head, cut, kLargestSide).verdict, Verdict::Damaged) << cut;
        // The same head, now with the real file size. Once the header is complete the verdict is
        // sound although the table is not in the head, because the table's room is measured
        // against the file size.
        const OpenExrHeaderCheck partOfTheFile = checkOpenExrHeader(head, file.size(), kLargestSide);
        EXPECT_EQ(partOfTheFile.verdict, cut < headerEnd ? Verdict::NeedsMoreBytes : Verdict::Sound) << cut;
    }
    EXPECT_EQ(checkWhole(file).verdict, Verdict::Sound);
    EXPECT_EQ(checkWhole(testing_support::exrCutInsideItsHeader()).problem,
              "the attribute \"channels\" claims 73 bytes, more than the file holds");
}

TEST(OpenExrHeader, DamagedHeadersAreRefusedWithTheirProblemNamed)
{
    const auto with = [](std::size_t index, const Bytes& replacement) {
        std::vector<Bytes> attributes = imageAttributes(13, 9, 0);
        attributes[index] = replacement;
        return exrFile(attributes, 0, 9);
    };
    // The extra attribute goes last, so it starts where the end of the list was in soundFile(): at
    // its size - 72 - 1.
    const auto plus = [](const Bytes& extra) {
        std::vector<Bytes> attributes = imageAttributes(13, 9, 0);
        attributes.push_back(extra);
        return exrFile(attributes, 0, 9);
    };
    // Overwrites bytes in a copy without growing it, so the place and the bytes must lie within
    // the file.
    const auto bytesOf = [](Bytes file, std::size_t at, const Bytes& bytes) {
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
        return file;
    };
    Bytes claimsTooMuch = soundFile();
    claimsTooMuch.resize(claimsTooMuch.size() - 9 * 8 - 1); // the list's end and the offsets gone
    claimsTooMuch = claimsTooMuch + attribute("huge", "opaque", {}) + Bytes{0};
    // The last five bytes are the size field, zero so far as the value is empty, and the end of
    // the list. The field is raised to 2147483647 with nothing behind it.
    std::copy_n(words({0x7FFFFFFF}).begin(), 4, claimsTooMuch.end() - 5);
    // 18 bytes a pixel where four float channels take 16.
    std::vector<Bytes> nineChannels = imageAttributes(16384, 16384, 0);
    nineChannels[0] = attribute("channels", "chlist", channels({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    // 16384 x 16384 x 18 is 4831838208 bytes, above the limit of 4294967296. The file has no
    // offsets at all, so the expected message also shows that this is checked before the table.
    const Bytes nineHalfChannelsAtTheLargestSize = exrFile(nineChannels, 0, 0);
    Bytes unterminatedList = soundFile();
    unterminatedList.resize(unterminatedList.size() - 9 * 8 - 1);
    // No zero follows the 300 characters, so the search for the name's end has to stop by itself.
    unterminatedList = unterminatedList + Bytes(300, 'x');

    struct Case {
        const char* what;
        Bytes file;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"magic", bytesOf(soundFile(), 0, {0x76, 0x2F, 0x31, 0x02}),
         "it does not start with the OpenEXR magic number"},
        {"version", bytesOf(soundFile(), 4, {3}), "its format version is 3, not 2"},
        {"multi-part", bytesOf(soundFile(), 5, {0x10}),
         "it is a multi-part or deep-data file, or has flags that do not exist"},
        {"deep", bytesOf(soundFile(), 5, {0x08}),
         "it is a multi-part or deep-data file, or has flags that do not exist"},
        {"name", unterminatedList, "an attribute name has no end"},
        {"type name", plus(text("x") + Bytes{0} + Bytes(256, 't')), "the type name of \"x\" has no end"},
        {"size", claimsTooMuch, "the attribute \"huge\" claims 2147483647 bytes, more than the file holds"},
        // The size field's highest byte, after "n" and "int" and their ends.
        {"negative size", bytesOf(plus(attribute("n", "int", words({1}))), soundFile().size() - 72 - 1 + 9, {0xFF}),
         "the attribute \"n\" claims -16777212 bytes, more than the file holds"},
        {"fixed size", plus(attribute("pixelAspectRatio", "float", Bytes(5, 0))),
         "the attribute \"pixelAspectRatio\" holds 5 bytes where its type float takes 4"},
        {"window type", with(2, attribute("dataWindow", "box2f", Bytes(16, 0))),
         "the attribute \"dataWindow\" is a box2f, not a box2i"},
        {"channel list end",
         with(0, attribute("channels", "chlist", text("R") + Bytes{0} + words({1, 0, 1, 1}) + Bytes{'G'})),
         "the attribute \"channels\" is a channel list without its end"},
        {"channel list stray bytes", with(0, attribute("channels", "chlist", channels({"R"}) + Bytes{1, 2})),
         "the attribute \"channels\" is a channel list with bytes after its end"},
        {"channel cut", with(0, attribute("channels", "chlist", text("R") + Bytes{0} + words({1, 0}))),
         "the attribute \"channels\" is a channel list that ends inside a channel"},
        {"pixel type", with(0, attribute("channels", "chlist", text("R") + Bytes{0} + words({3, 0, 1, 1}) + Bytes{0})),
         "the attribute \"channels\" names a pixel type that does not exist"},
        {"sampling", with(0, attribute("channels", "chlist", text("R") + Bytes{0} + words({1, 0, 0, 1}) + Bytes{0})),
         "the attribute \"channels\" gives a channel a sampling rate below 1"},
        {"string vector", plus(attribute("v", "stringvector", words({3}) + text("ab"))),
         "the attribute \"v\" is a string vector with a string longer than the attribute"},
        {"string vector length", plus(attribute("v", "stringvector", words({1}) + text("a") + Bytes{0, 0})),
         "the attribute \"v\" is a string vector that ends inside a length"},
        // 65536 x 65536 pixels would wrap to 0 in 32 bits.
        {"preview", plus(attribute("preview", "preview", words({65536, 65536}))),
         "the attribute \"preview\" is a preview image whose size does not match its pixels"},
        {"float vector", plus(attribute("f", "floatvector", Bytes(5, 0))),
         "the attribute \"f\" is a float vector of 5 bytes"},
        {"manifest", plus(attribute("m", "idmanifest", Bytes(12, 0))),
         "the attribute \"m\" is an ID manifest, which this OpenEXR reader reads beyond its size"},
        {"compression", with(1, attribute("compression", "compression", {10})),
         "the attribute \"compression\" names a compression that does not exist"},
        {"no data window", exrFile({imageAttributes(13, 9, 0)[0], imageAttributes(13, 9, 0)[3]}, 0, 9),
         "its header has no data window or no display window"},
        {"window order", with(2, attribute("dataWindow", "box2i", box(5, 0, 4, 8))),
         "its data or display window has its corners out of order"},
        {"display window", with(3, attribute("displayWindow", "box2i", box(-2147483647 - 1, 0, 0, 8))),
         "its data or display window has its corners out of order"},
        {"claimed size", exrFile(imageAttributes(60000, 60000, 0), 0, 9),
         "it claims 60000x60000 pixels, more than 16384 on a side"},
        {"channel bytes", nineHalfChannelsAtTheLargestSize, "its channels claim more than 4294967296 bytes of pixels"},
        {"offsets", exrFile(imageAttributes(13, 9, 0), 0, 8), "the file ends inside the offsets of its 9 chunks"},
        {"tile description", exrFile(imageAttributes(13, 9, 0), kTiled, 9),
         "it is tiled but has no tile description"},
        {"level mode", plus(attribute("tiles", "tiledesc", words({4, 4}) + Bytes{3})),
         "the attribute \"tiles\" names a level or rounding mode that does not exist"},
    };
    for (const Case& c : cases) {
        const OpenExrHeaderCheck check = checkWhole(c.file);
        EXPECT_EQ(check.verdict, Verdict::Damaged) << c.what;
        // The whole message is compared, so a file refused for a different reason than the one
        // intended fails the test.
        EXPECT_EQ(check.problem, c.problem) << c.what;
    }
}

// OpenEXR 3.1 reads an ID manifest 4 bytes beyond its size: in the corpus
// file those bytes make the next attribute claim 1,677,721,600 bytes, which
// the reader then reserves and fails to read again and again, for ever.
TEST(OpenExrHeader, IdManifestsAreRefused)
{
    std::ifstream file(ORV_FUZZ_CORPUS "/fuzz_user_images/exr-hang.exr", std::ios::binary);
    const Bytes hang{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // A corpus file that cannot be opened gives no bytes; stopping here keeps that apart from a
    // wrong verdict.
    ASSERT_EQ(hang.size(), 278u);
    const OpenExrHeaderCheck check = checkWhole(hang);
    EXPECT_EQ(check.verdict, Verdict::Damaged);
    EXPECT_EQ(check.problem, "the attribute \"chac\" is an ID manifest, which this OpenEXR reader reads beyond its size");
}

TEST(OpenExrHeader, TheOffsetTableHoldsOneOffsetPerChunk)
{
    const auto tiled = [](std::uint8_t mode) {
        std::vector<Bytes> attributes = imageAttributes(13, 9, 0);
        // The mode's low four bits choose one level (0), mipmaps (1) or ripmaps (2), and the high
        // four bits rounding down (0) or up (1), so 0x12 is ripmaps rounding up.
        attributes.push_back(attribute("tiles", "tiledesc", words({4, 4}) + Bytes{mode}));
        return attributes;
    };
    struct Case {
        const char* what;
        std::vector<Bytes> attributes;
        std::uint32_t flags;
        // Offsets written to the file and expected by the check. Without tiles this is the height
        // divided by the lines in a chunk, rounded up: 100 lines in chunks of 32 make 4, and 17
        // lines in chunks of 16 make 2.
        std::size_t chunks;
    };
    // Tiles of 4 x 4 over 13 x 9: mipmap levels 13x9, 6x4, 3x2, 1x1 rounding
    // down (4x3 + 2x1 + 1 + 1 tiles) and 13x9, 7x5, 4x3, 2x2, 1x1 rounding up
    // (12 + 4 + 1 + 1 + 1); ripmaps pair every width level with every height
    // level: (4 + 2 + 1 + 1) x (3 + 1 + 1 + 1), and rounding up
    // (4 + 2 + 1 + 1 + 1) x (3 + 2 + 1 + 1 + 1).
    const std::vector<Case> cases = {
        {"no compression", imageAttributes(13, 9, 0), 0, 9},
        {"ZIP, 16 lines", imageAttributes(13, 9, 3), 0, 1},
        {"PIZ, 32 lines", imageAttributes(13, 100, 4), 0, 4},
        {"DWAB, 256 lines", imageAttributes(13, 300, 9), 0, 2},
        {"ZIP when not named", {imageAttributes(13, 17, 0)[2], imageAttributes(13, 17, 0)[3]}, 0, 2},
        {"one level", tiled(0x00), kTiled, 12},
        {"mipmap rounding down", tiled(0x01), kTiled, 16},
        {"mipmap rounding up", tiled(0x11), kTiled, 19},
        {"ripmap rounding down", tiled(0x02), kTiled, 48},
        {"ripmap rounding up", tiled(0x12), kTiled, 72},
    };
    for (const Case& c : cases) {
        const Bytes file = exrFile(c.attributes, c.flags, c.chunks);
        const OpenExrHeaderCheck whole = checkWhole(file);
        EXPECT_EQ(whole.verdict, Verdict::Sound) << c.what << ": " << whole.problem;
        // One byte less than the table needs. A count too high would already refuse the whole
        // file, and a count too low would accept this one, so together they fix the number.
        const Bytes short1(file.begin(), file.end() - 1);
        EXPECT_EQ(checkWhole(short1).problem,
                  "the file ends inside the offsets of its " + std::to_string(c.chunks) + " chunks")
            << c.what;
    }
}

} // namespace
