// The looping behaviours: oscillators, flicker noise, random cycle lengths
// and the frame timing they run on.

#include "host/frame/FrameTiming.h"
#include "host/frame/LFO.h"
#include "platform/CRand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

enum Looping : std::int32_t { kBlink = 1, kFlicker = 2, kPulse = 3, kStrobe = 4 };

constexpr double kFps = 30.0;

/// Behaviour settings at their parameter defaults, brightness 20 % to 80 %.
RenderSettings behaviour(std::int32_t looping)
{
    RenderSettings settings{};
    settings.looping = looping;
    settings.cycleDuration = 1.0;
    settings.brightnessMin = 20.0;
    settings.brightnessMax = 80.0;
    settings.strobeFade = 100.0;
    settings.flickersPerSecond = 10.0;
    return settings;
}

double valueAt(const RenderSettings& settings, std::int32_t frame, std::int32_t lightIndex = 0,
               std::int32_t lightCount = 0)
{
    const std::unique_ptr<LFO> oscillator = makeBehaviour(settings, kFps, lightIndex, lightCount);
    EXPECT_NE(nullptr, oscillator);
    return oscillator != nullptr ? oscillator->valueAt(frame, lightIndex) : -1.0;
}

TEST(LFO, PulseStartsAtTheMinimumAndPeaksHalfWayThroughTheCycle)
{
    const RenderSettings pulse = behaviour(kPulse);
    EXPECT_NEAR(0.2, valueAt(pulse, 0), 1e-6);
    EXPECT_NEAR(0.8, valueAt(pulse, 15), 1e-6);
    EXPECT_NEAR(0.2 + 0.4477 * 0.6, valueAt(pulse, 7), 1e-4);
    EXPECT_NEAR(0.2, valueAt(pulse, 30), 1e-6);
    // The wave itself at frame 7 of a 30-frame cycle, in single precision.
    LFO wave;
    wave.minimum = 0.0f;
    wave.maximum = 1.0f;
    EXPECT_NEAR(0.44774, wave.waveAt(7), 1e-5);
}

TEST(LFO, BlinkHoldsTheMaximumWhileTheSineIsNotNegative)
{
    const RenderSettings blink = behaviour(kBlink);
    for (const std::int32_t frame : {0, 1, 14, 15, 31, 44}) {
        EXPECT_FLOAT_EQ(0.8f, static_cast<float>(valueAt(blink, frame))) << frame;
    }
    for (const std::int32_t frame : {16, 20, 29, 46}) {
        EXPECT_FLOAT_EQ(0.2f, static_cast<float>(valueAt(blink, frame))) << frame;
    }
}

TEST(LFO, StrobeFallsFromTheMaximumAndRestsOverItsFade)
{
    RenderSettings strobe = behaviour(kStrobe);
    strobe.strobeFade = 0.0;
    // No fade: only the first frame of each cycle is lit.
    EXPECT_FLOAT_EQ(0.8f, static_cast<float>(valueAt(strobe, 0)));
    EXPECT_FLOAT_EQ(0.8f, static_cast<float>(valueAt(strobe, 30)));
    for (const std::int32_t frame : {1, 15, 29, 31}) {
        EXPECT_FLOAT_EQ(0.2f, static_cast<float>(valueAt(strobe, frame))) << frame;
    }
    // A full fade falls as max − (max − min)(c³ + 1), c = frame / cycle − 1,
    // over the whole cycle.
    strobe.strobeFade = 100.0;
    EXPECT_NEAR(0.8 - 0.6 * 0.875, valueAt(strobe, 15), 1e-6);
    EXPECT_NEAR(0.8 - 0.6 * (1.0 - std::pow(1.0 / 30.0, 3.0)), valueAt(strobe, 29), 1e-6);
    // Half a fade rests over the second half.
    strobe.strobeFade = 50.0;
    EXPECT_NEAR(0.8 - 0.6 * 0.875, valueAt(strobe, 15), 1e-6);
    EXPECT_FLOAT_EQ(0.2f, static_cast<float>(valueAt(strobe, 16)));
    EXPECT_FLOAT_EQ(0.2f, static_cast<float>(valueAt(strobe, 29)));
}

TEST(LFO, FlickerBlendsNoiseFromFlickerToFlickerAndRests)
{
    RenderSettings flicker = behaviour(kFlicker);
    flicker.brightnessMin = 0.0;
    flicker.brightnessMax = 100.0;
    // 30 fps at 10 flickers per second: a new noise value every 3 frames.
    EXPECT_NEAR(flickerNoise(0), valueAt(flicker, 0), 1e-6);
    EXPECT_NEAR(flickerNoise(0) + (flickerNoise(1) - flickerNoise(0)) / 3.0, valueAt(flicker, 1), 1e-6);
    EXPECT_NEAR(flickerNoise(1), valueAt(flicker, 3), 1e-6);
    // The second light draws its noise 100 values further on.
    EXPECT_NEAR(flickerNoise(100), valueAt(flicker, 0, 1, 2), 1e-6);

    flicker.flickerRest = 100.0;
    for (const std::int32_t frame : {0, 1, 7, 29, 30, 1000}) {
        EXPECT_EQ(0.0, valueAt(flicker, frame)) << frame;
    }
}

