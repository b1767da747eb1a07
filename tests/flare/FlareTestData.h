#pragma once

#include "flare/FlareDamage.h"
#include "flare/QFFlareRecord.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace flaretest {

/// Builds flare data by hand, big-endian as the format stores it.
class Bytes {
public:
    Bytes& u8(std::uint8_t value);
    Bytes& u16(std::uint16_t value);
    Bytes& u32(std::uint32_t value);
    Bytes& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    Bytes& f32(float value);
    Bytes& raw(std::initializer_list<std::uint8_t> bytes);
    Bytes& raw(std::span<const std::uint8_t> bytes);
    Bytes& zeros(std::size_t count);
    /// "FP\0\0" and the count.
    Bytes& header(std::int32_t count);
    /// The element's fixed record, as the writer encodes it.
    Bytes& element(const QFElementRecord& element);
    Bytes& chunk(std::uint32_t tag, std::uint32_t n) { return u32(tag).u32(n); }

    const std::vector<std::uint8_t>& data() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

/// Gives `element` a BGRA image whose bytes count up from `seed`.
void giveImage(QFElementRecord& element, std::int32_t width, std::int32_t height, std::int32_t rowBytes,
               std::uint8_t seed = 1);

/// The pixel bytes of the element's image (empty without one).
std::vector<std::uint8_t> imageBytes(const QFElementRecord& element);

/// Three elements that between them make the writer emit every chunk: a
/// hidden Glow Ball with a texture, an Image Sprite with a 2 × 2 image and a
/// Spike Ball; the centre offset is on.
std::unique_ptr<QFFlareRecord> everyChunkFlare();

/// The flattened bytes of `flare` (sized with flattenedFlareSize).
std::vector<std::uint8_t> flatten(const QFFlareRecord& flare);

std::unique_ptr<QFFlareRecord> emptyFlare();

/// Reads `data` with the stream reader (through a string stream).
bool readThroughStream(QFFlareRecord& flare, std::span<const std::uint8_t> data,
                       FlareDamageReport* report = nullptr);

/// Touches every pixel byte of every element in use, so that the address
/// sanitizer sees a block shorter than its image fields claim.
std::uint64_t touchImages(const QFFlareRecord& flare);

} // namespace flaretest
