#pragma once

#include "render/base/QFRenderContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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
