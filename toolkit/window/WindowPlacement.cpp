/*
 * Converts a window placement to and from a fixed byte record, keeps that record in the
 * application's registry key, and fits a rectangle to the monitors present. Writing goes through
 * toBytes and reading through fromBytes, which share one layout of eleven 32-bit words and must
 * change together. keepOnMonitor works apart from storage: it picks one work area and moves or
 * cuts the rectangle to lie inside it.
 */
#include "toolkit/window/WindowPlacement.h"

#include "core/PrefManager.h"

#include <algorithm>
#include <limits>

namespace VY {

namespace {

// Reading and writing both use this name; a changed name would leave placements already stored
// unread.
constexpr const char* kValueName = "WindowPlacement";

// Writes the low byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void putWord(std::uint8_t* at, std::uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t getWord(const std::uint8_t* at) noexcept
{
    // Each byte is widened before its shift, since shifting a byte of 0x80 or more by 24 as a
    // signed int would reach the sign bit.
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

// Negative coordinates, as on a monitor left of the main one, keep their bit pattern: -8 is stored
// as F8 FF FF FF and getInt reads it back as -8.
void putInt(std::uint8_t* at, std::int32_t value) noexcept
{
    putWord(at, static_cast<std::uint32_t>(value));
}

std::int32_t getInt(const std::uint8_t* at) noexcept
{
    return static_cast<std::int32_t>(getWord(at));
}

std::int64_t overlapArea(const Rect& a, const Rect& b) noexcept
{
    const std::int64_t w = std::int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
    const std::int64_t h = std::int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
    // Both sides must be positive: for rectangles apart in both directions, -10 times -20 would
    // otherwise count as an overlap of 200.
    return w > 0 && h > 0 ? w * h : 0;
}

/// Squared distance between the centres, doubled coordinates (in double: the
/// edges may lie anywhere in the 32-bit range).
double centreDistance(const Rect& a, const Rect& b) noexcept
{
    // The sum of two opposite edges is twice the centre, so no half pixel is lost: edges 0 and 101
    // give 101 for a centre of 50.5. Comparing distances is not affected by the common factor.
    const auto dx = static_cast<double>((std::int64_t{a.left} + a.right) - (std::int64_t{b.left} + b.right));
    const auto dy = static_cast<double>((std::int64_t{a.top} + a.bottom) - (std::int64_t{b.top} + b.bottom));
    return dx * dx + dy * dy;
}

/// One side of `r` held inside [low, high): the span keeps its length when
/// it fits and is cut to the area's otherwise.
void holdSpan(std::int32_t& start, std::int32_t& end, std::int32_t low, std::int32_t high) noexcept
{
    // With an area from 0 to 1920, a span 1800 to 2200 keeps its length of 400 and moves to 1520
    // to 1920, while 0 to 2500 is cut to 0 to 1920. As the length never exceeds the area's, the
    // clamp's upper bound is not below `low`.
    const std::int64_t length = std::min(std::int64_t{end} - start, std::int64_t{high} - low);
    const std::int64_t first = std::clamp<std::int64_t>(start, low, std::int64_t{high} - length);
    start = static_cast<std::int32_t>(first);
    end = static_cast<std::int32_t>(first + length);
}

} // namespace

// Stores `length` as it stands; fromBytes refuses the record unless it equals kBytes.
std::array<std::uint8_t, WindowPlacement::kBytes> WindowPlacement::toBytes() const noexcept
{
    std::array<std::uint8_t, kBytes> bytes{};
    putWord(&bytes[0], length);
    putWord(&bytes[4], flags);
    putWord(&bytes[8], showCommand);
    putInt(&bytes[12], minPosition.x);
    putInt(&bytes[16], minPosition.y);
    putInt(&bytes[20], maxPosition.x);
    putInt(&bytes[24], maxPosition.y);
    putInt(&bytes[28], normal.left);
    putInt(&bytes[32], normal.top);
    putInt(&bytes[36], normal.right);
    putInt(&bytes[40], normal.bottom);
    return bytes;
}

std::optional<WindowPlacement> WindowPlacement::fromBytes(std::span<const std::uint8_t> bytes) noexcept
{
    // The size is checked first, so that no offset below is read from a record that is too short.
    if (bytes.size() != kBytes || getWord(&bytes[0]) != kBytes) {
        return std::nullopt;
    }
    WindowPlacement p;
    p.length = kBytes;
    p.flags = getWord(&bytes[4]);
    p.showCommand = getWord(&bytes[8]);
    p.minPosition = {getInt(&bytes[12]), getInt(&bytes[16])};
    p.maxPosition = {getInt(&bytes[20]), getInt(&bytes[24])};
    p.normal = {getInt(&bytes[28]), getInt(&bytes[32]), getInt(&bytes[36]), getInt(&bytes[40])};
    // A window cannot be restored to an empty rectangle, so such a record counts as none.
    if (p.normal.isEmpty()) {
        return std::nullopt;
    }
    return p;
}

// Takes the work area with the largest overlap, or the nearest one when none overlaps. For x from
// 1800 to 2200 and two 1920-wide areas side by side, the second covers 280 columns against 120, so
// the span moves to 1920 to 2320.
Rect keepOnMonitor(const Rect& r, std::span<const Rect> workAreas) noexcept
{
    const Rect* best = nullptr;
    std::int64_t bestOverlap = 0;
    for (const Rect& area : workAreas) {
        const std::int64_t overlap = overlapArea(r, area);
        // The strict comparison lets the earlier area win a tie and leaves `best` null when
        // nothing overlaps.
        if (!area.isEmpty() && overlap > bestOverlap) {
            best = &area;
            bestOverlap = overlap;
        }
    }
    if (best == nullptr) {
        // Starting from infinity, the first area that is not empty is always taken.
        double nearest = std::numeric_limits<double>::infinity();
        for (const Rect& area : workAreas) {
            const double distance = centreDistance(r, area);
            if (!area.isEmpty() && distance < nearest) {
                best = &area;
                nearest = distance;
            }
        }
    }
    // With no usable area there is nothing to fit to, and the rectangle comes back unchanged.
    if (best == nullptr) {
        return r;
    }
    Rect held = r;
    holdSpan(held.left, held.right, best->left, best->right);
    holdSpan(held.top, held.bottom, best->top, best->bottom);
    return held;
}

// A missing key, a missing value and a record refused by fromBytes all give an empty result, so
// the caller has one case to handle.
std::optional<WindowPlacement> readStoredPlacement()
{
    const std::optional<platform::RegistryKey> key = openAppKey(PrefManager::instance().appName);
    if (!key) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> value = key->readValue(kValueName);
    if (!value) {
        return std::nullopt;
    }
    return WindowPlacement::fromBytes(*value);
}

// False when the key cannot be opened, otherwise the result of the write.
bool writeStoredPlacement(const WindowPlacement& placement)
{
    const std::optional<platform::RegistryKey> key = openAppKey(PrefManager::instance().appName);
    if (!key) {
        return false;
    }
    const auto bytes = placement.toBytes();
    return key->writeValue(kValueName, bytes);
}

} // namespace VY
