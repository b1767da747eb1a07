// An instance's flare in its sequence data: set-up, flattening, the older
// layouts and set-down.

#include "EffectFixture.h"

#include "flare/DefaultFlareData.h"
#include "flare/FlareReader.h"
#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"
#include "platform/FourCC.h"

#include <cstring>

namespace effecttest {
namespace {

constexpr std::size_t kLiveBytes = 0x4800;

std::unique_ptr<QFFlareRecord> defaultFlare()
{
    auto flare = std::make_unique<QFFlareRecord>();
    const auto data = defaultFlareData();
    EXPECT_TRUE(readFlattenedFlare(*flare, data.data(), data.size(), false));
    return flare;
}

void putBig32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 24);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 16);
    bytes[at + 2] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 3] = static_cast<std::uint8_t>(value);
}

void putBig16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

std::uint32_t floatBits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

/// Older flattened data: version 0x10005, a count and 100 slots of
/// `slotBytes` (120: byte flags, 128: 32-bit flags after two skipped
/// bytes). Slot 1 carries known values; `extra` bytes are appended.
std::vector<std::uint8_t> legacyData(std::size_t slotBytes, std::int32_t count, std::size_t extra = 0)
{
    std::vector<std::uint8_t> bytes(4 + 4 + 100 * slotBytes + extra, 0);
    putBig32(bytes, 0, 0x10005);
    putBig32(bytes, 4, static_cast<std::uint32_t>(count));
    const std::size_t slot = 8 + slotBytes;
    const float floats[7] = {1.5f, 0.25f, 45.0f, 0.75f, -0.5f, 3.0f, 1.0f};
    for (int i = 0; i < 7; ++i) {
        putBig32(bytes, slot + 4 * static_cast<std::size_t>(i), floatBits(floats[i]));
    }
    const std::uint16_t shorts[7] = {17, 6, 7, 8, 100, 200, 300};
    for (int i = 0; i < 7; ++i) {
        putBig16(bytes, slot + 28 + 2 * static_cast<std::size_t>(i), shorts[i]);
    }
    const bool wide = slotBytes == 128;
    const std::size_t flags = slot + (wide ? 44 : 42);
    const std::size_t step = wide ? 4 : 1;
    bytes[flags + step - 1] = 5;     // first flag: any non-zero value is 1
    bytes[flags + 2 * step - 1] = 0; // second flag off
    bytes[flags + 3 * step - 1] = 1; // visible
    const std::size_t colours = slot + (wide ? 56 : 45);
    const std::uint8_t colourBytes[8] = {10, 20, 30, 40, 50, 60, 70, 80};
    std::memcpy(bytes.data() + colours, colourBytes, 8);
    const std::size_t name = slot + (wide ? 64 : 53);
    bytes[name] = 200; // longer than a name can be
    for (std::size_t i = 1; i < 64; ++i) {
        bytes[name + i] = static_cast<std::uint8_t>('A' + i % 26);
    }
    return bytes;
}

class SequenceDataTest : public EffectTest {
protected:
    /// Re-set-up from `bytes` as a saved project hands them over (after the
    /// instance's earlier data has gone), then the flare the instance holds
    /// (read back from its flattened form).
    std::unique_ptr<QFFlareRecord> resetupAndRead(const std::vector<std::uint8_t>& bytes)
    {
        if (session->in().sequenceData != nullptr) {
            EXPECT_EQ(hostapi::kErrNone, session->sequenceSetdown());
        }
        EXPECT_EQ(hostapi::kErrNone, session->sequenceResetup(session->newHandle(bytes)));
        EXPECT_EQ(hostapi::kErrNone, session->sequenceFlatten());
        return flareOfFlatData(sequenceBytes());
    }
};

TEST_F(SequenceDataTest, NewInstanceHoldsTheDefaultFlare)
{
    setUpInstance();
    const std::vector<std::uint8_t> live = sequenceBytes();
    ASSERT_EQ(kLiveBytes, live.size());
    EXPECT_EQ(0, live[0] | live[1] | live[2] | live[3]);
    EXPECT_EQ(static_cast<std::int32_t>(kLiveBytes), session->out().flatDataSize);

    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    const std::vector<std::uint8_t> flat = sequenceBytes();
    const std::uint8_t start[] = {0x00, 0x01, 0x00, 0x06, 0x46, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E};
    ASSERT_GE(flat.size(), sizeof(start));
    EXPECT_EQ(0, std::memcmp(start, flat.data(), sizeof(start)));

    const auto expected = defaultFlare();
    std::size_t flareBytes = 0;
    ASSERT_TRUE(flattenedFlareSize(*expected, flareBytes));
    EXPECT_EQ(4 + flareBytes, flat.size());
    EXPECT_EQ(static_cast<std::int32_t>(flat.size()), session->out().flatDataSize);
    expectSameFlare(*expected, *flareOfFlatData(flat));
}

