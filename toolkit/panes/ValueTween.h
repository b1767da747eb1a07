#pragma once

/// A linear animation of one value, stepped by the multimedia clock in
/// seconds (timeGetTime() x 0.001). It runs either for a duration
/// (`durationOrSpeed` in seconds) or at a constant speed (`durationOrSpeed`
/// in units per second). Used for a pane's level, the root's tooltip delay
/// and fade, and controls.
struct ValueTween {
    bool running = false;
    /// False: `durationOrSpeed` is a duration; true: a speed.
    bool constantSpeed = false;
    double startTime = 0.0; ///< seconds
    double durationOrSpeed = 0.0;
    double from = 0.0;
    double to = 0.0;
    double current = 0.0;

    /// Starts from `from` (current = from) toward `to` now, with the given
    /// duration or speed; `constantSpeed` keeps its setting.
    void start(double fromValue, double toValue, double durationOrSpeedValue);
    /// Stops without changing `current`.
    void stop() noexcept { running = false; }

    /// Advances `current` by the clock. Returns true exactly when the
    /// animation has just finished (current = to, running = false). A zero or
    /// negative duration, a zero, infinite or NaN speed (its sign does not
    /// matter), or a clock that went backwards finishes at the first step.
    bool step();
};
