/*
 * Checks how the preview's settings are loaded from and saved to the stored preferences. The
 * fixture points the configuration folder at a fresh directory and swaps the application name, so
 * a test starts without stored values. Values then go in either through raw keys or through
 * savePrefs(), and a new settings object reads them with loadPrefs(). The centre travels as
 * fractions of the render size, so it has to be turned back into a point by whoever knows the
 * current size.
 */
#include "editor/app/preview/PreviewSettings.h"

#include "core/PrefManager.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

/// The editor's preferences in a fresh folder.
class PreviewSettingsTest : public ::testing::Test {
protected:
    PreviewSettingsTest() : config_("XDG_CONFIG_HOME", root_.string())
    {
        // The preference manager is shared by the whole process, so the name is put back in the
        // destructor for the tests that follow.
        previousApp_ = VY::PrefManager::instance().appName;
        VY::PrefManager::instance().appName = "Vantorel3";
    }
    ~PreviewSettingsTest() override { VY::PrefManager::instance().appName = previousApp_; }

    static void store(const char* key, float value) { VY::PrefManager::instance().setFloat(key, value); }

    // Declared before config_, because members are built in this order and config_ needs the
    // folder's path. Destruction runs the other way, so config_ goes first.
    testing_support::TempDir root_;
    testing_support::ScopedEnv config_;
    std::string previousApp_;
};

TEST_F(PreviewSettingsTest, WithoutStoredPreferencesTheDefaultsApply)
{
    ORV::PreviewSettings settings;
    settings.loadPrefs();
    EXPECT_EQ(settings.brightness().value(), 1.0f);
    EXPECT_EQ(settings.scale().value(), 100);
    EXPECT_EQ(settings.colour().getColor(), 0xFFFFFFu);
    EXPECT_TRUE(settings.brightness().isDefault());
    EXPECT_TRUE(settings.scale().isDefault());
    EXPECT_TRUE(settings.colour().isDefault());
    float fx = 0.0f;
    float fy = 0.0f;
    settings.storedCentreFractions(fx, fy);
    EXPECT_EQ(ORV::centreAtFractions({1000, 560}, fx, fy), (Point{750, 140}));

    EXPECT_EQ(std::string(settings.brightness().id()), "canvas.flare.brightness");
    EXPECT_EQ(settings.brightness().maximum(), 2.0f);
    EXPECT_EQ(settings.scale().maximum(), 400);
    EXPECT_EQ(settings.centre().maximum(), (Point{1000, 1000}));
    EXPECT_EQ(settings.colour().helpText(), "Preview Color (Click swatch to change color)");
}

TEST_F(PreviewSettingsTest, StoredValuesOutsideTheRangesAreIgnored)
{
    struct Case {
        float brightness;
        float scale;
        float red;
        float expectedBrightness;
        std::int16_t expectedScale;
        std::uint32_t expectedColour;
    };
    // A refused value falls back to its default instead of being clamped: 2.5 gives 1.0, not 2.0.
    // A scale of 400.9 still loads, as 400, while 401 is refused. Only red is stored, so green and
    // blue stay at 0xFF, and 0.5 * 255 = 127.5 is cut to 0x7F.
    const Case cases[] = {
        {1.5f, 250.0f, 0.5f, 1.5f, 250, 0x7FFFFFu}, // 0.5 becomes byte 127
        {2.5f, 401.0f, 1.5f, 1.0f, 100, 0xFFFFFFu},
        {NAN, NAN, NAN, 1.0f, 100, 0xFFFFFFu},
        {-0.1f, -1.0f, -0.01f, 1.0f, 100, 0xFFFFFFu},
        {0.0f, 400.9f, 0.0f, 0.0f, 400, 0x00FFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        store("pref.brightness", c.brightness);
        store("pref.scale.sh1", c.scale);
        store("pref.colour.r", c.red);
        // A new object per case, so that nothing loaded for the case before can pass for a
        // default. All three keys are overwritten for the same reason.
        ORV::PreviewSettings settings;
        settings.loadPrefs();
        EXPECT_EQ(settings.brightness().value(), c.expectedBrightness);
        EXPECT_EQ(settings.scale().value(), c.expectedScale);
        EXPECT_EQ(settings.colour().getColor(), c.expectedColour);
    }
}

TEST_F(PreviewSettingsTest, SavedSettingsComeBackInTheNextRun)
{
    {
        ORV::PreviewSettings settings;
        settings.loadPrefs();
        settings.brightness().setValue(0.5);
        settings.scale().setValue(200);
        settings.colour().setColor(0x336699);
        settings.centre().setPoint({250, 420});
        // The centre is stored as 250 / 1000 = 0.25 and 420 / 560 = 0.75, both exact in a float,
        // so they can be compared with equality after loading.
        settings.savePrefs({1000, 560});
    }
    ORV::PreviewSettings settings;
    settings.loadPrefs();
    EXPECT_EQ(settings.brightness().value(), 0.5f);
    EXPECT_EQ(settings.scale().value(), 200);
    EXPECT_EQ(settings.colour().getColor(), 0x336699u);
    float fx = 0.0f;
    float fy = 0.0f;
    settings.storedCentreFractions(fx, fy);
    EXPECT_EQ(fx, 0.25f);
    EXPECT_EQ(fy, 0.75f);

    // Without a render size the centre is stored at its default place.
    settings.savePrefs({0, 0});
    settings.storedCentreFractions(fx, fy);
    EXPECT_EQ(fx, 0.75f);
    EXPECT_EQ(fy, 0.25f);
}

} // namespace
