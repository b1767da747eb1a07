#include "render/radial/QFProfileBlock.h"

#include <new>

std::int32_t profileBlockEntries(int width, float scale) noexcept
{
    // Single precision, as the product is defined; the bounds are tested
    // before the conversion, so infinities and NaN cannot reach it.
    const float entries = static_cast<float>(width) * 60.0f * scale;
    if (!(entries >= static_cast<float>(kMinProfileBlockEntries))) {
        return kMinProfileBlockEntries;
    }
    if (entries >= static_cast<float>(kMaxProfileBlockEntries)) {
        return kMaxProfileBlockEntries;
    }
    return static_cast<std::int32_t>(entries);
}

void carveProfileBlock(QFRenderContext& context, std::uint8_t* block, std::int32_t entries) noexcept
{
    const std::size_t stride = static_cast<std::size_t>(entries);
    for (std::size_t k = 0; k < 4; ++k) {
        context.profile8[k] = block + k * stride;
        context.profile16[k] = reinterpret_cast<std::uint16_t*>(block) + k * stride;
        context.profileF[k] = reinterpret_cast<float*>(block) + k * stride;
    }
    context.profileLength = entries - 10;
    context.profileZeroTail = 0;
}

bool QFProfileBlock::attach(QFRenderContext& context, int width, float scale) noexcept
{
    const std::int32_t entries = profileBlockEntries(width, scale);
    if (entries > entries_) {
        // Four floats per entry: the 16 bytes of profileBlockBytes.
        std::unique_ptr<float[]> grown(new (std::nothrow) float[static_cast<std::size_t>(entries) * 4u]());
        if (!grown) {
            return false;
        }
        storage_ = std::move(grown);
        entries_ = entries;
    }
    carveProfileBlock(context, reinterpret_cast<std::uint8_t*>(storage_.get()), entries);
    return true;
}

bool QFZeroedProfiles::attach(QFRenderContext& context, std::int32_t entries) noexcept
{
    if (block_ == nullptr || entries != entries_) {
        std::free(block_);
        // calloc hands out fresh zero pages for a block this large: nothing
        // is touched, and so nothing is resident, until a build writes.
        block_ = std::calloc(profileBlockBytes(entries), 1);
        entries_ = block_ != nullptr ? entries : 0;
        depth_ = 0;
        if (block_ == nullptr) {
            return false;
        }
        carveProfileBlock(context, static_cast<std::uint8_t*>(block_), entries);
        markProfileZeroFrom(context, 0);
    } else {
        carveProfileBlock(context, static_cast<std::uint8_t*>(block_), entries);
        // Arrays of another depth overlap these bytes differently.
        context.profileZeroTail = depth_ == 0 || depth_ == context.bitDepth ? zeroTail_ : 0;
    }
    depth_ = context.bitDepth;
    zeroTail_ = context.profileZeroTail;
    return true;
}

void QFZeroedProfiles::keep(const QFRenderContext& context) noexcept
{
    depth_ = context.bitDepth;
    zeroTail_ = context.profileZeroTail;
}
