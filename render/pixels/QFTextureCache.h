#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct QFElementRecord;
struct QFRenderContext;
class QFResourceFolder;

/// An element's `textureId`: 0 none, 1 to 3 the tiling noise textures
/// ("Noise Type"), 4 to 15 the lens textures (Lens Texture index + 4).
enum QFTextureId : std::int32_t {
    kTextureNone = 0,
    kTextureDiffraction = 1,
    kTextureSpots = 2,
    kTextureNoise = 3,
    kTextureBokeh = 4,
    kTextureDirt = 5,
    kTextureGrime = 6,
    kTextureDried = 7,
    kTextureDust = 8,
    kTextureFrozen = 9,
    kTextureScratches = 10,
    kTextureSalt = 11,
    kTextureSmudges = 12,
    kTextureSoap = 13,
    kTextureViewfinder = 14,
    kTextureWaterDrops = 15,
};

/// Number of texture ids (0 to 15) and the first lens texture.
inline constexpr std::int32_t kTextureIdCount = 16;
inline constexpr std::int32_t kFirstLensTexture = kTextureBokeh;

/// Where a texture lives below the resource folder.
struct QFTextureFile {
    std::string_view subFolder; ///< "noise" or "lens"; empty for id 0
    std::string_view fileName;
};

/// The texture files by id (index = id); id 0 has none.
inline constexpr std::array<QFTextureFile, kTextureIdCount> kTextureFiles{{
    {"", ""},
    {"noise", "diffraction_noise_2K_repeat.tif"},
    {"noise", "diffraction_spots_2K_repeat.tif"},
    {"noise", "noise_2K-repeat.tif"},
    {"lens", "0_Bokeh_4k.tif"},
    {"lens", "1_Dirt_4k.tif"},
    {"lens", "2_Grime_4k.tif"},
    {"lens", "3_Dried_4k.tif"},
    {"lens", "4_Dust_4k.tif"},
    {"lens", "5_Frozen_4k.tif"},
    {"lens", "6_Scratches_4k.tif"},
    {"lens", "7_Salt_4k.tif"},
    {"lens", "8_Smudges_4k.tif"},
    {"lens", "9_Soap_4k.tif"},
    {"lens", "10_Viewfinder_4k.tif"},
    {"lens", "11_WaterDrops_4k.tif"},
}};

/// Layout of one cached image: one value per pixel, rows packed.
struct QFTextureInfo {
    std::int32_t rowBytes = 0; ///< width × 1, 2 or 4
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0; ///< bits per value: 8, 16 or 32 (float)
};

/// One renderer's textures: each texture loaded at most once per channel
/// depth (index 0 = 8-bit, 1 = 16-bit, 2 = float) and kept until the cache
/// goes, plus the most recent scaled copy (kept while the same texture is
/// asked for at the same depth and size). The threads that draw one pass in
/// bands share it: calls are serialised, and while the pass holds the
/// scaled copies (holdScaledCopies) none is freed, so every band's context
/// keeps pointing at live pixels.
class QFTextureCache {
public:
    static constexpr int kDepthCount = 3;

    /// An empty cache that finds its files through the process's resource
    /// folder.
    QFTextureCache() noexcept;
    /// An empty cache that finds its files through `folder`, which must
    /// outlive it.
    explicit QFTextureCache(const QFResourceFolder& folder) noexcept;
    ~QFTextureCache();
    QFTextureCache(const QFTextureCache&) = delete;
    QFTextureCache& operator=(const QFTextureCache&) = delete;

    /// The cached image of `id` at depth index `depthIndex`, or null while
    /// it is not loaded (or either argument is out of range).
    const std::uint8_t* pixels(int depthIndex, int id) const noexcept;
    /// Its layout (all zero while not loaded).
    QFTextureInfo info(int depthIndex, int id) const noexcept;
    /// The most recent scaled copy, or null.
    const std::uint8_t* scaled() const noexcept;