TEST_F(SequenceDataTest, FlattenAndResetupGiveBackTheSameFlare)
{
    setUpInstance();
    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    const std::vector<std::uint8_t> first = sequenceBytes();
    ASSERT_EQ(hostapi::kErrNone, session->sequenceResetup(session->in().sequenceData));
    EXPECT_EQ(kLiveBytes, sequenceBytes().size());
    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    // Byte for byte, embedded sprite pixels included.
    EXPECT_EQ(first, sequenceBytes());
}

TEST_F(SequenceDataTest, FlatteningTwiceHandsBackTheSameData)
{
    setUpInstance();
    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    const hostapi::Handle flat = session->in().sequenceData;
    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    EXPECT_EQ(flat, session->in().sequenceData);
}

TEST_F(SequenceDataTest, FlatteningWithoutDataMakesLiveData)
{
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    const std::vector<std::uint8_t> live = sequenceBytes();
    ASSERT_EQ(kLiveBytes, live.size());
    EXPECT_EQ(0, live[0] | live[1] | live[2] | live[3]);
}

TEST_F(SequenceDataTest, FailedFlattenKeepsTheLiveData)
{
    setUpInstance();
    const hostapi::Handle live = session->in().sequenceData;
    session->refuseHandle = [](std::uint64_t) { return true; };
    EXPECT_EQ(hostapi::kErrOutOfMemory, session->sequenceFlatten());
    EXPECT_EQ(live, session->in().sequenceData);
    session->refuseHandle = nullptr;
    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    expectSameFlare(*defaultFlare(), *flareOfFlatData(sequenceBytes()));
}

TEST_F(SequenceDataTest, ReadsTheOlder120ByteLayout)
{
    setUpWithoutData();
    const auto flare = resetupAndRead(legacyData(120, 2));
    ASSERT_EQ(2, flare->count);
    const QFElementRecord& element = flare->elements[1];
    EXPECT_EQ(1.5f, element.brightness);
    EXPECT_EQ(0.25f, element.scale);
    EXPECT_EQ(45.0f, element.angle);
    EXPECT_EQ(-0.5f, element.position);
    EXPECT_EQ(17, element.type);
    EXPECT_EQ(6, element.count);
    EXPECT_EQ(300, element.seed3);
    EXPECT_EQ(1, element.check1);
    EXPECT_EQ(0, element.check2);
    EXPECT_EQ(1, element.visible);
    EXPECT_EQ(10, element.color1.r);
    EXPECT_EQ(70, element.color2.b);
    // A name length byte of 200 gives a 63-character name.
    EXPECT_EQ(63, element.name[0]);
    EXPECT_EQ(63u, elementName(element).size());
    EXPECT_EQ(0.0f, flare->centreOffsetX);
}

TEST_F(SequenceDataTest, ReadsTheOlder128ByteLayout)
{
    setUpWithoutData();
    const auto flare = resetupAndRead(legacyData(128, 2));
    ASSERT_EQ(2, flare->count);
    const QFElementRecord& element = flare->elements[1];
    EXPECT_EQ(3.0f, element.aux1);
    EXPECT_EQ(8, element.sides);
    EXPECT_EQ(1, element.check1);
    EXPECT_EQ(1, element.visible);
    EXPECT_EQ(50, element.color2.r);
}

TEST_F(SequenceDataTest, OlderDataOfAnotherSizeOrCountGivesAnEmptyFlare)
{
    setUpWithoutData();
    EXPECT_EQ(0, resetupAndRead(legacyData(128, 2, 1))->count);
    EXPECT_EQ(0, resetupAndRead(legacyData(120, 101))->count);
    EXPECT_EQ(0, resetupAndRead(legacyData(120, -1))->count);
}

