/*
 * Collects what a reader could not take from flare data and puts it into words. A reader adds
 * entries to a report, which stores the first kKept and merely counts the rest. The report form of
 * describeFlareDamage then joins the text of each stored entry, built by the single-entry form,
 * and appends the number left out.
 */
#include "flare/FlareDamage.h"

#include "flare/FlareFormat.h"
#include "flare/QFFlareRecord.h"

#include <algorithm>

namespace {

std::string elementName(std::int32_t element)
{
    // Widened to 64 bits so that adding 1 can't overflow at the largest index. Index 6 gives
    // "element 7", and -1 would give "element 0", so kinds that may concern no element test for
    // that first.
    return "element " + std::to_string(std::int64_t{element} + 1);
}

/// What a chunk holds, in a user's words.
std::string chunkContent(std::uint32_t tag)
{
    switch (tag) {
    case kFlareExtChunkTag:
        return "extra settings";
    case kFlareCentreOffsetChunkTag:
        return "centre offset";
    case kFlareVisibilityChunkTag:
        return "visibility";
    case kFlareImageChunkTag:
        return "image";
    case kFlareTextureChunkTag:
        return "texture settings";
    default:
        break;
    }
    std::string name = "chunk \"";
    // An unknown tag is spelled out from its top byte down, with a question mark for each byte
    // outside printable ASCII: 0x41420143 reads "AB?C".
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((tag >> shift) & 0xFF);
        name += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return name + "\"";
}

std::string megabytes(std::int64_t bytes)
{
    // Rounds up, so a single byte counts as 1 MB and 1048577 bytes as 2 MB.
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

} // namespace

void FlareDamageReport::add(const FlareDamage& damage) noexcept
{
    if (total_ < kKept) {
        items_[total_] = damage;
    }
    // Counts entries that were not stored too; whole() and the "more" figure depend on it.
    ++total_;
}

std::span<const FlareDamage> FlareDamageReport::kept() const noexcept
{
    // The span looks into the report's own array, so it must not outlive the report.
    return std::span<const FlareDamage>(items_.data(), std::min(total_, kKept));
}

std::string describeFlareDamage(const FlareDamage& damage)
{
    const std::string element = elementName(damage.element);
    switch (damage.kind) {
    case FlareDamageKind::NotAFlare:
        return "it has no flare header";
    case FlareDamageKind::BadElementCount:
        return "its header declares " + std::to_string(damage.size) + " elements (a flare holds 0 to " +
               std::to_string(kMaxElements) + ")";
    case FlareDamageKind::RecordCutShort:
        return damage.element >= 0 ? "the file ends inside " + element + "'s record"
                                   : "the file ends inside the element records";
    case FlareDamageKind::ChunkHeaderCutShort:
        return "the file ends inside a chunk header";
    case FlareDamageKind::ChunkCutShort:
        return damage.element >= 0 ? "the file ends inside " + element + "'s " + chunkContent(damage.chunk)
                                   : "the file ends inside the " + chunkContent(damage.chunk);
    case FlareDamageKind::ImageCutShort:
        return "the file ends inside " + element + "'s image";
    case FlareDamageKind::ImageSizesInconsistent:
        return element + "'s image has sizes that do not fit together; the image was dropped";
    case FlareDamageKind::ImageTooLarge:
        return element + "'s image claims " + megabytes(damage.size) + ", more than an image may hold; it was dropped";
    case FlareDamageKind::ImageOutOfMemory:
        return element + "'s image (" + megabytes(damage.size) + ") did not fit in memory; it was dropped";
    case FlareDamageKind::ChunksUnreadable:
        return element + "'s image has a negative size; nothing after it can be read";
    }
    // Reached only when kind holds none of the listed values.
    return "it is damaged";
}

std::string describeFlareDamage(const FlareDamageReport& report)
{
    std::string text;
    for (const FlareDamage& damage : report.kept()) {
        text += (text.empty() ? "" : "; ") + describeFlareDamage(damage);
    }
    // With 11 entries, 8 are described and the text ends in "; and 3 more". An empty report gives
    // an empty string.
    if (report.total() > report.kept().size()) {
        text += "; and " + std::to_string(report.total() - report.kept().size()) + " more";
    }
    return text;
}