TEST(LFO, FlickerRateOfZeroOrLessCountsAsTheSlowestFlicker)
{
    for (const double rate : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
        RenderSettings flicker = behaviour(kFlicker);
        flicker.flickersPerSecond = rate;
        const std::unique_ptr<LFO> oscillator = makeBehaviour(flicker, kFps, 0, 0);
        const auto* noise = dynamic_cast<const PerlinNoiseLFO*>(oscillator.get());
        ASSERT_NE(nullptr, noise);
        EXPECT_EQ(300, noise->framesPerFlicker) << rate;
    }
}

TEST(LFO, FlickerNoiseHashesInUnsignedArithmetic)
{
    EXPECT_NEAR(0.2817910, flickerNoise(0), 5e-8);
    EXPECT_NEAR(0.8501202, flickerNoise(100), 5e-8);
    // Every input, negative and extreme ones included, gives a value
    // within 0 and 1 without overflow.
    for (const std::int32_t x : {-1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                                 123456789}) {
        const double value = flickerNoise(x);
        EXPECT_GE(value, 0.0) << x;
        EXPECT_LE(value, 1.0) << x;
    }
}

TEST(LFO, RandomCycleLengthsAreDrawnFromFrameZeroOn)
{
    // Cycle 30 with randomness 0.5: lengths 28, 24, 24, 17, 21 follow one
    // another.
    struct Case {
        std::int32_t frame;
        std::int32_t length;
    };
    for (const Case c : {Case{0, 28}, Case{27, 28}, Case{28, 24}, Case{51, 24}, Case{52, 24}, Case{75, 24},
                         Case{76, 17}, Case{92, 17}, Case{93, 21}, Case{113, 21}, Case{-5, 30}}) {
        EXPECT_EQ(c.length, randomCycleLength(c.frame, 30, 0.5f)) << c.frame;
    }
    // Whatever drew from the sequence before, a frame gets its length.
    platform::CRand::seed(99);
    platform::CRand::next();
    EXPECT_EQ(17, randomCycleLength(80, 30, 0.5f));
    // Lengths never fall below one frame.
    EXPECT_GE(randomCycleLength(40, 2, 1.0f), 1);
}

TEST(LFO, RandomnessShortensCyclesOnlyWhenAboveZero)
{
    RenderSettings blink = behaviour(kBlink);
    // Frame 15 of a fixed 30-frame cycle still has a rising sine; in the
    // first drawn cycle (28 frames) it is past the half.
    EXPECT_FLOAT_EQ(0.8f, static_cast<float>(valueAt(blink, 15)));
    blink.cycleRandomness = 50.0;
    EXPECT_FLOAT_EQ(0.2f, static_cast<float>(valueAt(blink, 15)));
    EXPECT_EQ(valueAt(blink, 15), valueAt(blink, 15));
    // The oscillator keeps its own cycle length.
    const std::unique_ptr<LFO> oscillator = makeBehaviour(blink, kFps, 0, 0);
    oscillator->valueAt(15, 0);
    EXPECT_EQ(30, oscillator->cycleLength);
}

TEST(LFO, DelayPerLightHoldsLaterLightsAtTheMinimum)
{
    RenderSettings blink = behaviour(kBlink);
    blink.useLights = 1;
    blink.delayPerLight = 1.0;
    // 30 frames per light: the third light (index 2) waits 60 frames.
    EXPECT_FLOAT_EQ(0.2f, static_cast<float>(valueAt(blink, 0, 2, 3)));
    EXPECT_FLOAT_EQ(0.2f, static_cast<float>(valueAt(blink, 59, 2, 3)));
    EXPECT_FLOAT_EQ(0.8f, static_cast<float>(valueAt(blink, 60, 2, 3)));
    EXPECT_FLOAT_EQ(0.8f, static_cast<float>(valueAt(blink, 0, 0, 3)));
    // At a single location there is no delay.
    EXPECT_FLOAT_EQ(0.8f, static_cast<float>(valueAt(blink, 0, 2, 0)));
}

TEST(LFO, OffsetMovesTheWaveByWholeFrames)
{
    RenderSettings pulse = behaviour(kPulse);
    const double later = valueAt(pulse, 40);
    pulse.offset = 1.0;
    EXPECT_EQ(later, valueAt(pulse, 10));
}

