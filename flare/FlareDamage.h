#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

/// What a flare reader could not take from its data.
enum class FlareDamageKind : std::uint8_t {
    NotAFlare,          ///< no flare header
    BadElementCount,    ///< the header's count (`size`) lies outside 0 to kMaxElements
    RecordCutShort,     ///< the data ends inside an element record
    ChunkHeaderCutShort, ///< the data ends inside a chunk's tag and length
    ChunkCutShort,      ///< the data ends inside a chunk's body
    ImageCutShort,      ///< the data ends inside an image: it is dropped
    ImageSizesInconsistent, ///< width, height and row bytes describe no pixel block: dropped
    ImageTooLarge,      ///< the image (`size` bytes) is larger than a reader accepts: dropped
    ImageOutOfMemory,   ///< the image (`size` bytes) could not be allocated: dropped
    ChunksUnreadable,   ///< an image with a negative size: nothing after it can be found
};

/// One thing a reader could not take.
struct FlareDamage {
    FlareDamageKind kind = FlareDamageKind::NotAFlare;
    /// The element of the data (counted from 0 in the data's order, whatever
    /// slot it went into) whose record or chunk entry is concerned; -1 when
    /// none is.
    std::int32_t element = -1;
    /// The chunk's tag, for the chunk kinds.
    std::uint32_t chunk = 0;
    std::int64_t size = 0;
};

/// The damage one read met, in the order met. It keeps the first few
/// entries and counts them all; filling it never allocates.
class FlareDamageReport {
public:
    static constexpr std::size_t kKept = 8;

    void add(const FlareDamage& damage) noexcept;
    /// True when the data was read whole.
    bool whole() const noexcept { return total_ == 0; }
    std::size_t total() const noexcept { return total_; }
    std::span<const FlareDamage> kept() const noexcept;

private:
    std::array<FlareDamage, kKept> items_{};
    std::size_t total_ = 0;
};

/// The damage in words, as the end of "F.qfp is damaged: ...", e.g. "the file
/// ends inside element 7's image" (elements counted from 1).
std::string describeFlareDamage(const FlareDamage& damage);

/// Every kept entry in words, joined by "; " (with a count of the rest).
std::string describeFlareDamage(const FlareDamageReport& report);
