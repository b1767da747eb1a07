// Every element type through the renderer's dispatch, at every depth: at its
// type defaults it draws, and with values a damaged preset can hold it never
// writes outside the colour channels of the clip rectangle, never crashes
// and finishes.
#include "render/RadialTestFrame.h"

#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/QFRenderer.h"
#include "render/elements/QFGuides.h"
#include "render/pixels/QFTextureCache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using radial_test::TestFrame;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/// Switches the editor's guides on for the test (they draw only once the
/// editor has run) and back off afterwards.
class GuidesOn {
public:
    GuidesOn() { guidesEnabled = true; }
    GuidesOn(const GuidesOn&) = delete;
    GuidesOn& operator=(const GuidesOn&) = delete;
    ~GuidesOn() { guidesEnabled = false; }
};

/// A renderer over a test frame, holding a one-element flare.
class DispatchFrame {
public:
    DispatchFrame(int width, int height, int depth) : frame_(width, height, depth)
    {
        renderer_.textureCache = &cache_;
        setFlare(renderer_, flare_.get());
        setRenderContext(renderer_, &frame_.context());
    }

    TestFrame& frame() noexcept { return frame_; }

    bool render(QFElementRecord element)
    {
        flare_->count = 1;
        flare_->elements[0] = element;
        frame_.snapshot();
        return renderElementAt(renderer_, 0);
    }

private:
    TestFrame frame_;
    QFTextureCache cache_;
    std::unique_ptr<QFFlareRecord> flare_ = std::make_unique<QFFlareRecord>();
    QFRenderer renderer_;
};

std::string typeLabel(int type)
{
    std::string name;
    elementTypeName(type, name);
    return std::to_string(type) + " " + name;
}

/// Types that draw nothing at their defaults: codes without a renderer (7,
/// 8 and every code outside 0 to 29), and an Image Sprite made with defaults
/// has no picture yet.
bool drawsAtDefaults(int type)
{
    return type >= kQFFirstType && type <= kQFLastType && type != 7 && type != 8 && type != kQFImageSprite;
}

class EveryType : public ::testing::TestWithParam<int> {};

TEST_P(EveryType, DrawsItsDefaultsInsideTheClipAtEveryDepth)
{
    const GuidesOn guides;
    const int type = GetParam();
    for (const int depth : {8, 16, 32}) {
        DispatchFrame frame(640, 360, depth);
        if (type == kQFApertureReflection) {
            // It reflects the light where the light nears a frame edge, and
            // draws nothing for a light well inside the frame.
            frame.frame().context().lightX = -640.0f / 20.0f;
        }
        QFElementRecord element;
        setElementDefaults(static_cast<std::int16_t>(type), element);
        EXPECT_TRUE(frame.render(element)) << typeLabel(type) << " at " << depth;
        EXPECT_TRUE(frame.frame().changesStayInClipColours()) << typeLabel(type) << " at " << depth;
        if (drawsAtDefaults(type)) {
            EXPECT_GT(frame.frame().changedBytes(), 0u) << typeLabel(type) << " at " << depth;
        } else {
            EXPECT_EQ(frame.frame().changedBytes(), 0u) << typeLabel(type) << " at " << depth;
        }
    }
}

/// One kind of damage a preset file can carry.
struct Damage {
    const char* name;
    std::function<void(QFElementRecord&)> apply;
};

void setFloats(QFElementRecord& e, float value)
{
    for (float* field : {&e.brightness, &e.scale, &e.angle, &e.softness, &e.position, &e.aux1, &e.blend,
                         &e.textureScale, &e.noiseAmount, &e.noisePosition}) {
        *field = value;
    }
    for (float& x : e.ext) {
        x = value;
    }
}

void setShorts(QFElementRecord& e, std::int16_t value)
{
    for (std::int16_t* field : {&e.count, &e.count2, &e.sides, &e.seed1, &e.seed2, &e.seed3}) {
        *field = value;
    }
}

/// A small picture whose declared layout says more than its block holds
/// would be unsafe; these are consistent but odd.
void giveOddImage(QFElementRecord& e, std::int32_t width, std::int32_t height, std::int32_t rowBytes)
{
    e.releaseImage();
    const auto bytes = static_cast<std::size_t>(height) * static_cast<std::size_t>(rowBytes);
    e.image.imageFormat = kImageFormatBGRA;
    e.image.imageWidth = width;
    e.image.imageHeight = height;
    e.image.imageRowBytes = rowBytes;
    e.image.imagePixels = static_cast<std::uint8_t*>(std::malloc(bytes == 0 ? 1 : bytes));
    for (std::size_t i = 0; i < bytes; ++i) {
        e.image.imagePixels[i] = static_cast<std::uint8_t>(i * 37u);
    }
}