TEST_F(SequenceDataTest, VersionWordsFromOursUpwardAreReadInTheFlareFormat)
{
    // A project saved by a later version still carries the flare format
    // after its version word; anything below ours is one of the older
    // layouts. The comparison is unsigned: 0xFFFFFFFF is newer, not -1.
    QFFlareRecord flare;
    flare.count = 2;
    setElementDefaults(kQFDisc, flare.elements[0]);
    setElementDefaults(kQFStripe, flare.elements[1]);
    const std::vector<std::uint8_t> stream = presetBytes(flare);
    setUpWithoutData();
    for (const std::uint32_t version : {0x10006u, 0x10007u, 0x20000u, 0x80000000u, 0xFFFFFFFFu, 0x10005u, 1u}) {
        SCOPED_TRACE(version);
        std::vector<std::uint8_t> bytes(4);
        putBig32(bytes, 0, version);
        bytes.insert(bytes.end(), stream.begin(), stream.end());
        const auto read = resetupAndRead(bytes);
        if (version >= 0x10006u) {
            ASSERT_EQ(2, read->count);
            expectSameFlare(*flareOfFlatData(bytes), *read);
        } else {
            EXPECT_EQ(0, read->count); // not an older layout's size
        }
    }
}

TEST_F(SequenceDataTest, ResetupRejectsDataShorterThanItsVersionWord)
{
    setUpWithoutData();
    EXPECT_EQ(hostapi::kErrInternalDamage,
              session->sequenceResetup(session->newHandle(std::vector<std::uint8_t>{1, 2})));
}

TEST_F(SequenceDataTest, PremiereLiveLayoutIsReadWithItsCountKeptInRange)
{
    startSession({hostapi::kAppPremierePro});
    setUpWithoutData();
    // The earlier live layout: state word 0, little-endian count, 120-byte
    // slots, centre offset x, y and flag.
    std::vector<std::uint8_t> bytes(4 + 4 + 100 * 120 + 9, 0);
    bytes[4] = 150; // more elements than a flare holds
    bytes[8 + 28] = 17; // element 0 is a Disc
    bytes[8 + 44] = 1;
    const float centre = 0.5f;
    std::memcpy(bytes.data() + 8 + 12000, &centre, 4);
    bytes[8 + 12008] = 1;
    const auto flare = resetupAndRead(bytes);
    EXPECT_EQ(100, flare->count);
    EXPECT_EQ(17, flare->elements[0].type);
    EXPECT_EQ(0.5f, flare->centreOffsetX);
    EXPECT_EQ(1, flare->centreOffsetEnabled);
}

TEST_F(SequenceDataTest, PremiereLiveLayoutInAFullSizeHandleIsOnlyRead)
{
    startSession({hostapi::kAppPremierePro});
    setUpWithoutData();
    // The earlier layout in a handle of the live size: its slots hold no
    // image pointers, whatever lies where the current record keeps them.
    std::vector<std::uint8_t> bytes(kLiveBytes, 0);
    bytes[4] = 2;
    for (std::size_t slot = 0; slot < 2; ++slot) {
        const float values[7] = {1.0f, 1.0f, 0.0f, 0.5f, 0.75f, 2.0f, 0.0f};
        std::memcpy(bytes.data() + 8 + 120 * slot, values, sizeof(values));
        bytes[8 + 120 * slot + 28] = 17;
    }
    const auto flare = resetupAndRead(bytes);
    ASSERT_EQ(2, flare->count);
    EXPECT_EQ(0.75f, flare->elements[1].position);
}

TEST_F(SequenceDataTest, PremiereLiveLayoutNeedsAllItsBytes)
{
    startSession({hostapi::kAppPremierePro});
    setUpWithoutData();
    EXPECT_EQ(hostapi::kErrInternalDamage,
              session->sequenceResetup(session->newHandle(std::vector<std::uint8_t>(4 + 12012, 0))));
}

TEST_F(SequenceDataTest, PremiereResetupOfLiveDataFreesItsImages)
{
    // The leak checker of the test build sees the default flare's sprite
    // pixels if the old data were dropped without destroying its flare.
    startSession({hostapi::kAppPremierePro});
    setUpInstance();
    ASSERT_EQ(hostapi::kErrNone, session->sequenceResetup(session->in().sequenceData));
    EXPECT_EQ(kLiveBytes, sequenceBytes().size());
    // The instance keeps its flare: its own data is not the earlier layout.
    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    EXPECT_EQ(defaultFlare()->count, flareOfFlatData(sequenceBytes())->count);
}

TEST_F(SequenceDataTest, LiveDataIsHandedBackUnchangedElsewhere)
{
    setUpInstance();
    const hostapi::Handle live = session->in().sequenceData;
    ASSERT_EQ(hostapi::kErrNone, session->sequenceResetup(live));
    EXPECT_EQ(live, session->in().sequenceData);
}

