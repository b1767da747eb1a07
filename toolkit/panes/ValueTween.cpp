#include "toolkit/panes/ValueTween.h"

#include "platform/Clock.h"

#include <cmath>

void ValueTween::start(double fromValue, double toValue, double durationOrSpeedValue)
{
    from = fromValue;
    to = toValue;
    current = fromValue;
    durationOrSpeed = durationOrSpeedValue;
    startTime = timeGetTime() * 0.001;
    running = true;
}

bool ValueTween::step()
{
    const double t = timeGetTime() * 0.001 - startTime;
    // A clock that went backwards ends the animation in both modes, so that
    // a constant-speed animation never runs away from its target.
    if (t >= 0.0) {
        if (constantSpeed) {
            const double speed = std::fabs(durationOrSpeed);
            // A speed of 0 (or NaN) would never arrive and an infinite one
            // arrives at once: both end here.
            if (speed > 0.0 && std::isfinite(speed)) {
                const double d = speed * t;
                if (to >= from) {
                    if (!(to <= from + d)) {
                        current = from + d;
                        return false;
                    }
                } else if (!(to >= from - d)) {
                    current = from - d;
                    return false;
                }
            }
        } else if (t < durationOrSpeed && durationOrSpeed > 0.0) {
            current = from + (to - from) * t / durationOrSpeed;
            return false;
        }
    }
    current = to;
    running = false;
    return true;
}
