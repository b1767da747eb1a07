#include "render/pixels/QFTextureCache.h"

#include "flare/QFElementRecord.h"
#include "platform/UserImageFile.h"
#include "render/base/QFRenderContext.h"
#include "render/pixels/DepthConvert.h"
#include "render/pixels/FreeImageBitmap.h"
#include "render/pixels/QFFreeImageInit.h"
#include "render/pixels/QFResourceFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

/// Largest side of a scaled texture: twice the width of a 4K output at the
/// largest texture scale the editor offers, with room to spare. Texture
/// scales from a file can be anything; this keeps the copy bounded.
constexpr std::int32_t kMaxScaledSide = 16384;

/// Largest scaled copy in pixels: 64 M (256 MB as floats), more than a 4K
/// output needs at the largest texture scale the editor offers.
constexpr double kMaxScaledPixels = 64.0 * 1024 * 1024;

/// The cache index of a channel depth in bits, or -1.
int depthIndexOf(std::int16_t bitDepth) noexcept
{
    switch (bitDepth) {
    case 8: return 0;
    case 16: return 1;
    case 32: return 2;
    default: return -1;
    }
}

constexpr std::int32_t kValueBytes[QFTextureCache::kDepthCount] = {1, 2, 4};
constexpr std::int32_t kDepthBits[QFTextureCache::kDepthCount] = {8, 16, 32};

std::unique_ptr<std::uint8_t[]> allocateImage(std::int64_t rowBytes, std::int64_t height) noexcept
{
    return std::unique_ptr<std::uint8_t[]>(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(rowBytes * height)]);
}

/// Converts one row of 16-bit values to the cache's depth.
void convertRow(const std::uint16_t* in, std::uint8_t* out, std::int32_t width, int depthIndex) noexcept
{
    switch (depthIndex) {
    case 0:
        for (std::int32_t x = 0; x < width; ++x) {
            out[x] = eightFromSixteen(in[x]);
        }
        break;
    case 1: std::memcpy(out, in, static_cast<std::size_t>(width) * 2); break;
    default:
        for (std::int32_t x = 0; x < width; ++x) {
            const float value = unitFromSixteen(in[x]);
            std::memcpy(out + static_cast<std::ptrdiff_t>(x) * 4, &value, 4);
        }
        break;
    }
}

/// A texture image of one depth, converted from a 16-bit greyscale file.
struct LoadedTexture {
    std::unique_ptr<std::uint8_t[]> pixels;
    QFTextureInfo info;
};

