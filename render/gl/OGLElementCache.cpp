/*
 * Keeps the bookkeeping for reusable profile rows: which slot holds a row, the settings it was
 * computed for and how recently it was used. Each slot sits on one doubly linked index list,
 * either the free list or that of its generation, and `oldest_` follows the highest generation
 * that has rows. A caller builds a key and looks it up. On a hit it touches the found slot; on a
 * miss it allocates one, stores key and length, and touches it. Ageing at the frame's end is what
 * makes newly touched rows visible to lookups. The free functions at the end forward to one of two
 * process-wide caches.
 */
#include "render/gl/OGLElementCache.h"

#include "flare/QFElementRecord.h"
#include "render/base/QFRenderContext.h"

#include <algorithm>

namespace {

// The fields a profile row depends on beyond type, width, bit depth and
// profile length, one bit each.
enum KeyField : std::uint32_t {
    kCount = 1u << 0,
    kBrightness = 1u << 1,
    kScale = 1u << 2,
    kAngle = 1u << 3,
    kSoftness = 1u << 4,
    kPosition = 1u << 5,
    kSeed1 = 1u << 6,
    kSeed2 = 1u << 7,
    kSeed3 = 1u << 8,
    kCheck2 = 1u << 9,
    kColor1 = 1u << 10,
    kColor2 = 1u << 11,
    kTotalScale = 1u << 12, ///< ext[0] and ext[1]
    kLightColour = 1u << 13,
    kContextBrightness = 1u << 14,
    kLight = 1u << 15,
    kContextScale = 1u << 16,
    kFlareCentre = 1u << 17,
};

// The seeds have separate bits because type 0 depends on the third seed alone.
constexpr std::uint32_t kSeeds = kSeed1 | kSeed2 | kSeed3;

/// The fields each type's profile is built from. Glow Ball's profile
/// depends on its Total Scale; the profiles of the elements that lean
/// towards the flare centre (Elliptical Caustic, Faded Ring) depend on where
/// that centre is, and the caustic's blur on the context's scale.
std::uint32_t keyFields(std::int16_t type) noexcept
{
    switch (type) {
    case 0: // Glow Ball
        return kBrightness | kScale | kAngle | kSoftness | kSeed3 | kCheck2 | kColor1 | kColor2 | kTotalScale |
               kLightColour | kContextBrightness | kContextScale;
    case 4: // Circle Spread
        return kCount | kBrightness | kScale | kSeeds | kColor1 | kLightColour | kContextBrightness | kContextScale;
    case 5: // Elliptical Caustic
        return kCount | kBrightness | kScale | kPosition | kColor1 | kLightColour | kLight | kContextScale |
               kFlareCentre;
    case 9: // Faded Ring
        return kBrightness | kScale | kPosition | kLightColour | kLight | kContextScale | kFlareCentre;
    case 17: // Disc
        return kCount | kBrightness | kScale | kAngle | kSoftness | kSeeds | kColor1 | kLightColour | kContextScale;
    case 18: // Ellipse
        return kCount | kBrightness | kScale | kAngle | kSoftness | kSeeds | kCheck2 | kColor1 | kLightColour |
               kContextScale;
    case 22: // Tilted Ellipses
        return kContextScale;
    // Two elements of an unlisted type share a row whenever type, width, bit depth and profile
    // length agree. If another setting comes to influence such a profile, it needs a case here, or
    // a row computed for the old value would be served.
    default:
        return 0;
    }
}

// The fourth byte is left out, so {10, 20, 30, 0} and {10, 20, 30, 255} count as the same colour.
bool sameColour(const std::array<std::uint8_t, 4>& a, const std::array<std::uint8_t, 4>& b) noexcept
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

std::array<std::uint8_t, 4> colourBytes(const QFElementColor& colour) noexcept
{
    return {colour.r, colour.g, colour.b, colour.pad};
}

// `selected` points into the same object, so a copy of this struct would still point at the
// original's cache.
struct ProcessCaches {
    OGLElementCache small{128, 1024};
    OGLElementCache large{32, 2048};
    OGLElementCache* selected = &large;
};

// Built on first use. The language guards only that construction; later operations on the caches
// take no lock here, so callers on several threads must serialise them.
ProcessCaches& caches() noexcept
{
    static ProcessCaches instance;
    return instance;
}

OGLElementCache& selected() noexcept
{
    return *caches().selected;
}

} // namespace

