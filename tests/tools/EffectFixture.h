#pragma once

#include "flare/QFFlareRecord.h"
#include "tools/host/EffectModule.h"
#include "tools/host/Frame.h"
#include "tools/host/HostSession.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace effecttest {

/// The module the build made, loaded once for the test program.
const standin::EffectModule& effectModule();

/// A flare written in the flare binary format, as a preset file holds it.
std::vector<std::uint8_t> presetBytes(const QFFlareRecord& flare);

/// A flare of one element that is never drawn: passes report progress for
/// it and leave the output as the input made it.
std::unique_ptr<QFFlareRecord> hiddenElementFlare();

/// A flare of one small Glow Ball at its defaults: cheap to draw, and it
/// shows where the light is.
std::unique_ptr<QFFlareRecord> glowFlare();

/// The flare inside flattened sequence data (version word first).
std::unique_ptr<QFFlareRecord> flareOfFlatData(std::span<const std::uint8_t> flat);

/// Every field of the first `count` elements equal, image pixels included.
void expectSameFlare(const QFFlareRecord& expected, const QFFlareRecord& actual);

/// An opaque frame (alpha 1) whose colour channels are all `grey`.
std::unique_ptr<standin::Frame> opaqueFrame(standin::Depth depth, std::int32_t width, std::int32_t height,
                                            double grey = 0.1);

/// A test that owns one host session over the real module.
class EffectTest : public ::testing::Test {
protected:
    void SetUp() override { startSession(); }
    /// Tears the instance down; the effect must have given back every
    /// handle, world and parameter it took.
    void TearDown() override;

    /// Replaces the session by a new one for the given host.
    void startSession(standin::SessionOptions options = {});
    /// Global and parameter set-up: an instance whose data the host has yet
    /// to hand over.
    void setUpWithoutData();
    /// Global, parameter and sequence set-up of a new instance.
    void setUpInstance();
    /// Global and parameter set-up, then the instance's flare from `flare`
    /// as a saved project brings it.
    void setUpInstanceWith(const QFFlareRecord& flare);
    /// Index of a declared parameter by name (fails the test when missing).
    std::int32_t param(const char* name) const;
    /// Sets a parameter from text (fails the test when refused).
    void set(const char* name, const char* value);
    /// The bytes of the instance's sequence data.
    std::vector<std::uint8_t> sequenceBytes() const;

    std::unique_ptr<standin::HostSession> session;
};

} // namespace effecttest
