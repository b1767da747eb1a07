#pragma once

#include <cstdint>

/// A point of the user interface in integer pixels; passed by value.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

/// An integer rectangle; right and bottom are exclusive. All user-interface
/// geometry (frames, clips, dirty areas) is measured in these.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    /// Empty when it holds no pixel: left >= right or top >= bottom.
    constexpr bool isEmpty() const noexcept { return left >= right || top >= bottom; }

    /// right - left and bottom - top. The difference is formed in 64 bits and
    /// wraps (it never overflows) when the edges lie more than 2^31 apart.
    constexpr std::int32_t width() const noexcept
    {
        return static_cast<std::int32_t>(std::int64_t{right} - left);
    }
    constexpr std::int32_t height() const noexcept
    {
        return static_cast<std::int32_t>(std::int64_t{bottom} - top);
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

/// The union used when panes move, resize and animate: an empty `old` gives
/// `add`; otherwise a non-empty `add` gives the smallest rectangle holding
/// both; otherwise `old`.
constexpr Rect unionRect(const Rect& old, const Rect& add) noexcept
{
    if (old.isEmpty()) {
        return add;
    }
    if (add.isEmpty()) {
        return old;
    }
    return Rect{old.left < add.left ? old.left : add.left, old.top < add.top ? old.top : add.top,
                old.right > add.right ? old.right : add.right,
                old.bottom > add.bottom ? old.bottom : add.bottom};
}

/// The intersection used by the clip operations: an empty `r` is returned
/// unchanged; an empty `clip` gives (0, 0, 0, 0); otherwise the overlap of
/// both, which may itself be empty (and is then returned as computed).
constexpr Rect intersectRect(const Rect& r, const Rect& clip) noexcept
{
    if (r.isEmpty()) {
        return r;
    }
    if (clip.isEmpty()) {
        return Rect{};
    }
    return Rect{r.left > clip.left ? r.left : clip.left, r.top > clip.top ? r.top : clip.top,
                r.right < clip.right ? r.right : clip.right,
                r.bottom < clip.bottom ? r.bottom : clip.bottom};
}