bool OGLElementCacheKey::matches(const OGLElementCacheKey& other) const noexcept
{
    // Floats compare exactly; NaN never equals anything.
    if (type != other.type || !(width == other.width) || bitDepth != other.bitDepth ||
        profileLength != other.profileLength) {
        return false;
    }
    const std::uint32_t fields = keyFields(type);
    // A field whose bit is clear passes without being compared, so a difference in it does not
    // prevent a hit.
    const auto needs = [fields](KeyField field) { return (fields & field) != 0; };
    return (!needs(kCount) || count == other.count) && (!needs(kBrightness) || brightness == other.brightness) &&
           (!needs(kScale) || scale == other.scale) && (!needs(kAngle) || angle == other.angle) &&
           (!needs(kSoftness) || softness == other.softness) && (!needs(kPosition) || position == other.position) &&
           (!needs(kSeed1) || seed1 == other.seed1) && (!needs(kSeed2) || seed2 == other.seed2) &&
           (!needs(kSeed3) || seed3 == other.seed3) && (!needs(kCheck2) || check2 == other.check2) &&
           (!needs(kColor1) || sameColour(color1, other.color1)) &&
           (!needs(kColor2) || sameColour(color2, other.color2)) &&
           (!needs(kTotalScale) || (ext0 == other.ext0 && ext1 == other.ext1)) &&
           (!needs(kLightColour) || (colorR == other.colorR && colorG == other.colorG && colorB == other.colorB)) &&
           (!needs(kContextBrightness) || contextBrightness == other.contextBrightness) &&
           (!needs(kLight) || (lightX == other.lightX && lightY == other.lightY)) &&
           (!needs(kContextScale) || contextScale == other.contextScale) &&
           (!needs(kFlareCentre) || (centreX == other.centreX && centreY == other.centreY));
}

// The count is clamped to the fixed array: 200 becomes 128, and a negative count becomes 0, which
// leaves a cache whose `alloc` returns -1 and whose `find` always misses.
OGLElementCache::OGLElementCache(std::int32_t slotCount, std::int32_t rowWidth) noexcept
    : slotCount_(std::clamp(slotCount, 0, kMaxSlots)), rowWidth_(rowWidth)
{
    reset();
}

void OGLElementCache::reset() noexcept
{
    oldest_ = 0;
    generationHeads_.fill(-1);
    foundSlot_ = -1;
    freeHead_ = slotCount_ > 0 ? 0 : -1;
    // Chains all slots into the free list in index order. With three slots the `next` links are 1,
    // 2, -1 and the `previous` links are -1, 0, 1.
    for (std::int32_t i = 0; i < slotCount_; ++i) {
        Slot& slot = slots_[static_cast<std::size_t>(i)];
        slot = Slot{};
        slot.previous = i - 1;
        slot.next = i + 1 < slotCount_ ? i + 1 : -1;
    }
}

// A hit does not renew the row: it stays in its generation until it is touched. A miss clears the
// remembered slot, so an earlier result cannot be mistaken for this one.
bool OGLElementCache::find(const OGLElementCacheKey& key) noexcept
{
    for (std::int32_t g = 1; g < kGenerations; ++g) {
        for (std::int32_t i = generationHeads_[static_cast<std::size_t>(g)]; i != -1;
             i = slots_[static_cast<std::size_t>(i)].next) {
            if (slots_[static_cast<std::size_t>(i)].key.matches(key)) {
                foundSlot_ = i;
                return true;
            }
        }
    }
    foundSlot_ = -1;
    return false;
}

// The slot is not taken off the free list here, so two calls without a touch between them return
// the same index. The result is -1 only for a cache without slots, and the methods that take a
// slot ignore that index.
std::int32_t OGLElementCache::alloc() noexcept
{
    if (freeHead_ == -1) {
        evictOldest();
    }
    return freeHead_;
}

// Takes the head of the oldest generation's list, the row that has been on it longest, since rows
// are appended at the tail. If all rows are in generation 0, this gives up a row already used in
// the current frame.
void OGLElementCache::evictOldest() noexcept
{
    std::int32_t& head = generationHeads_[static_cast<std::size_t>(oldest_)];
    const std::int32_t victim = head;
    if (victim == -1) {
        return;
    }
    Slot& slot = slots_[static_cast<std::size_t>(victim)];
    head = slot.next;
    if (head != -1) {
        slots_[static_cast<std::size_t>(head)].previous = -1;
    } else {
        lowerOldest();
    }
    slot.inUse = false;
    slot.generation = 0;
    slot.previous = -1;
    // The victim goes to the front of the free list, which is where `alloc` reads its result.
    slot.next = freeHead_;
    if (freeHead_ != -1) {
        slots_[static_cast<std::size_t>(freeHead_)].previous = victim;
    }
    freeHead_ = victim;
}

