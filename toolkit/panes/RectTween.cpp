#include "toolkit/panes/RectTween.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

/// Rounds half away from zero (values >= 0: floor(v + 0.5), negative ones:
/// ceil(v - 0.5)), held inside the 32-bit range.
std::int32_t roundEdge(double v) noexcept
{
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<std::int32_t>(std::clamp(std::round(v), kMin, kMax));
}

/// Moves one edge toward its target at `distance` units from its start;
/// true when it has arrived (and then sits on the target).
bool advanceAtSpeed(RectTween::Channel& c, double distance) noexcept
{
    if (c.to >= c.from ? c.to <= c.from + distance : c.to >= c.from - distance) {
        c.current = c.to;
        return true;
    }
    c.current = c.to >= c.from ? c.from + distance : c.from - distance;
    return false;
}

} // namespace

void RectTween::start(const Rect& fromRect, const Rect& toRect, double durationOrSpeedValue)
{
    const std::array<std::int32_t, 4> a{fromRect.left, fromRect.top, fromRect.right, fromRect.bottom};
    const std::array<std::int32_t, 4> b{toRect.left, toRect.top, toRect.right, toRect.bottom};
    for (std::size_t i = 0; i < channels.size(); ++i) {
        channels[i] = Channel{static_cast<double>(a[i]), static_cast<double>(b[i]), static_cast<double>(a[i])};
    }
    durationOrSpeed = durationOrSpeedValue;
    startTime = timeGetTime() * 0.001;
    running = true;
}

bool RectTween::step()
{
    const double t = timeGetTime() * 0.001 - startTime;
    // A clock that went backwards ends the animation in both modes.
    if (t >= 0.0) {
        if (constantSpeed) {
            const double speed = std::fabs(durationOrSpeed);
            // A speed of 0 would never arrive, an infinite one arrives at once.
            if (speed > 0.0 && std::isfinite(speed)) {
                bool allArrived = true;
                for (Channel& c : channels) {
                    allArrived = advanceAtSpeed(c, speed * t) && allArrived;
                }
                if (!allArrived) {
                    return false;
                }
            }
        } else if (t < durationOrSpeed && durationOrSpeed > 0.0) {
            for (Channel& c : channels) {
                c.current = c.from + (c.to - c.from) * t / durationOrSpeed;
            }
            return false;
        }
    }
    for (Channel& c : channels) {
        c.current = c.to;
    }
    running = false;
    return true;
}

Rect RectTween::currentRect() const noexcept
{
    return Rect{roundEdge(channels[0].current), roundEdge(channels[1].current), roundEdge(channels[2].current),
                roundEdge(channels[3].current)};
}

Rect RectTween::targetRect() const noexcept
{
    return Rect{roundEdge(channels[0].to), roundEdge(channels[1].to), roundEdge(channels[2].to),
                roundEdge(channels[3].to)};
}
