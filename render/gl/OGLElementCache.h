#pragma once

#include <array>
#include <cstdint>

struct QFElementRecord;
struct QFRenderContext;

/// The settings a radial element's profile row depends on. Type, width,
/// bit depth and profile length must always be equal for a row to serve
/// again; per element type a table names which of the other fields must be
/// equal too.
struct OGLElementCacheKey {
    std::int16_t type = 0;
    std::int16_t count = 0;
    float brightness = 0.0f;
    float scale = 0.0f;
    float angle = 0.0f;
    float softness = 0.0f;
    float position = 0.0f;
    std::int16_t seed1 = 0;
    std::int16_t seed2 = 0;
    std::int16_t seed3 = 0;
    std::uint8_t check2 = 0;
    std::array<std::uint8_t, 4> color1{};
    std::array<std::uint8_t, 4> color2{};
    float ext0 = 0.0f; ///< Glow Ball's Total Scale
    float ext1 = 0.0f; ///< and whether it is in use
    float colorR = 0.0f;
    float colorG = 0.0f;
    float colorB = 0.0f;
    float contextBrightness = 0.0f;
    float lightX = 0.0f;
    float lightY = 0.0f;
    float contextScale = 0.0f;
    float centreX = 0.0f; ///< the flare centre, which the leaning elements measure from
    float centreY = 0.0f;
    float width = 0.0f;
    std::int16_t bitDepth = 0;
    std::int32_t profileLength = 0;

    /// Whether a row stored under this key serves `other`: floats compare
    /// exactly (NaN never matches), colours by red, green and blue.
    bool matches(const OGLElementCacheKey& other) const noexcept;
};

/// The rows of one profile texture and the keys they were computed for.
/// Rows age by generations: each frame end moves every row one generation
/// older (0 newest, 5 oldest), using a row makes it the newest again, and
/// rows of the oldest generation are freed. Lookups skip generation 0, so a
/// row computed in the current frame is not shared within it. Fixed arrays
/// with index links: nothing is allocated.
class OGLElementCache {
public:
    static constexpr int kMaxSlots = 128;
    static constexpr int kGenerations = 6;

    OGLElementCache(std::int32_t slotCount, std::int32_t rowWidth) noexcept;

    void reset() noexcept;
    /// Looks the key up in generations 1 to 5; remembers the slot found.
    bool find(const OGLElementCacheKey& key) noexcept;
    /// A slot for a new row: the free list's head, after evicting the
    /// oldest row when the list is empty. It stays free until touched.
    std::int32_t alloc() noexcept;
    /// Marks the slot used in this frame (generation 0).
    void touch(std::int32_t slot) noexcept;
    void moveSlotToGeneration(std::int32_t slot, std::int32_t generation) noexcept;
    void moveGeneration(std::int32_t from, std::int32_t to) noexcept;
    void freeGeneration(std::int32_t generation) noexcept;
    void evictOldest() noexcept;
    /// Moves every row one generation older, freeing the oldest.
    void age() noexcept;

    void storeKey(std::int32_t slot, const OGLElementCacheKey& key) noexcept;
    void setRow(std::int32_t slot, std::int32_t length) noexcept;
    std::int32_t row(std::int32_t slot) const noexcept;
    std::int32_t foundSlot() const noexcept { return foundSlot_; }
    std::int32_t slotCount() const noexcept { return slotCount_; }
    std::int32_t rowWidth() const noexcept { return rowWidth_; }
    bool inUse(std::int32_t slot) const noexcept;
    std::int32_t generation(std::int32_t slot) const noexcept;

private:
    struct Slot {
        bool inUse = false;
        std::int32_t generation = 0;
        OGLElementCacheKey key;
        std::int32_t rowLength = 0;
        std::int32_t previous = -1;
        std::int32_t next = -1;
    };

    bool valid(std::int32_t slot) const noexcept { return slot >= 0 && slot < slotCount_; }
    void unlink(std::int32_t slot) noexcept;
    void append(std::int32_t& head, std::int32_t slot) noexcept;
    /// Appends the whole list starting at `first` to the list at `head`.
    void appendList(std::int32_t& head, std::int32_t first) noexcept;
    std::int32_t tail(std::int32_t head) const noexcept;
    void lowerOldest() noexcept;

    std::int32_t slotCount_;
    std::int32_t rowWidth_;
    std::array<Slot, kMaxSlots> slots_{};
    std::int32_t freeHead_ = -1;
    std::array<std::int32_t, kGenerations> generationHeads_{};
    std::int32_t oldest_ = 0;
    std::int32_t foundSlot_ = -1;
};

// The two process-wide caches (small: 128 rows of 1024 texels; large: 32
// rows of 2048) and the operations on the selected one (the large one
// until a selection is made).

void selectSmallProfileCache() noexcept;
void selectLargeProfileCache() noexcept;
/// Resets both caches (a new GL target has empty profile textures).
void initElementCaches() noexcept;
void makeElementCacheKey(OGLElementCacheKey& key, const QFElementRecord& element,
                         const QFRenderContext& context) noexcept;
bool findElementCacheSlot(const OGLElementCacheKey& key) noexcept;
std::int32_t elementCacheFoundSlot() noexcept;
std::int32_t allocElementCacheSlot() noexcept;
void touchElementCacheSlot(std::int32_t slot) noexcept;
void storeElementCacheKey(std::int32_t slot, const OGLElementCacheKey& key) noexcept;
void setElementCacheRow(std::int32_t slot, std::int32_t length) noexcept;
std::int32_t elementCacheRow(std::int32_t slot) noexcept;
/// The selected cache's row width in texels and its number of rows.
std::int32_t elementCacheRowWidth() noexcept;
std::int32_t elementCacheSlotCount() noexcept;
/// Ages both caches (after every GPU frame).
void ageElementCaches() noexcept;
