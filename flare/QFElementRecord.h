#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// Format tag of an embedded image whose pixels are 4 bytes in the order
/// blue, green, red, alpha. Stored big-endian in the flare format, so the
/// bytes on disk read "ARGB".
inline constexpr std::int32_t kImageFormatBGRA = 0x41524742;

/// One colour of an element: red, green, blue and a fourth byte that the
/// flare format does not carry.
struct QFElementColor {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t pad;
};

/// An element's embedded image. `imagePixels` is owned by the element record
/// and allocated with malloc: `imageHeight` rows of `imageRowBytes` bytes, top
/// row first. A null block means no image, whatever the other fields say.
struct QFElementImage {
    std::int32_t imageFormat;   ///< 0 none, kImageFormatBGRA
    std::int32_t imageWidth;    ///< pixels
    std::int32_t imageHeight;   ///< rows
    std::int32_t imageRowBytes; ///< bytes per row
    std::uint8_t* imagePixels;
};

/// Highest texture id an element can name: 0 none, 1 to 3 the noise
/// textures, 4 to 15 the lens textures.
inline constexpr std::int32_t kLastTextureId = 15;

/// Bytes of the pixel block an image describes: height × row bytes, 0 when
/// either is negative.
constexpr std::uint64_t imageByteCount(const QFElementImage& image) noexcept
{
    if (image.imageHeight < 0 || image.imageRowBytes < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(image.imageHeight) * static_cast<std::uint64_t>(image.imageRowBytes);
}

/// Bytes of an element name: a length byte (0 to 63) and 63 characters,
/// not terminated; characters after the length are zero.
inline constexpr std::size_t kElementNameBytes = 64;
inline constexpr std::size_t kElementNameMaxLength = 63;

/// One flare element. A plain record with a fixed layout (it lives inside
/// host sequence data); copies deep-copy the embedded image.
struct QFElementRecord {
    /// Zero everywhere except textureScale 1.0 and noiseAmount 0.1.
    QFElementRecord() noexcept;
    /// Copies every field; the image pixels are duplicated (left null when
    /// the copy cannot be allocated or the image is empty).
    QFElementRecord(const QFElementRecord& other) noexcept;
    /// As the copy constructor, releasing the old pixel block; assigning an
    /// element to itself changes nothing.
    QFElementRecord& operator=(const QFElementRecord& other) noexcept;
    ~QFElementRecord();

    /// Frees the pixel block and zeroes the image fields.
    void releaseImage() noexcept;
    /// True when the element carries pixels of a known format.
    bool hasImage() const noexcept { return image.imageFormat != 0 && image.imagePixels != nullptr; }

    float brightness;
    float scale;
    float angle;     ///< degrees
    float softness;
    float position;  ///< place on the flare axis (1 the light, 0 the flare centre)
    float aux1;
    float blend;     ///< 0 Screen, 1 Overlay, 2 Opaque, 3 Multiply (some types: a number)
    std::int16_t type; ///< QFElementType code
    std::int16_t count;
    std::int16_t count2;
    std::int16_t sides;
    std::int16_t seed1;
    std::int16_t seed2;
    std::int16_t seed3;
    std::uint8_t check1;  ///< 0 or 1
    std::uint8_t check2;  ///< 0 or 1
    std::uint8_t visible; ///< 0 hidden (skipped by the passes), 1 drawn
    QFElementColor color1;
    QFElementColor color2;
    std::uint8_t name[kElementNameBytes];
    std::uint8_t reserved0[3];
    QFElementImage image;
    std::int32_t textureId; ///< QFTextureId: 0 none, 1-3 noise, 4-15 lens
    float textureScale;
    float noiseAmount;
    float noisePosition;
    float ext[5];
    std::uint8_t reserved1[4];
};

/// The element's name as text (at most 63 bytes).
std::string elementName(const QFElementRecord& element);
/// Stores `text` as the element's name, cut to 63 bytes; the bytes after
/// the name are zeroed.
void setElementName(QFElementRecord& element, std::string_view text) noexcept;

// The layout is shared with host sequence data and older saved projects.
static_assert(sizeof(QFElementColor) == 4);
static_assert(sizeof(QFElementImage) == 24);
static_assert(sizeof(QFElementRecord) == 184);
static_assert(offsetof(QFElementRecord, type) == 28);
static_assert(offsetof(QFElementRecord, check1) == 42);
static_assert(offsetof(QFElementRecord, visible) == 44);
static_assert(offsetof(QFElementRecord, color1) == 45);
static_assert(offsetof(QFElementRecord, color2) == 49);
static_assert(offsetof(QFElementRecord, name) == 53);
static_assert(offsetof(QFElementRecord, image) == 120);
static_assert(offsetof(QFElementRecord, textureId) == 144);
static_assert(offsetof(QFElementRecord, noisePosition) == 156);
static_assert(offsetof(QFElementRecord, ext) == 160);
