/*
 * Makes the flares, frames and preset bytes that effect tests feed in, and steers a host session
 * through its set-up commands. A flare record is serialised by presetBytes and handed to the
 * session as a preset; flattened data can be read back into a record and compared field by field.
 * The loaded module is shared by all sessions, while each test starts with a session of its own.
 * Global set-up comes before parameter set-up, and the sequence data follows both.
 */
#include "EffectFixture.h"

#include "flare/FlareReader.h"
#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"

#include <cstring>
#include <sstream>

namespace effecttest {

std::unique_ptr<standin::Frame> opaqueFrame(standin::Depth depth, std::int32_t width, std::int32_t height, double grey)
{
    auto frame = std::make_unique<standin::Frame>(depth, width, height);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // Channel 0 is alpha; 1 to 3 are the colours.
            frame->setChannel(x, y, 0, 1.0);
            for (int c = 1; c < 4; ++c) {
                frame->setChannel(x, y, c, grey);
            }
        }
    }
    return frame;
}

const standin::EffectModule& effectModule()
{
    // The static runs its initialiser once, on first use, and keeps the module loaded until the
    // program ends.
    static const std::unique_ptr<standin::EffectModule> module = [] {
        std::string error;
        auto loaded = standin::EffectModule::load(standin::defaultModulePath(), error);
        if (loaded == nullptr) {
            ADD_FAILURE() << error;
            // The function returns a reference and so has no way to report a missing module; the
            // whole program stops here.
            std::abort();
        }
        return loaded;
    }();
    return *module;
}

std::vector<std::uint8_t> presetBytes(const QFFlareRecord& flare)
{
    std::ostringstream stream(std::ios::binary);
    FlareStreamWriter writer{stream};
    EXPECT_TRUE(writeFlare(flare, writer));
    const std::string bytes = stream.str();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::unique_ptr<QFFlareRecord> hiddenElementFlare()
{
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = 1;
    flare->elements[0].type = 0;
    flare->elements[0].brightness = 1.0f;
    flare->elements[0].scale = 1.0f;
    // Brightness and scale are 1, so it is this flag that hides the element, not a zero strength.
    flare->elements[0].visible = 0;
    // The glow's extra values as the flare reader keeps them.
    flare->elements[0].ext[0] = 1.0f;
    flare->elements[0].ext[1] = 1.0f;
    return flare;
}

std::unique_ptr<QFFlareRecord> glowFlare()
{
    auto flare = std::make_unique<QFFlareRecord>();
    flare->count = 1;
    // Defaults go in first, so that they cannot overwrite the fields set below.
    setElementDefaults(0, flare->elements[0]);
    flare->elements[0].scale = 0.25f;
    flare->elements[0].textureId = 0;
    return flare;
}

std::unique_ptr<QFFlareRecord> flareOfFlatData(std::span<const std::uint8_t> flat)
{
    auto flare = std::make_unique<QFFlareRecord>();
    EXPECT_GE(flat.size(), 4u);
    // EXPECT does not stop the function, and with 3 bytes the unsigned size() - 4 would wrap to a
    // huge length. Short data yields a fresh record, never null.
    if (flat.size() >= 4) {
        EXPECT_TRUE(readFlattenedFlare(*flare, flat.data() + 4, flat.size() - 4, false));
    }
    return flare;
}

void expectSameFlare(const QFFlareRecord& expected, const QFFlareRecord& actual)
{
    // Fatal, because the loop indexes both records by the expected count.
    ASSERT_EQ(expected.count, actual.count);
    EXPECT_EQ(expected.centreOffsetX, actual.centreOffsetX);
    EXPECT_EQ(expected.centreOffsetY, actual.centreOffsetY);
    EXPECT_EQ(expected.centreOffsetEnabled, actual.centreOffsetEnabled);
    for (std::int32_t i = 0; i < expected.count; ++i) {
        const QFElementRecord& a = expected.elements[i];
        const QFElementRecord& b = actual.elements[i];
        // Everything before the image block, then the image, then the rest.
        EXPECT_EQ(0, std::memcmp(&a, &b, offsetof(QFElementRecord, image))) << "element " << i;
        // The image block holds a pointer, which differs between equal flares, so its fields are
        // compared one by one and the pixels by content.
        EXPECT_EQ(a.image.imageFormat, b.image.imageFormat) << "element " << i;
        EXPECT_EQ(a.image.imageWidth, b.image.imageWidth) << "element " << i;
        EXPECT_EQ(a.image.imageHeight, b.image.imageHeight) << "element " << i;
        EXPECT_EQ(a.image.imageRowBytes, b.image.imageRowBytes) << "element " << i;
        // Fatal, so that memcmp below never gets one null pointer.
        ASSERT_EQ(a.image.imagePixels == nullptr, b.image.imagePixels == nullptr) << "element " << i;
        if (a.image.imagePixels != nullptr) {
            EXPECT_EQ(0, std::memcmp(a.image.imagePixels, b.image.imagePixels, imageByteCount(a.image)))
                << "element " << i;
        }
        // This compares raw bytes to the end of the record, so 0.0 and -0.0 count as different.
        EXPECT_EQ(0, std::memcmp(&a.textureId, &b.textureId, sizeof(QFElementRecord) - offsetof(QFElementRecord, textureId)))
            << "element " << i;
    }
}

void EffectTest::TearDown()
{
    if (session == nullptr) {
        return;
    }
    // The counts below mean something only after teardown, when the effect has had its chance to
    // release what it holds.
    session->teardown();
    EXPECT_EQ(0u, session->liveHandles());
    EXPECT_EQ(0u, session->liveEffectWorlds());
    EXPECT_EQ(0, session->outstandingCheckouts());
    EXPECT_EQ(0, session->outstandingRenders());
    session.reset();
}

void EffectTest::startSession(standin::SessionOptions options)
{
    // The old session is destroyed before the new one is built, so two never exist together. The
    // checks in TearDown see only the last one.
    session.reset();
    session = std::make_unique<standin::HostSession>(effectModule().entryPoint(), options);
}

void EffectTest::setUpWithoutData()
{
    ASSERT_EQ(hostapi::kErrNone, session->globalSetup());
    ASSERT_EQ(hostapi::kErrNone, session->paramsSetup());
}

void EffectTest::setUpInstance()
{
    setUpWithoutData();
    ASSERT_EQ(hostapi::kErrNone, session->sequenceSetup());
}

void EffectTest::setUpInstanceWith(const QFFlareRecord& flare)
{
    setUpWithoutData();
    // The preset takes the place of sequenceSetup; the instance gets its data from these bytes.
    ASSERT_EQ(hostapi::kErrNone, session->sequenceResetupFromPreset(presetBytes(flare)));
}

std::int32_t EffectTest::param(const char* name) const
{
    const std::int32_t index = session->indexOf(name);
    // Index 0 counts as missing too. The failure is not fatal, so the index is still returned.
    EXPECT_GT(index, 0) << name;
    return index;
}

void EffectTest::set(const char* name, const char* value)
{
    std::string error;
    ASSERT_TRUE(session->setValue(name, value, error)) << error;
}

std::vector<std::uint8_t> EffectTest::sequenceBytes() const
{
    // Looks up the current handle at each call, so the bytes reflect the latest command.
    return session->bytesOf(session->in().sequenceData);
}

} // namespace effecttest
