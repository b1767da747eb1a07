#include "toolkit/text/BuiltinLabelFont.h"

namespace {

alignas(std::int16_t) constexpr std::uint8_t kLabelFontBlock[] = {
#include "toolkit/text/BuiltinLabelFontData.inc"
};

static_assert(sizeof kLabelFontBlock == 776 + 13 * 556, "header and a 13-row strip of 556 bytes");

} // namespace

const std::int16_t* builtinLabelFont() noexcept
{
    // Font blocks are read byte by byte (see LabelFont), never through this
    // pointer's type.
    return reinterpret_cast<const std::int16_t*>(kLabelFontBlock);
}
