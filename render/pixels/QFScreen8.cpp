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
/// x ≤ 255 × 255 is (x × 0x8081) >> 23, exact over that range: the high
/// half of the 16-bit product shifted by 7.
inline __m128i screenLanes(__m128i output, __m128i value) noexcept
{
    const __m128i white = _mm_set1_epi16(255);
    const __m128i product = _mm_mullo_epi16(_mm_sub_epi16(white, output), _mm_sub_epi16(white, value));
    const __m128i quotient = _mm_srli_epi16(_mm_mulhi_epu16(product, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
    return _mm_sub_epi16(white, quotient);
}

/// Four pixels' values as the 16-bit lanes they screen, two pixels to a
/// register: 0 for alpha, then the three colour values.
template <int Step>
void valueLanes(const std::uint8_t* values, __m128i& low, __m128i& high) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    if constexpr (Step == 1) {
        std::int32_t four = 0;
        std::memcpy(&four, values, sizeof four);
        // v0 v0 v1 v1 v2 v2 v3 v3, then each pixel's value in its four lanes.
        const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
        const __m128i pairs = _mm_unpacklo_epi16(words, words);
        const __m128i colours = _mm_setr_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        low = _mm_and_si128(_mm_unpacklo_epi32(pairs, pairs), colours);
        high = _mm_and_si128(_mm_unpackhi_epi32(pairs, pairs), colours);
    } else if constexpr (Step == 4) {
        const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
        low = _mm_unpacklo_epi8(packed, zero);
        high = _mm_unpackhi_epi8(packed, zero);
    } else {
        alignas(16) std::uint8_t bytes[16];
        for (int i = 0; i < 4; ++i) {
            bytes[i * 4] = 0;
            bytes[i * 4 + 1] = values[i * 3];
            bytes[i * 4 + 2] = values[i * 3 + 1];
            bytes[i * 4 + 3] = values[i * 3 + 2];
        }
        const __m128i packed = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
        low = _mm_unpacklo_epi8(packed, zero);
        high = _mm_unpackhi_epi8(packed, zero);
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
        __m128i valueLow;
        __m128i valueHigh;
        valueLanes<Step>(values, valueLow, valueHigh);
        // A zero value keeps its byte: alpha comes back as it was.
        const __m128i low = screenLanes(_mm_unpacklo_epi8(output, zero), valueLow);
        const __m128i high = screenLanes(_mm_unpackhi_epi8(output, zero), valueHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_packus_epi16(low, high));
    }
    for (; i < count; ++i, values += Step, pixels += 4) {
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t value = Step == 1 ? values[0] : Step == 3 ? values[c] : values[1 + c];
            pixels[1 + c] = screenTableEntry(pixels[1 + c], value);
        }
    }
}

template void screenPixelsByFormula<1>(const std::uint8_t*, int, std::uint8_t*) noexcept;
template void screenPixelsByFormula<3>(const std::uint8_t*, int, std::uint8_t*) noexcept;
template void screenPixelsByFormula<4>(const std::uint8_t*, int, std::uint8_t*) noexcept;

void screenPixelsByFormula(const std::uint8_t (&value)[3], int count, std::uint8_t* pixels) noexcept
{
    const __m128i zero = _mm_setzero_si128();
    // Two pixels' values as their 16-bit lanes: 0 for alpha, which a zero
    // value keeps.
    const __m128i values = _mm_setr_epi16(0, value[0], value[1], value[2], 0, value[0], value[1], value[2]);
    int i = 0;
    if (value[0] == 255 && value[1] == 255 && value[2] == 255) {
        // White screens every colour byte to white.
        const __m128i colours = _mm_set1_epi32(static_cast<int>(0xFFFFFF00u));
        for (; i + 4 <= count; i += 4, pixels += 16) {
            const __m128i output = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_or_si128(output, colours));
        }
    } else {
        for (; i + 4 <= count; i += 4, pixels += 16) {
            const __m128i output = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
            const __m128i low = screenLanes(_mm_unpacklo_epi8(output, zero), values);
            const __m128i high = screenLanes(_mm_unpackhi_epi8(output, zero), values);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_packus_epi16(low, high));
        }
    }
    for (; i < count; ++i, pixels += 4) {
        for (int c = 0; c < 3; ++c) {
            pixels[1 + c] = screenTableEntry(pixels[1 + c], value[c]);
        }
    }
}