    /// From now until the matching releaseScaledCopies, a scaled copy that
    /// gives way to another is kept (and found again when its texture is
    /// asked for at its size) instead of freed. Calls nest.
    void holdScaledCopies() noexcept;
    /// Frees the copies kept since holdScaledCopies, except the most recent
    /// one, once every hold has been released.
    void releaseScaledCopies() noexcept;

private:
    friend bool getElementTexture(QFTextureCache& cache, const QFElementRecord& element, QFRenderContext& context);

    /// What a scaled copy is: the same texture asked for at the same depth
    /// and size (every frame of a shot, as a rule) reuses it instead of
    /// resampling again.
    struct ScaledKey {
        int depthIndex = -1;
        int id = 0;
        std::int32_t width = 0;
        std::int32_t height = 0;
        bool operator==(const ScaledKey&) const = default;
    };
    struct ScaledCopy {
        ScaledKey key;
        QFTextureInfo info{};
        std::unique_ptr<std::uint8_t[]> pixels;
    };

    /// Lets the scaled copy go (freed, or kept while held); a context
    /// pointing at a scaled copy forgets its texture.
    void releaseScaledCopy(QFRenderContext& context) noexcept;
    /// Makes a kept copy of `key` the current one again; false when none.
    bool reviveScaledCopy(const ScaledKey& key) noexcept;
    bool isScaledCopy(const std::uint8_t* pixels) const noexcept;

    const QFResourceFolder& folder_;
    mutable std::mutex mutex_;
    std::unique_ptr<std::uint8_t[]> pixels_[kDepthCount][kTextureIdCount];
    QFTextureInfo info_[kDepthCount][kTextureIdCount];
    ScaledCopy scaled_;
    std::vector<ScaledCopy> kept_; ///< copies let go while held
    int holds_ = 0;
};

/// Holds the cache's scaled copies (holdScaledCopies) for its lifetime; a
/// null cache is ignored.
class QFTextureHold {
public:
    explicit QFTextureHold(QFTextureCache* cache) noexcept : cache_(cache)
    {
        if (cache_ != nullptr) {
            cache_->holdScaledCopies();
        }
    }
    QFTextureHold(const QFTextureHold&) = delete;
    QFTextureHold& operator=(const QFTextureHold&) = delete;
    ~QFTextureHold()
    {
        if (cache_ != nullptr) {
            cache_->releaseScaledCopies();
        }
    }

private:
    QFTextureCache* cache_;
};

/// A new, empty cache on the process's resource folder, or null when it
/// cannot be allocated. Release it with destroyTextureCache.
QFTextureCache* createTextureCache() noexcept;
/// Frees every cached image, the scaled copy and the cache; null is
/// ignored. A context still pointing at its images must not be drawn with.
void destroyTextureCache(QFTextureCache* cache) noexcept;

/// The full path of texture `id` in the process's resource folder: the
/// per-user folder first, then the shared one. False, with an empty path,
/// when the id has no file or the file is readable in neither folder.
bool texturePath(int id, std::string& path);

/// Makes the element's texture (`textureId`, `textureScale`, `noiseAmount`,
/// `noisePosition`) current in the context, scaled so that at texture scale
/// 1 it spans twice the output width: sets `texturePixels`, its layout,
/// `textureDepth`, `noiseAmount` and `noisePosition`. False for id 0 or an
/// id outside 1 to 15 (the context untouched), an unknown bit depth, a
/// missing, unreadable or not 16-bit greyscale file (one line on the
/// standard error stream each time) or a failed allocation. The previous
/// scaled copy is freed first, and when the context pointed at it its
/// texture fields are cleared.
bool getElementTexture(QFTextureCache& cache, const QFElementRecord& element, QFRenderContext& context);

/// The same with the cache of the context (`textureCache`); false without
/// one. The element renderers call this form.
bool getElementTexture(const QFElementRecord& element, QFRenderContext& context);
