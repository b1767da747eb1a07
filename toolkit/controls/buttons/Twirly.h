#pragma once

#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/ControlPane.h"
#include "toolkit/panes/ValueTween.h"

#include <cstdint>

/// The small disclosure triangle of a grid section: it turns from pointing
/// right (closed, position 0) to pointing down (open, position 1) over
/// 0.15 s after each press. Its 20 frames are drawn once, at construction.
///
/// A press flips it, reports childActivated(this, 0) and starts the turn;
/// the idle ticks step the turn and report childChanged when it ends.
class Twirly : public ControlPane {
public:
    static constexpr int kFrameCount = 20;
    static constexpr double kTurnSeconds = 0.15;

    /// `parent` is stored (the caller adds the twirly to it). The triangle
    /// is shaded from `topColour` to `bottomColour`.
    Twirly(ControlPane* parent, const Rect& frame, std::uint32_t topColour, std::uint32_t bottomColour);
    ~Twirly() override;

    /// Starts the turn from the current position to 1 (open) or 0.
    void animateTo(bool open);

    /// Sets the state without animation (as a section is built).
    void setOpen(bool open) noexcept { open_ = open; }
    void setPosition(double position) noexcept { position_ = position; }
    bool isOpen() const noexcept { return open_; }
    double position() const noexcept { return position_; }
    bool isTurning() const noexcept { return tween_.running; }
    /// The frame the draw shows for the current position.
    int frameIndex() const noexcept;
    const ImageBuffer& frames() const noexcept { return frames_; }

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    void mouseDown(WindowContext* ctx, Point local) override;
    void idle(WindowContext* ctx) override;

private:
    void buildFrames(std::uint32_t topColour, std::uint32_t bottomColour);

    bool open_ = false;
    double position_ = 0.0;
    ValueTween tween_;
    ImageBuffer frames_;
};