const std::vector<Damage>& damages()
{
    static const std::vector<Damage> list = {
        {"NaN floats", [](QFElementRecord& e) { setFloats(e, kNaN); }},
        {"+inf floats", [](QFElementRecord& e) { setFloats(e, kInf); }},
        {"-inf floats", [](QFElementRecord& e) { setFloats(e, -kInf); }},
        {"huge floats", [](QFElementRecord& e) { setFloats(e, 1.0e30f); }},
        {"huge negative floats", [](QFElementRecord& e) { setFloats(e, -1.0e30f); }},
        {"largest float", [](QFElementRecord& e) { setFloats(e, std::numeric_limits<float>::max()); }},
        {"tiny floats", [](QFElementRecord& e) { setFloats(e, 1.0e-30f); }},
        {"zero floats", [](QFElementRecord& e) { setFloats(e, 0.0f); }},
        {"largest counts", [](QFElementRecord& e) { setShorts(e, 32767); }},
        {"lowest counts", [](QFElementRecord& e) { setShorts(e, -32768); }},
        {"sides 0 to 2",
         [](QFElementRecord& e) {
             e.sides = 2;
             e.count = 1;
             e.count2 = 0;
         }},
        {"far position", [](QFElementRecord& e) { e.position = 3.0e4f; }},
        {"big scale and softness",
         [](QFElementRecord& e) {
             e.scale = 400.0f;
             e.softness = 5000.0f;
             e.ext[0] = 400.0f;
         }},
        {"bad texture",
         [](QFElementRecord& e) {
             e.textureId = 15;
             e.textureScale = 1.0e9f;
             e.noiseAmount = -7.0f;
         }},
        {"odd pictures",
         [](QFElementRecord& e) {
             giveOddImage(e, 1, 1, 4);
             e.scale = 1000.0f;
             e.ext[0] = 0.001f;
             e.softness = 1.0e6f;
         }},
        {"picture wider than its rows", [](QFElementRecord& e) { giveOddImage(e, 64, 3, 16); }},
        {"flags and blend out of range",
         [](QFElementRecord& e) {
             e.check1 = 200;
             e.check2 = 255;
             e.blend = 9.0f;
             e.color1 = {255, 0, 255, 0};
         }},
    };
    return list;
}

TEST_P(EveryType, DamagedValuesStayInsideTheClipAtEveryDepth)
{
    const GuidesOn guides;
    const int type = GetParam();
    for (const int depth : {8, 16, 32}) {
        DispatchFrame frame(96, 64, depth);
        // A clip smaller than the frame: tiles and regions of interest draw so.
        frame.frame().setClip(8, 4, 80, 52);
        for (const Damage& damage : damages()) {
            QFElementRecord element;
            setElementDefaults(static_cast<std::int16_t>(type), element);
            damage.apply(element);
            frame.render(element);
            EXPECT_TRUE(frame.frame().changesStayInClipColours())
                << typeLabel(type) << " at " << depth << " with " << damage.name;
        }
    }
}

TEST_P(EveryType, AFarLightAndAnAbsurdContextStayInsideTheClip)
{
    const GuidesOn guides;
    const int type = GetParam();
    for (const float light : {-1.0e9f, 1.0e9f, kNaN}) {
        DispatchFrame frame(96, 64, 8);
        QFRenderContext& context = frame.frame().context();
        context.lightX = light;
        context.lightY = -light;
        context.scale = 1000.0f;
        QFElementRecord element;
        setElementDefaults(static_cast<std::int16_t>(type), element);
        frame.render(element);
        EXPECT_TRUE(frame.frame().changesStayInClipColours()) << typeLabel(type) << " light " << light;
    }
}

std::vector<int> everyCode()
{
    std::vector<int> codes;
    for (int code = -1; code <= 30; ++code) {
        codes.push_back(code);
    }
    return codes;
}

INSTANTIATE_TEST_SUITE_P(ElementTypes, EveryType, ::testing::ValuesIn(everyCode()),
                         [](const ::testing::TestParamInfo<int>& code) {
                             return code.param < 0 ? std::string("Minus") + std::to_string(-code.param)
                                                   : "Type" + std::to_string(code.param);
                         });

} // namespace