void OGLElementCache::touch(std::int32_t slot) noexcept
{
    if (!valid(slot)) {
        return;
    }
    const Slot& s = slots_[static_cast<std::size_t>(slot)];
    // Free slots also carry generation 0, so `inUse` has to be tested as well. A second touch in
    // the same frame changes nothing, and the slot keeps its place in the list.
    if (!s.inUse || s.generation != 0) {
        moveSlotToGeneration(slot, 0);
    }
}

// Without a predecessor the slot is a list head, and its `inUse` and `generation` tell which head
// to advance. Both must therefore still describe the list it is on when this runs.
void OGLElementCache::unlink(std::int32_t slot) noexcept
{
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    if (s.next != -1) {
        slots_[static_cast<std::size_t>(s.next)].previous = s.previous;
    }
    if (s.previous != -1) {
        slots_[static_cast<std::size_t>(s.previous)].next = s.next;
    } else if (!s.inUse) {
        freeHead_ = s.next;
    } else {
        std::int32_t& head = generationHeads_[static_cast<std::size_t>(s.generation)];
        head = s.next;
        if (head == -1 && s.generation == oldest_) {
            lowerOldest();
        }
    }
    // `append` treats the slot as the start of a list, so a leftover `next` would drag the rest of
    // the old list along.
    s.previous = -1;
    s.next = -1;
}

std::int32_t OGLElementCache::tail(std::int32_t head) const noexcept
{
    std::int32_t last = head;
    while (last != -1 && slots_[static_cast<std::size_t>(last)].next != -1) {
        last = slots_[static_cast<std::size_t>(last)].next;
    }
    return last;
}

void OGLElementCache::append(std::int32_t& head, std::int32_t slot) noexcept
{
    appendList(head, slot);
}

// The caller must clear the head that `first` came from, or two heads would lead to the same
// slots.
void OGLElementCache::appendList(std::int32_t& head, std::int32_t first) noexcept
{
    if (first == -1) {
        return;
    }
    if (head == -1) {
        head = first;
        slots_[static_cast<std::size_t>(first)].previous = -1;
        return;
    }
    const std::int32_t last = tail(head);
    slots_[static_cast<std::size_t>(last)].next = first;
    slots_[static_cast<std::size_t>(first)].previous = last;
}

// Searches from the top down. The result 0 stands both for rows in generation 0 only and for no
// rows at all.
void OGLElementCache::lowerOldest() noexcept
{
    oldest_ = 0;
    for (std::int32_t g = kGenerations - 1; g > 0; --g) {
        if (generationHeads_[static_cast<std::size_t>(g)] != -1) {
            oldest_ = g;
            return;
        }
    }
}

void OGLElementCache::moveSlotToGeneration(std::int32_t slot, std::int32_t generation) noexcept
{
    if (!valid(slot) || generation < 0 || generation >= kGenerations) {
        return;
    }
    unlink(slot);
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    s.inUse = true;
    s.generation = generation;
    append(generationHeads_[static_cast<std::size_t>(generation)], slot);
    // `unlink` may have lowered `oldest_`. If the only row of generation 3 moves to 0 while others
    // are in 1, it drops from 3 to 1 and stays 1 here.
    oldest_ = std::max(oldest_, generation);
}

void OGLElementCache::moveGeneration(std::int32_t from, std::int32_t to) noexcept
{
    // Together these tests keep both indices in range and let rows move only towards older
    // generations.
    if (from < 0 || to >= kGenerations || from >= to) {
        return;
    }
    std::int32_t& source = generationHeads_[static_cast<std::size_t>(from)];
    if (source == -1) {
        return;
    }
    // Every slot needs the new number, because `unlink` uses it to find the head of the list the
    // slot is on.
    for (std::int32_t i = source; i != -1; i = slots_[static_cast<std::size_t>(i)].next) {
        slots_[static_cast<std::size_t>(i)].generation = to;
    }
    appendList(generationHeads_[static_cast<std::size_t>(to)], source);
    source = -1;
    oldest_ = std::max(oldest_, to);
}

void OGLElementCache::freeGeneration(std::int32_t generation) noexcept
{
    if (generation < 0 || generation >= kGenerations) {
        return;
    }
    std::int32_t& head = generationHeads_[static_cast<std::size_t>(generation)];
    if (head == -1) {
        return;
    }
    for (std::int32_t i = head; i != -1; i = slots_[static_cast<std::size_t>(i)].next) {
        slots_[static_cast<std::size_t>(i)].inUse = false;
        slots_[static_cast<std::size_t>(i)].generation = 0;
    }
    // Freed slots join the tail, so slots that were already free are handed out first. Their keys
    // remain but cannot be found, as `find` walks only generation lists.
    appendList(freeHead_, head);
    head = -1;
    lowerOldest();
}

