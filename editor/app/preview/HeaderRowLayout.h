#pragma once

#include "toolkit/base/Rect.h"

#include <cstdint>

namespace ORV {

/// Where the controls of a header parameter row lie, relative to the row's
/// origin: control i starts at i × (label + cell + spacing), its label
/// takes the label width, a one-pixel gap follows, then its cell, which
/// ends at the control's start + label + cell width; the last cell reaches
/// 28 pixels further. The row's reported width (size) is a few pixels more
/// than its last cell's end.
struct HeaderRowLayout {
    static constexpr std::int32_t kHeight = 20;
    static constexpr std::int32_t kLastCellExtra = 28;

    std::int32_t labelWidth = 0;
    std::int32_t cellWidth = 0;
    std::int32_t spacing = 6;
    std::int32_t count = 0;

    constexpr std::int32_t controlLeft(std::int32_t i) const noexcept { return i * (labelWidth + cellWidth + spacing); }

    /// (label + cell + 1) × n + spacing × (n − 1) + 28 wide, 20 high.
    constexpr Point size() const noexcept
    {
        return {(labelWidth + cellWidth + 1) * count + spacing * (count - 1) + kLastCellExtra, kHeight};
    }

    constexpr Rect labelRect(std::int32_t i) const noexcept
    {
        const std::int32_t left = controlLeft(i);
        return {left, 0, left + labelWidth, kHeight};
    }

    constexpr Rect cellRect(std::int32_t i) const noexcept
    {
        const std::int32_t left = controlLeft(i);
        const std::int32_t right = left + labelWidth + cellWidth + (i == count - 1 ? kLastCellExtra : 0);
        return {left + labelWidth + 1, 0, right, kHeight};
    }

    /// The control whose cell column (the gap before it included) holds x,
    /// or -1.
    constexpr std::int32_t columnAt(std::int32_t x) const noexcept
    {
        for (std::int32_t i = 0; i < count; ++i) {
            const Rect cell = cellRect(i);
            if (x >= cell.left - 1 && x < cell.right) {
                return i;
            }
        }
        return -1;
    }
};

} // namespace ORV
