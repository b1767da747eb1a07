#pragma once

#include <cstdint>
#include <memory>

/// A host frame as the effect hands it to the editor: a pixel-format code,
/// the first pixel of the top row, the size and the row length in pixels.
/// The descriptor does not own the pixels (TempFrameBuffer does).
struct ORVBufferDesc {
    /// Format codes the effect produces.
    static constexpr std::int32_t kArgb8 = 2;
    static constexpr std::int32_t kBgra8 = 3;
    static constexpr std::int32_t kArgb16 = 6;
    static constexpr std::int32_t kArgbFloat = 12;
    static constexpr std::int32_t kBgraFloat = 17;

    ORVBufferDesc() noexcept = default;
    ORVBufferDesc(const ORVBufferDesc&) = delete;
    ORVBufferDesc& operator=(const ORVBufferDesc&) = delete;
    virtual ~ORVBufferDesc() = default;

    /// Bytes per pixel of a format code: 0 → 3; 4, 7 → 6; 5, 6, 8, 9 → 8;
    /// 10 → 12; 11, 12, 17 → 16; 13 → 1; 14, 15 → 2; any other → 4.
    static std::int32_t bytesPerPixel(std::int32_t format) noexcept;
    /// Bytes from one row to the next: stride × bytes per pixel (64-bit).
    std::int64_t rowBytes() const noexcept;
    /// True when the descriptor holds pixels of a positive size.
    bool hasPixels() const noexcept { return pixels != nullptr && width > 0 && height > 0; }

    std::int32_t format = 0;
    std::uint8_t* pixels = nullptr; ///< first pixel of the top row
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;      ///< row length in pixels
    float valueScale = 1.0f;      ///< 0.5 for 16-bit host pixels, 2 when the host range was asked for
    std::int32_t reserved0 = 0;
    float pixelAspect = 1.0f;     ///< width of a pixel over its height
    std::int32_t reserved1 = 0;
    float rangeLow = -1000.0f;    ///< carried along; nothing reads them
    float rangeHigh = 1000.0f;
    std::uint64_t reserved2[2] = {0, 0};
};

/// A descriptor that owns its pixel block (width × height pixels, rows
/// packed: stride = width).
class TempFrameBuffer : public ORVBufferDesc {
public:
    /// Largest block a frame buffer allocates.
    static constexpr std::int64_t kMaxBytes = std::int64_t{1} << 31;

    TempFrameBuffer() noexcept = default;
    ~TempFrameBuffer() override = default;

    /// Keeps the block when it already holds exactly that size and format;
    /// otherwise frees it and allocates a new one. False (the buffer then
    /// empty) for a size below 1, a block over kMaxBytes or a failed
    /// allocation.
    bool allocate(std::int32_t newWidth, std::int32_t newHeight, std::int32_t newFormat);
    /// Frees the block: no pixels, size 0, value scale 1.
    void release() noexcept;

private:
    std::unique_ptr<std::uint8_t[]> block_;
};
