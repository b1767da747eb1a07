/*
 * Lets an element record be copied as raw bytes while each record still owns its pixels. Both copy
 * operations run memcpy over the whole struct and then copyImagePixels, because the memcpy leaves
 * two records pointing at one block that both destructors would free. The name helpers keep the
 * length byte and the characters in step.
 */
#include "flare/QFElementRecord.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

/// Duplicates the source's pixel block into `target` (whose own block has
/// been released). An empty image or a failed allocation leaves no pixels
/// while the other image fields keep the copied values.
void copyImagePixels(const QFElementImage& source, QFElementImage& target) noexcept
{
    target.imagePixels = nullptr;
    if (source.imagePixels == nullptr) {
        return;
    }
    const std::uint64_t bytes = imageByteCount(source);
    // malloc(0) may return a non-null pointer, which would make an empty image look present.
    if (bytes == 0) {
        return;
    }
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (pixels != nullptr) {
        std::memcpy(pixels, source.imagePixels, bytes);
        target.imagePixels = pixels;
    }
}

} // namespace

QFElementRecord::QFElementRecord() noexcept
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    textureScale = 1.0f;
    noiseAmount = 0.1f;
}

QFElementRecord::QFElementRecord(const QFElementRecord& other) noexcept
{
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(*this));
    copyImagePixels(other.image, image);
}

QFElementRecord& QFElementRecord::operator=(const QFElementRecord& other) noexcept
{
    if (this == &other) {
        return *this;
    }
    // Must precede the memcpy, which overwrites the only pointer to this block.
    std::free(image.imagePixels);
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(*this));
    copyImagePixels(other.image, image);
    return *this;
}

QFElementRecord::~QFElementRecord()
{
    std::free(image.imagePixels);
    image.imagePixels = nullptr;
}

void QFElementRecord::releaseImage() noexcept
{
    std::free(image.imagePixels);
    image = QFElementImage{};
}

std::string elementName(const QFElementRecord& element)
{
    // The length byte can hold up to 255; a value of 200 is read as 63.
    const std::size_t length = std::min<std::size_t>(element.name[0], kElementNameMaxLength);
    return std::string(reinterpret_cast<const char*>(element.name + 1), length);
}

void setElementName(QFElementRecord& element, std::string_view text) noexcept
{
    const std::size_t length = std::min(text.size(), kElementNameMaxLength);
    // Clears before copying, so text must not point into this element's own name.
    std::memset(element.name, 0, sizeof(element.name));
    element.name[0] = static_cast<std::uint8_t>(length);
    if (length != 0) {
        std::memcpy(element.name + 1, text.data(), length);
    }
}
