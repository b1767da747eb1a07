#pragma once

#include "render/base/QFRenderContext.h"

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

/// Entries in a profile block: E = (int)(width × 60 × scale), kept between
/// kMinProfileBlockEntries and kMaxProfileBlockEntries (NaN and negative
/// scales give the minimum). The minimum keeps `profileLength` = E − 10
/// positive for the tiniest frames and scales; the maximum keeps an absurd
/// scale from asking for more than 256 MB (entries past it lie millions of
/// pixels from any element).
inline constexpr std::int32_t kMinProfileBlockEntries = 74;
inline constexpr std::int32_t kMaxProfileBlockEntries = 1 << 24;

/// E for a frame width and flare scale.
std::int32_t profileBlockEntries(int width, float scale) noexcept;

/// Bytes of a block of `entries` entries: 16 per entry (four float arrays;
/// the 8-bit and 16-bit arrays share the same bytes, since a pass uses only
/// the arrays of its own depth).
constexpr std::size_t profileBlockBytes(std::int32_t entries) noexcept
{
    return entries > 0 ? static_cast<std::size_t>(entries) * 16u : 0u;
}

/// Points the context's 8-bit, 16-bit and float profile arrays into `block`
/// (profileBlockBytes(entries) bytes, aligned for floats) and sets
/// `profileLength` = entries − 10. Array k of each depth starts k × entries
/// entries into the block, so the four arrays of one depth never overlap.
/// Nothing is known of the block's contents afterwards (profileZeroTail 0).
void carveProfileBlock(QFRenderContext& context, std::uint8_t* block, std::int32_t entries) noexcept;

/// An owned profile block that grows on demand, for callers that keep one
/// per render context (the editor's bridge, tests, benchmarks).
class QFProfileBlock {
public:
    /// Makes room for the frame width and scale and carves the block into
    /// `context`. False, with the context untouched, when the block cannot
    /// be allocated.
    bool attach(QFRenderContext& context, int width, float scale) noexcept;

private:
    std::unique_ptr<float[]> storage_;
    std::int32_t entries_ = 0;
};

/// A profile block that a thread keeps for its own contexts: it starts as
/// zeros from the system (pages never touched until used), and remembers
/// what the builds of one context left known to be zero for the next one
/// of the same depth.
class QFZeroedProfiles {
public:
    QFZeroedProfiles() = default;
    QFZeroedProfiles(QFZeroedProfiles&& other) noexcept
        : block_(std::exchange(other.block_, nullptr)), entries_(std::exchange(other.entries_, 0)),
          depth_(other.depth_), zeroTail_(other.zeroTail_)
    {
    }
    QFZeroedProfiles& operator=(QFZeroedProfiles&& other) noexcept
    {
        if (this != &other) {
            std::free(block_);
            block_ = std::exchange(other.block_, nullptr);
            entries_ = std::exchange(other.entries_, 0);
            depth_ = other.depth_;
            zeroTail_ = other.zeroTail_;
        }
        return *this;
    }
    ~QFZeroedProfiles() { std::free(block_); }

    /// Carves a block of `entries` entries into the context (a new block
    /// when the size changes) with what is known of it. False when it
    /// cannot be had.
    bool attach(QFRenderContext& context, std::int32_t entries) noexcept;
    /// Remembers what the context's builds left known.
    void keep(const QFRenderContext& context) noexcept;

private:
    void* block_ = nullptr;
    std::int32_t entries_ = 0;
    std::int16_t depth_ = 0;
    std::int32_t zeroTail_ = 0;
};

/// The first entry from which the colour arrays of the context's depth are
/// known to hold zeros (profileLength when nothing is known).
inline std::int32_t knownZeroFrom(const QFRenderContext& context) noexcept
{
    const std::int32_t length = context.profileLength > 0 ? context.profileLength : 0;
    return length - std::clamp(context.profileZeroTail, 0, length);
}

/// Records that entries from `from` on hold zeros in those arrays.
inline void markProfileZeroFrom(QFRenderContext& context, std::int32_t from) noexcept
{
    const std::int32_t length = context.profileLength > 0 ? context.profileLength : 0;
    context.profileZeroTail = length - std::clamp(from, 0, length);
}

/// The profile arrays of one depth with a bounded read: entries at or
/// beyond `length` read as 0, because the draw routines compute distances
/// up to the corners of their squares without bounding them.
template <typename T>
struct QFProfileView {
    T* red = nullptr;
    T* green = nullptr;
    T* blue = nullptr;
    T* scratch = nullptr;
    std::int32_t length = 0;

    T* channel(int index) const noexcept { return index == 0 ? red : index == 1 ? green : blue; }
    T at(const T* array, std::size_t index) const noexcept
    {
        return index < static_cast<std::size_t>(length) ? array[index] : T{};
    }
};

/// The profile arrays of the context for channel type T; a view of length
/// 0 when any array is missing or `profileLength` is not positive.
template <typename T>
QFProfileView<T> profileView(const QFRenderContext& context) noexcept
{
    T* const* arrays = nullptr;
    if constexpr (sizeof(T) == 1) {
        arrays = context.profile8;
    } else if constexpr (sizeof(T) == 2) {
        arrays = context.profile16;
    } else {
        arrays = context.profileF;
    }
    QFProfileView<T> view{arrays[0], arrays[1], arrays[2], arrays[3], context.profileLength};
    if (view.red == nullptr || view.green == nullptr || view.blue == nullptr || view.scratch == nullptr ||
        view.length < 0) {
        view.length = 0;
    }
    return view;
}