/// Loads texture `id` at `depthIndex`. Missing, unreadable and wrong files
/// get their line on the standard error stream; allocation failures none.
bool loadTexture(const QFResourceFolder& folder, int id, int depthIndex, LoadedTexture& texture)
{
    const QFTextureFile& file = kTextureFiles[static_cast<std::size_t>(id)];
    std::string path;
    if (!folder.findFile(file.subFolder, file.fileName, path)) {
        std::fprintf(stderr, "QFRender: texture for noise type %d is missing\n", id);
        return false;
    }
    initFreeImageOnce();
    // The resource folders are the user's to fill: a texture goes the
    // checked way in as any image a user hands in does.
    std::string error;
    const FreeImageBitmap bitmap = platform::loadUserImage(path.c_str(), error, FIF_TIFF);
    if (bitmap == nullptr) {
        std::fprintf(stderr, "QFRender: texture '%s' could not be loaded\n", path.c_str());
        return false;
    }
    // Only one 16-bit grey value per pixel will do; FreeImage also reports
    // 16 bits per pixel for 5-6-5 colour and signed images.
    if (FreeImage_GetImageType(bitmap.get()) != FIT_UINT16) {
        std::fprintf(stderr, "QFRender: texture '%s' format mismatch. expected 16-bit grayscale tiff\n", path.c_str());
        return false;
    }
    const std::int64_t width = FreeImage_GetWidth(bitmap.get());
    const std::int64_t height = FreeImage_GetHeight(bitmap.get());
    const std::int64_t rowBytes = width * kValueBytes[depthIndex];
    if (width < 1 || height < 1 || rowBytes > std::numeric_limits<std::int32_t>::max() ||
        height > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    texture.pixels = allocateImage(rowBytes, height);
    if (texture.pixels == nullptr) {
        return false;
    }
    for (std::int64_t y = 0; y < height; ++y) {
        convertRow(reinterpret_cast<const std::uint16_t*>(FreeImage_GetScanLine(bitmap.get(), static_cast<int>(y))),
                   texture.pixels.get() + y * rowBytes, static_cast<std::int32_t>(width), depthIndex);
    }
    texture.info = {static_cast<std::int32_t>(rowBytes), static_cast<std::int32_t>(width),
                    static_cast<std::int32_t>(height), kDepthBits[depthIndex]};
    return true;
}

/// ceil(side), at least 1 and at most kMaxScaledSide (NaN gives 1).
std::int32_t scaledSide(float side) noexcept
{
    if (!(side > 1.0f)) {
        return 1;
    }
    if (side >= static_cast<float>(kMaxScaledSide)) {
        return kMaxScaledSide;
    }
    return static_cast<std::int32_t>(std::ceil(side));
}

/// The scaled size of a `width` × `height` texture at `scale`, each side as
/// scaledSide gives it; a scale that would ask for more than
/// kMaxScaledPixels is reduced (keeping the aspect) until it does not.
void scaledSize(std::int32_t width, std::int32_t height, float scale, std::int32_t& scaledWidth,
                std::int32_t& scaledHeight) noexcept
{
    const double area = static_cast<double>(width) * height * static_cast<double>(scale) * scale;
    if (std::isfinite(area) && area > kMaxScaledPixels) {
        scale = static_cast<float>(static_cast<double>(scale) * std::sqrt(kMaxScaledPixels / area));
    } else if (!std::isfinite(area) && scale > 0.0f) {
        scale = static_cast<float>(std::sqrt(kMaxScaledPixels / (static_cast<double>(width) * height)));
    }
    scaledWidth = scaledSide(static_cast<float>(width) * scale);
    scaledHeight = scaledSide(static_cast<float>(height) * scale);
}

FREE_IMAGE_TYPE freeImageType(int depthIndex) noexcept
{
    switch (depthIndex) {
    case 0: return FIT_BITMAP;
    case 1: return FIT_UINT16;
    default: return FIT_FLOAT;
    }
}

/// The cached image resized with bicubic interpolation to width × height.
bool resizeTexture(const std::uint8_t* pixels, const QFTextureInfo& info, int depthIndex, std::int32_t width,
                   std::int32_t height, LoadedTexture& scaled)
{
    // A FreeImage header over the cached pixels: FreeImage reads them in
    // place and never writes them.
    const FreeImageBitmap source(FreeImage_ConvertFromRawBitsEx(
        FALSE, const_cast<BYTE*>(pixels), freeImageType(depthIndex), info.width, info.height, info.rowBytes,
        static_cast<unsigned>(info.depth), 0, 0, 0, FALSE));
    if (source == nullptr) {
        return false;
    }
    const FreeImageBitmap resized(FreeImage_Rescale(source.get(), width, height, FILTER_BICUBIC));
    if (resized == nullptr || static_cast<std::int32_t>(FreeImage_GetWidth(resized.get())) != width ||
        static_cast<std::int32_t>(FreeImage_GetHeight(resized.get())) != height) {
        return false;
    }
    const std::int64_t rowBytes = std::int64_t{width} * kValueBytes[depthIndex];
    scaled.pixels = allocateImage(rowBytes, height);
    if (scaled.pixels == nullptr) {
        return false;
    }
    for (std::int32_t y = 0; y < height; ++y) {
        std::memcpy(scaled.pixels.get() + y * rowBytes, FreeImage_GetScanLine(resized.get(), y),
                    static_cast<std::size_t>(rowBytes));
    }
    scaled.info = {static_cast<std::int32_t>(rowBytes), width, height, info.depth};
    return true;
}

void clearTextureFields(QFRenderContext& context) noexcept
{
    context.texturePixels = nullptr;
    context.textureRowBytes = 0;
    context.textureWidth = 0;
    context.textureHeight = 0;
    context.textureDepth = 0;
}

bool validIndices(int depthIndex, int id) noexcept
{
    return depthIndex >= 0 && depthIndex < QFTextureCache::kDepthCount && id >= 0 && id < kTextureIdCount;
}

} // namespace

QFTextureCache::QFTextureCache() noexcept : QFTextureCache(QFResourceFolder::instance()) {}

QFTextureCache::QFTextureCache(const QFResourceFolder& folder) noexcept : folder_(folder) {}

QFTextureCache::~QFTextureCache() = default;

const std::uint8_t* QFTextureCache::pixels(int depthIndex, int id) const noexcept
{
    return validIndices(depthIndex, id) ? pixels_[depthIndex][id].get() : nullptr;
}

QFTextureInfo QFTextureCache::info(int depthIndex, int id) const noexcept
{
    return validIndices(depthIndex, id) ? info_[depthIndex][id] : QFTextureInfo{};
}

QFTextureCache* createTextureCache() noexcept
{
    return new (std::nothrow) QFTextureCache();
}

void destroyTextureCache(QFTextureCache* cache) noexcept
{
    delete cache;
}

