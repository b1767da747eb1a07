#pragma once

#include "toolkit/base/Rect.h"

#include <array>

/// A linear animation of a rectangle's four edges (left, top, right,
/// bottom) with a shared start time and duration or speed, stepped by the
/// multimedia clock in seconds (timeGetTime() x 0.001). A pane's frame animation.
struct RectTween {
    /// One animated edge.
    struct Channel {
        double from = 0.0;
        double to = 0.0;
        double current = 0.0;
    };

    bool running = false;
    /// False: `durationOrSpeed` is a duration; true: a speed per edge.
    bool constantSpeed = false;
    double startTime = 0.0; ///< seconds
    double durationOrSpeed = 0.0;
    std::array<Channel, 4> channels{}; ///< left, top, right, bottom

    /// Starts from `fromRect` toward `toRect` now; `constantSpeed` keeps its
    /// setting.
    void start(const Rect& fromRect, const Rect& toRect, double durationOrSpeedValue);
    void stop() noexcept { running = false; }

    /// Advances the four edges. Duration: all four move linearly and finish
    /// together (a zero or negative duration, or a clock that went
    /// backwards, finishes at once). Constant speed: each edge stops at its
    /// target and the animation finishes when the last one arrives. True
    /// exactly when the animation has just finished.
    bool step();

    /// The edges now and the edges aimed at, each rounded half away from
    /// zero; the same rule for both, so the frame an animation ends on is
    /// the frame it announced.
    Rect currentRect() const noexcept;
    Rect targetRect() const noexcept;
};