void OGLElementCache::age() noexcept
{
    if (oldest_ == kGenerations - 1) {
        freeGeneration(kGenerations - 1);
    } else {
        // With `oldest_` at 2, this moves generation 2 to 3 and sets `oldest_` to 3. The loop
        // below then finds 2 empty and goes on with 1 to 2 and 0 to 1.
        moveGeneration(oldest_, oldest_ + 1);
    }
    // Runs from older to newer so that no row is moved twice in one call.
    for (std::int32_t g = oldest_ - 1; g >= 0; --g) {
        moveGeneration(g, g + 1);
    }
}

// Changes no list: a key stored in a free slot cannot be found until the slot has been touched and
// aged.
void OGLElementCache::storeKey(std::int32_t slot, const OGLElementCacheKey& key) noexcept
{
    if (valid(slot)) {
        slots_[static_cast<std::size_t>(slot)].key = key;
    }
}

void OGLElementCache::setRow(std::int32_t slot, std::int32_t length) noexcept
{
    if (valid(slot)) {
        slots_[static_cast<std::size_t>(slot)].rowLength = length;
    }
}

std::int32_t OGLElementCache::row(std::int32_t slot) const noexcept
{
    return valid(slot) ? slots_[static_cast<std::size_t>(slot)].rowLength : 0;
}

bool OGLElementCache::inUse(std::int32_t slot) const noexcept
{
    return valid(slot) && slots_[static_cast<std::size_t>(slot)].inUse;
}

// Returns -1 for an index out of range, but 0 for a free slot as well as for a newest row; `inUse`
// tells those two apart.
std::int32_t OGLElementCache::generation(std::int32_t slot) const noexcept
{
    return valid(slot) ? slots_[static_cast<std::size_t>(slot)].generation : -1;
}

// Slot indices belong to the cache that was selected when they were obtained. Switching between
// finding or allocating a slot and using it would address a different row, or none: index 100
// exists in the small cache but not in the large one.
void selectSmallProfileCache() noexcept
{
    caches().selected = &caches().small;
}

void selectLargeProfileCache() noexcept
{
    caches().selected = &caches().large;
}

// Leaves the selection as it is, but slot indices obtained earlier no longer refer to stored rows.
void initElementCaches() noexcept
{
    caches().small.reset();
    caches().large.reset();
}

// Copies every field whatever the type; `matches` decides later which of them count.
void makeElementCacheKey(OGLElementCacheKey& key, const QFElementRecord& element,
                         const QFRenderContext& context) noexcept
{
    key.type = element.type;
    key.count = element.count;
    key.brightness = element.brightness;
    key.scale = element.scale;
    key.angle = element.angle;
    key.softness = element.softness;
    key.position = element.position;
    key.seed1 = element.seed1;
    key.seed2 = element.seed2;
    key.seed3 = element.seed3;
    key.check2 = element.check2;
    key.color1 = colourBytes(element.color1);
    key.color2 = colourBytes(element.color2);
    key.ext0 = element.ext[0];
    key.ext1 = element.ext[1];
    key.colorR = context.colorR;
    key.colorG = context.colorG;
    key.colorB = context.colorB;
    key.contextBrightness = context.brightness;
    key.lightX = context.lightX;
    key.lightY = context.lightY;
    key.contextScale = context.scale;
    key.centreX = context.centreX;
    key.centreY = context.centreY;
    // Whole widths up to 16,777,216 are exact in a float, so different widths in that range stay
    // different in the key.
    key.width = static_cast<float>(context.width);
    key.bitDepth = context.bitDepth;
    key.profileLength = context.profileLength;
}

bool findElementCacheSlot(const OGLElementCacheKey& key) noexcept
{
    return selected().find(key);
}

std::int32_t elementCacheFoundSlot() noexcept
{
    return selected().foundSlot();
}

std::int32_t allocElementCacheSlot() noexcept
{
    return selected().alloc();
}

void touchElementCacheSlot(std::int32_t slot) noexcept
{
    selected().touch(slot);
}

void storeElementCacheKey(std::int32_t slot, const OGLElementCacheKey& key) noexcept
{
    selected().storeKey(slot, key);
}

void setElementCacheRow(std::int32_t slot, std::int32_t length) noexcept
{
    selected().setRow(slot, length);
}

std::int32_t elementCacheRow(std::int32_t slot) noexcept
{
    return selected().row(slot);
}

std::int32_t elementCacheRowWidth() noexcept
{
    return selected().rowWidth();
}

std::int32_t elementCacheSlotCount() noexcept
{
    return selected().slotCount();
}

// The cache that is not selected ages too, so its rows run out if they go unused while the other
// one is in service.
void ageElementCaches() noexcept
{
    caches().small.age();
    caches().large.age();
}
