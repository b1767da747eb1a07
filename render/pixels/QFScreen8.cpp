#include "render/pixels/QFScreen8.h"

#include "render/pixels/QFBlend.h"

#include <array>
#include <cstring>
#include <emmintrin.h>

namespace {

/// The screen table the formula gives, made as the effect makes its own.
constexpr std::array<std::uint8_t, kScreenTableSize> kFormulaTable = [] {
    std::array<std::uint8_t, kScreenTableSize> table{};
    buildScreenTable(table);
    return table;
}();

/// The formula on eight 16-bit lanes holding 0..255. ⌊x / 255⌋ for
/// x ≤ 255 × 255 is (x + 1 + (x >> 8)) >> 8, exact over that range; no sum
/// leaves 16 bits.
inline __m128i screenLanes(__m128i output, __m128i value) noexcept
{
    const __m128i white = _mm_set1_epi16(255);
    const __m128i product = _mm_mullo_epi16(_mm_sub_epi16(white, output), _mm_sub_epi16(white, value));
    const __m128i quotient =
        _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(product, _mm_set1_epi16(1)), _mm_srli_epi16(product, 8)), 8);
    return _mm_sub_epi16(white, quotient);
}

/// Four pixels' values as the bytes they screen: 0 for alpha, then the
/// three colour values.
template <int Step>
__m128i valueBytes(const std::uint8_t* values) noexcept
{
    if constexpr (Step == 1) {
        std::int32_t four = 0;
        std::memcpy(&four, values, sizeof four);
        const __m128i zero = _mm_setzero_si128();
        const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero), zero);
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(lanes, 8), _mm_slli_epi32(lanes, 16)), _mm_slli_epi32(lanes, 24));
    } else {
        alignas(16) std::uint8_t bytes[16];
        for (int i = 0; i < 4; ++i) {
            bytes[i * 4] = 0;
            bytes[i * 4 + 1] = values[i * 3];
            bytes[i * 4 + 2] = values[i * 3 + 1];
            bytes[i * 4 + 3] = values[i * 3 + 2];
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
    }
}

} // namespace

bool isFormulaScreenTable(const std::uint8_t* table) noexcept
{
    return table != nullptr && std::memcmp(table, kFormulaTable.data(), kFormulaTable.size()) == 0;
}

template <int Step>
void screenPixelsByFormula(const std::uint8_t* values, int count, std::uint8_t* pixels) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4, values += 4 * Step, pixels += 16) {
        const __m128i output = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        const __m128i value = valueBytes<Step>(values);
        // A zero value keeps its byte: alpha comes back as it was.
        const __m128i low = screenLanes(_mm_unpacklo_epi8(output, zero), _mm_unpacklo_epi8(value, zero));
        const __m128i high = screenLanes(_mm_unpackhi_epi8(output, zero), _mm_unpackhi_epi8(value, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_packus_epi16(low, high));
    }
    for (; i < count; ++i, values += Step, pixels += 4) {
        for (int c = 0; c < 3; ++c) {
            pixels[1 + c] = screenTableEntry(pixels[1 + c], values[Step == 3 ? c : 0]);
        }
    }
}

template void screenPixelsByFormula<1>(const std::uint8_t*, int, std::uint8_t*) noexcept;
template void screenPixelsByFormula<3>(const std::uint8_t*, int, std::uint8_t*) noexcept;