bool texturePath(int id, std::string& path)
{
    if (id <= kTextureNone || id >= kTextureIdCount) {
        path.clear();
        return false;
    }
    const QFTextureFile& file = kTextureFiles[static_cast<std::size_t>(id)];
    return QFResourceFolder::instance().findFile(file.subFolder, file.fileName, path);
}

const std::uint8_t* QFTextureCache::scaled() const noexcept
{
    const std::lock_guard lock(mutex_);
    return scaled_.pixels.get();
}

void QFTextureCache::holdScaledCopies() noexcept
{
    const std::lock_guard lock(mutex_);
    ++holds_;
}

void QFTextureCache::releaseScaledCopies() noexcept
{
    const std::lock_guard lock(mutex_);
    if (holds_ > 0 && --holds_ == 0) {
        kept_.clear();
    }
}

bool QFTextureCache::isScaledCopy(const std::uint8_t* pixels) const noexcept
{
    if (pixels == nullptr) {
        return false;
    }
    if (pixels == scaled_.pixels.get()) {
        return true;
    }
    return std::any_of(kept_.begin(), kept_.end(), [&](const ScaledCopy& copy) { return copy.pixels.get() == pixels; });
}

void QFTextureCache::releaseScaledCopy(QFRenderContext& context) noexcept
{
    // Each context sees the one copy it was given go, as on one thread:
    // with the copies held, another band's copy may be current by now.
    if (isScaledCopy(context.texturePixels)) {
        clearTextureFields(context);
    }
    if (scaled_.pixels != nullptr && holds_ > 0) {
        kept_.push_back(std::move(scaled_));
    }
    scaled_ = {};
}

bool QFTextureCache::reviveScaledCopy(const ScaledKey& key) noexcept
{
    const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const ScaledCopy& copy) { return copy.key == key; });
    if (found == kept_.end()) {
        return false;
    }
    ScaledCopy revived = std::move(*found);
    kept_.erase(found);
    if (scaled_.pixels != nullptr) {
        kept_.push_back(std::move(scaled_));
    }
    scaled_ = std::move(revived);
    return true;
}

bool getElementTexture(QFTextureCache& cache, const QFElementRecord& element, QFRenderContext& context)
{
    const std::int32_t id = element.textureId;
    if (id <= kTextureNone || id >= kTextureIdCount) {
        return false;
    }
    const std::lock_guard lock(cache.mutex_);
    const int depthIndex = depthIndexOf(context.bitDepth);
    if (depthIndex < 0) {
        cache.releaseScaledCopy(context);
        return false;
    }
    auto& cached = cache.pixels_[depthIndex][id];
    QFTextureInfo& info = cache.info_[depthIndex][id];
    if (cached == nullptr) {
        cache.releaseScaledCopy(context);
        LoadedTexture loaded;
        if (!loadTexture(cache.folder_, id, depthIndex, loaded)) {
            return false;
        }
        cached = std::move(loaded.pixels);
        info = loaded.info;
    }

    // At texture scale 1 the texture spans twice the output width.
    const float scale = element.textureScale * (static_cast<float>(context.width) / static_cast<float>(info.width)) * 2.0f;
    const std::uint8_t* used = cached.get();
    QFTextureInfo usedInfo = info;
    if (scale != 1.0f) {
        QFTextureCache::ScaledKey key{depthIndex, id, 0, 0};
        scaledSize(info.width, info.height, scale, key.width, key.height);
        if (cache.scaled_.pixels == nullptr || !(cache.scaled_.key == key)) {
            // A copy kept while held is the same pixels a new resample
            // would give; the context's fields are set from it below.
            if (!cache.reviveScaledCopy(key)) {
                cache.releaseScaledCopy(context);
                LoadedTexture scaled;
                if (!resizeTexture(cached.get(), info, depthIndex, key.width, key.height, scaled)) {
                    return false;
                }
                cache.scaled_ = {key, scaled.info, std::move(scaled.pixels)};
            }
        }
        used = cache.scaled_.pixels.get();
        usedInfo = cache.scaled_.info;
    } else {
        cache.releaseScaledCopy(context);
    }

    context.texturePixels = used;
    context.textureRowBytes = usedInfo.rowBytes;
    context.textureWidth = usedInfo.width;
    context.textureHeight = usedInfo.height;
    context.textureDepth = static_cast<std::int16_t>(usedInfo.depth);
    context.noiseAmount = element.noiseAmount;
    context.noisePosition = element.noisePosition;
    return true;
}

bool getElementTexture(const QFElementRecord& element, QFRenderContext& context)
{
    return context.textureCache != nullptr && getElementTexture(*context.textureCache, element, context);
}