TEST_F(SequenceDataTest, DataTheEffectDidNotMakeLiveIsNeverTakenForItsFlare)
{
    setUpWithoutData();
    // State word 0 and the live size, but bytes where a flare would keep
    // image blocks: refused, and set-down frees only the handle.
    std::vector<std::uint8_t> bytes(kLiveBytes, 0xA5);
    std::memset(bytes.data(), 0, 8);
    EXPECT_EQ(hostapi::kErrInternalDamage, session->sequenceResetup(session->newHandle(bytes)));
    EXPECT_EQ(hostapi::kErrNone, session->sequenceSetdown());
}

/// Bytes that look like live data in every field: state word 0, the live
/// tag, and image pointers that are either wild or the very blocks another
/// instance's record owns (a copy of its bytes).
std::vector<std::uint8_t> forgedLiveData(std::vector<std::uint8_t> bytes, bool wildPointers)
{
    if (wildPointers) {
        const auto flare = std::make_unique<QFFlareRecord>();
        flare->count = 3;
        for (std::int32_t i = 0; i < 3; ++i) {
            flare->elements[i].type = kQFImageSprite;
            flare->elements[i].image = {kImageFormatBGRA, 4, 4, 16,
                                        reinterpret_cast<std::uint8_t*>(std::uintptr_t{0x5EED0000} + 64 * i)};
        }
        std::memcpy(bytes.data() + 8, static_cast<const void*>(flare.get()), sizeof(QFFlareRecord));
        // The record's own destructor would free the wild pointers.
        for (std::int32_t i = 0; i < 3; ++i) {
            flare->elements[i].image.imagePixels = nullptr;
        }
    }
    return bytes;
}

TEST_F(SequenceDataTest, ForgedLiveDataIsNeverTakenForTheEffectsOwn)
{
    for (const std::uint32_t app : {hostapi::kAppAfterEffects, hostapi::kAppPremierePro}) {
        for (const bool wild : {false, true}) {
            SCOPED_TRACE(testing::Message() << (app == hostapi::kAppPremierePro ? "Premiere Pro" : "After Effects")
                                            << (wild ? ", wild pointers" : ", copy of live data"));
            startSession({app});
            setUpInstance();
            const hostapi::Handle own = session->in().sequenceData;
            const std::vector<std::uint8_t> live = sequenceBytes();
            ASSERT_EQ(kLiveBytes, live.size());
            const std::uint32_t tag = platform::fourCC("OrvL");
            ASSERT_EQ(0, std::memcmp(live.data() + 4, &tag, 4));

            // A project hands the forged bytes to the instance: read as
            // the earlier layout on Premiere Pro, refused elsewhere; no
            // pointer in them is read or freed (the sanitizers watch).
            const hostapi::Error error =
                session->sequenceResetup(session->newHandle(forgedLiveData(live, wild)));
            if (app == hostapi::kAppPremierePro) {
                EXPECT_EQ(hostapi::kErrNone, error);
                EXPECT_EQ(hostapi::kErrNone, session->sequenceFlatten());
            } else {
                EXPECT_EQ(hostapi::kErrInternalDamage, error);
                standin::Frame output(standin::Depth::Bits8, 16, 16);
                EXPECT_EQ(hostapi::kErrInternalDamage, session->render(nullptr, output));
            }
            EXPECT_EQ(hostapi::kErrNone, session->sequenceSetdown());

            // The instance's own live data still is its own and round-trips.
            session->in().sequenceData = own;
            ASSERT_EQ(hostapi::kErrNone, session->sequenceResetup(own));
            EXPECT_EQ(own, session->in().sequenceData);
            ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
            expectSameFlare(*defaultFlare(), *flareOfFlatData(sequenceBytes()));
            TearDown();
        }
    }
}

TEST_F(SequenceDataTest, SetdownFreesLiveAndFlattenedData)
{
    setUpInstance();
    const std::size_t withData = session->liveHandles();
    ASSERT_EQ(hostapi::kErrNone, session->sequenceSetdown());
    EXPECT_EQ(withData - 1, session->liveHandles());
    EXPECT_EQ(nullptr, session->in().sequenceData);

    ASSERT_EQ(hostapi::kErrNone, session->sequenceSetup());
    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    ASSERT_EQ(hostapi::kErrNone, session->sequenceSetdown());
    EXPECT_EQ(withData - 1, session->liveHandles());
}

TEST_F(SequenceDataTest, PresetReachesTheInstanceAsASavedProjectDoes)
{
    setUpInstanceWith(*hiddenElementFlare());
    ASSERT_EQ(hostapi::kErrNone, session->sequenceFlatten());
    expectSameFlare(*hiddenElementFlare(), *flareOfFlatData(sequenceBytes()));
}

} // namespace
} // namespace effecttest
