/*
 * Makes small image files in memory for tests, some sound and some deliberately damaged. FreeImage
 * encodes a real bitmap first, and the damaged variants then change the finished bytes, so
 * everything outside the changed part stays as the encoder wrote it. Failures are thrown as
 * std::runtime_error.
 */
#include "support/ImageFileFixtures.h"

#include <FreeImage.h>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace testing_support {

namespace {

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};
struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const noexcept { FreeImage_CloseMemory(memory); }
};

std::vector<std::uint8_t> encode(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format)
{
    const std::unique_ptr<FIMEMORY, MemoryDeleter> memory(FreeImage_OpenMemory(nullptr, 0));
    BYTE* data = nullptr;
    DWORD size = 0;
    // A null bitmap is caught here, so callers may pass on an allocation unchecked.
    if (bitmap == nullptr || memory == nullptr || !FreeImage_SaveToMemory(format, bitmap, memory.get(), 0) ||
        !FreeImage_AcquireMemory(memory.get(), &data, &size)) {
        throw std::runtime_error("FreeImage cannot encode the fixture");
    }
    // Copied because the buffer belongs to the memory stream, which closes on return.
    return std::vector<std::uint8_t>(data, data + size);
}

/// The CRC-32 of PNG chunks (reflected polynomial 0xEDB88320).
std::uint32_t crc32(std::span<const std::uint8_t> bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            // 0 − 1 wraps to all ones and 0 − 0 stays 0, so the polynomial is applied only when
            // the lowest bit is set.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

} // namespace

std::vector<std::uint8_t> soundExrFile()
{
    const std::unique_ptr<FIBITMAP, BitmapDeleter> bitmap(FreeImage_AllocateT(FIT_RGBAF, 13, 9));
    if (bitmap == nullptr) {
        throw std::runtime_error("FreeImage cannot allocate the fixture");
    }
    auto* values = reinterpret_cast<float*>(FreeImage_GetBits(bitmap.get()));
    for (int i = 0; i < 13 * 9 * 4; ++i) {
        // Values run from 0 to 1 in steps of 1/16. A row takes 13 × 16 = 208 bytes, a multiple of
        // four, so it has no padding and one index can cross all rows.
        values[i] = static_cast<float>(i % 17) / 16.0f;
    }
    return encode(bitmap.get(), FIF_EXR);
}

std::vector<std::uint8_t> exrCutInsideItsHeader()
{
    std::vector<std::uint8_t> bytes = soundExrFile();
    // Magic number, version, "channels", "chlist", the size, then the first
    // channel's name and a part of its description.
    bytes.resize(40);
    return bytes;
}

std::vector<std::uint8_t> pngClaiming(std::uint32_t width, std::uint32_t height)
{
    const std::unique_ptr<FIBITMAP, BitmapDeleter> bitmap(FreeImage_Allocate(1, 1, 32));
    std::vector<std::uint8_t> bytes = encode(bitmap.get(), FIF_PNG);
    // The signature (8 bytes), then IHDR: its length, type, width, height,
    // five one-byte fields and the checksum of type and data.
    putBigEndian(bytes, 16, width);
    putBigEndian(bytes, 20, height);
    // Must follow both writes, as the sum covers them: 17 bytes from offset 12, which are type
    // (4), width (4), height (4) and the five fields.
    putBigEndian(bytes, 29, crc32(std::span<const std::uint8_t>(bytes).subspan(12, 17)));
    return bytes;
}

void writeFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out buffered write errors, and a failed open shows here as well.
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace testing_support