TEST(LFO, ExtremeTimesAndRatesStayDefined)
{
    // A time base of one tick per frame at 4 GHz, the longest cycle and
    // offset, and the frames at the ends of the 32-bit range.
    RenderSettings pulse = behaviour(kStrobe);
    pulse.cycleDuration = 60.0;
    pulse.offset = 10.0;
    pulse.useLights = 1;
    pulse.delayPerLight = 10.0;
    const double fps = 4.0e9;
    for (const std::int32_t frame : {std::numeric_limits<std::int32_t>::min(), -1, 0,
                                     std::numeric_limits<std::int32_t>::max()}) {
        const std::unique_ptr<LFO> oscillator = makeBehaviour(pulse, fps, 7, 8);
        const double value = oscillator->valueAt(frame, 7);
        EXPECT_TRUE(std::isfinite(value)) << frame;
    }
}

TEST(LFO, FramesBeforeZeroKeepEveryBehaviourBetweenItsMinimumAndMaximum)
{
    // A time-reversed layer has a negative time step, so its frame numbers
    // count down from 0: the waves must run on below 0 as they do above.
    struct Case {
        std::int32_t looping;
        double strobeFade;
        double flickerRest;
    };
    for (const Case c : {Case{kBlink, 100.0, 0.0}, Case{kPulse, 100.0, 0.0}, Case{kStrobe, 0.0, 0.0},
                         Case{kStrobe, 50.0, 0.0}, Case{kStrobe, 100.0, 0.0}, Case{kFlicker, 100.0, 0.0},
                         Case{kFlicker, 100.0, 40.0}}) {
        RenderSettings settings = behaviour(c.looping);
        settings.strobeFade = c.strobeFade;
        settings.flickerRest = c.flickerRest;
        for (std::int32_t frame = -95; frame < 0; ++frame) {
            const double value = valueAt(settings, frame);
            EXPECT_GE(value, 0.2 - 1e-6) << c.looping << " at " << frame;
            EXPECT_LE(value, 0.8 + 1e-6) << c.looping << " at " << frame;
            if (c.looping == kStrobe) {
                EXPECT_EQ(valueAt(settings, frame + 60), value) << frame; // two cycles on
            }
        }
    }
    RenderSettings resting = behaviour(kFlicker);
    resting.flickerRest = 100.0;
    for (const std::int32_t frame : {-1, -7, -30, -31, -1000}) {
        EXPECT_FLOAT_EQ(0.2f, static_cast<float>(valueAt(resting, frame))) << frame;
    }
}

TEST(FrameTiming, StepsOfZeroCountAsOne)
{
    hostapi::InData in{};
    in.timeScale = 3000;
    in.timeStep = 100;
    in.localTimeStep = 100;
    in.currentTime = 2950;
    in.totalTime = 3000;
    EXPECT_EQ(30.0, framesPerSecond(in));
    EXPECT_EQ(29, frameNumber(in, in.currentTime));
    // The next frame never runs past the end of the layer.
    EXPECT_EQ(3000, nextFrameTime(in));

    in.timeStep = 0;
    in.localTimeStep = 0;
    EXPECT_EQ(3000.0, framesPerSecond(in));
    EXPECT_EQ(2950, frameNumber(in, in.currentTime));
    in.timeScale = 0;
    EXPECT_EQ(1.0, framesPerSecond(in));
    in.timeStep = -1;
    EXPECT_EQ(std::numeric_limits<std::int32_t>::max(), frameNumber(in, std::numeric_limits<std::int32_t>::min()));
}

TEST(FrameTiming, ATimeReversedLayerRunsItsBehavioursAtItsFrameRate)
{
    // A time-reversed layer's steps are negative, yet its frames still come
    // 30 a second: half a second from 0, a pulse of one second is at its top.
    hostapi::InData in{};
    in.timeScale = 3000;
    for (const std::int32_t step : {100, -100}) {
        in.timeStep = step;
        in.localTimeStep = step;
        EXPECT_EQ(30.0, framesPerSecond(in)) << step;
        EXPECT_NEAR(0.8, behaviourFactor(in, behaviour(kPulse), 1500, 0, 0), 1e-6) << step;
    }
}

TEST(LFO, NoneMakesNoOscillator)
{
    EXPECT_EQ(nullptr, makeBehaviour(behaviour(0), kFps, 0, 0));
    hostapi::InData in{};
    in.timeScale = 30;
    in.timeStep = 1;
    in.localTimeStep = 1;
    EXPECT_EQ(1.0, behaviourFactor(in, behaviour(0), 5, 0, 0));
}

} // namespace
