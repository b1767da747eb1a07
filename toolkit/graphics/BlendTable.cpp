/*
 * Computes the blend weights once, in a function-local static, and hands out the same table on
 * later calls.
 */
#include "toolkit/graphics/BlendTable.h"

namespace {

BlendTable buildBlendTable() noexcept
{
    BlendTable table{};
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            int value = 255;
            if (b < a) {
                // The quotient first, then the product, in double precision.
                const double quotient = static_cast<double>(b + 1) / static_cast<double>(a + 1);
                // Lookups pass alpha - 1 and coverage - 1, and the + 1s undo that: a = 127, b = 63
                // gives 64 / 128 * 256 = 128, half weight.
                const int weight = static_cast<int>(quotient * 256.0);
                value = weight < 255 ? weight : 255;
            }
            table.entries[static_cast<std::size_t>(a * 256 + b)] = static_cast<std::uint8_t>(value);
        }
    }
    return table;
}

} // namespace

const BlendTable& blendTable() noexcept
{
    static const BlendTable table = buildBlendTable();
    return table;
}

void initBlendTable() noexcept
{
    static_cast<void>(blendTable());
}
