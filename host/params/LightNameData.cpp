/*
 * Implements the arbitrary-data parameter that holds a light name in a fixed-size block owned by a
 * host handle. Host callbacks enter through one dispatcher, which allocates result blocks where
 * needed and passes the work to the copy, compare, print, scan and flatten routines. Each routine
 * that reads or writes a block first locks its handle and then checks the memory's size and
 * alignment, so a handle with other data is turned away before a field is touched. The name
 * accessors and the render-side lookup use the same check, and names are written with a terminator
 * inside the field.
 */
#include "host/params/LightNameData.h"

#include "host/abstraction/HostHandle.h"
#include "host/abstraction/ParamArrayView.h"
#include "host/params/ParamIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

/// The block a handle holds, or null for a missing handle or one of
/// another size (data of some other parameter).
LightNameData* blockOf(const HandleLock& lock) noexcept
{
    // The size and alignment must both match before the cast, because callers read and write the
    // struct in place. The pointer refers to the locked memory, so the lock has to outlive every
    // use of it.
    if (lock.size() != kLightNameDataBytes ||
        reinterpret_cast<std::uintptr_t>(lock.data()) % alignof(LightNameData) != 0) {
        return nullptr;
    }
    return reinterpret_cast<LightNameData*>(lock.data());
}

/// Whatever a block came with, its name ends inside the field.
void terminateName(LightNameData& data) noexcept
{
    data.name[sizeof(data.name) - 1] = '\0';
}

void setName(LightNameData& data, std::string_view name) noexcept
{
    // Clearing the whole field first removes the tail of a longer old name, which flattening would
    // otherwise carry along, and supplies the terminator. The copy below stops at 63 bytes without
    // regard to character boundaries; fittedLightName handles those.
    std::memset(data.name, 0, sizeof(data.name));
    std::memcpy(data.name, name.data(), std::min(name.size(), sizeof(data.name) - 1));
}

bool isForeign(const hostapi::ArbitraryExtra& extra) noexcept
{
    // The refcon is compared as a plain number and never dereferenced.
    return reinterpret_cast<std::uintptr_t>(extra.refcon) != kLightNameRefcon;
}

bool isScanSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/// The leading decimal number of `text` (after white space), saturated to
/// 32 bits; false when there is none.
bool leadingInteger(std::string_view text, std::int32_t& value) noexcept
{
    std::size_t at = 0;
    while (at < text.size() && isScanSpace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    // A sign with no digit after it counts as no number, and `value` keeps what it held.
    if (at == text.size() || text[at] < '0' || text[at] > '9') {
        return false;
    }
    std::int64_t magnitude = 0;
    // The limit is 2147483648, one above the largest 32-bit value, so that "-2147483648" can still
    // be reached; for a positive number the final clamp takes that one off again.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Capping after each digit keeps the next multiplication far inside 64 bits however many
        // digits follow. "99999999999" sticks at 2147483648 and comes out as 2147483647.
        magnitude = std::min(magnitude * 10 + (text[at] - '0'), kLimit);
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    value = static_cast<std::int32_t>(std::clamp<std::int64_t>(signedValue, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::int32_t>::max()));
    return true;
}

/// Appends `text` to the buffer, never past its last byte (kept for the
/// terminator).
class BoundedText {
public:
    BoundedText(char* buffer, std::uint32_t size) noexcept : buffer_(buffer), size_(size)
    {
        // A buffer of size zero has no room even for the terminator, so it is never written.
        if (size_ > 0) {
            buffer_[0] = '\0';
        }
    }

    void append(std::string_view text) noexcept
    {
        if (size_ == 0) {
            return;
        }
        // `length_` never exceeds `size_ - 1`, so this cannot wrap around. With size 4, appending
        // "1", a line break and "Light" leaves room for one byte at the last step: only "L" is
        // taken and the terminator lands on index 3.
        const std::size_t room = size_ - 1 - length_;
        const std::size_t count = std::min(room, text.size());
        std::memcpy(buffer_ + length_, text.data(), count);
        length_ += count;
        buffer_[length_] = '\0';
    }

private:
    char* buffer_;
    std::size_t size_;
    std::size_t length_ = 0;
};

/// A fresh default block for a callback's result; on failure the result
/// stays null.
hostapi::Error newResult(const hostapi::InData& in, hostapi::Handle* result) noexcept
{
    if (result == nullptr) {
        return hostapi::kErrBadCallbackParam;
    }
    return newLightNameData(in, result);
}

/// Frees a result the callback made when it ends with an error, so the
/// host is never handed half-made data.
hostapi::Error keepResultOnSuccess(const hostapi::InData& in, hostapi::Error error, hostapi::Handle* result) noexcept
{
    if (error != hostapi::kErrNone && result != nullptr && *result != nullptr) {
        disposeHostHandle(in, *result);
        *result = nullptr;
    }
    return error;
}

hostapi::Error unflatten(const hostapi::InData& in, const hostapi::ArbitraryUnflatten& call) noexcept
{
    // A buffer of another size is passed over without an error, and the result handle is not
    // written.
    if (call.bufferSize != kLightNameDataBytes || call.buffer == nullptr || call.result == nullptr) {
        return hostapi::kErrNone;
    }
    // The owner frees the block on the early return below; only `release` hands it to the caller.
    // The lock is declared after the owner and is therefore destroyed before it.
    OwnedHandle block(in, newHostHandle(in, kLightNameDataBytes));
    const HandleLock lock(in, block.get());
    LightNameData* data = blockOf(lock);
    if (data == nullptr) {
        return hostapi::kErrOutOfMemory;
    }
    std::memcpy(data, call.buffer, kLightNameDataBytes);
    // The bytes come from stored data, so the name may arrive without a terminator. Version and
    // reserved field are taken as they are.
    terminateName(*data);
    *call.result = block.release();
    return hostapi::kErrNone;
}

hostapi::Error flatten(const hostapi::InData& in, const hostapi::ArbitraryFlatten& call) noexcept
{
    if (call.bufferSize != kLightNameDataBytes || call.buffer == nullptr) {
        return hostapi::kErrNone;
    }
    const HandleLock lock(in, call.data);
    if (const LightNameData* data = blockOf(lock)) {
        // The flattened form is the struct byte for byte, in the machine's own byte order, which
        // is what unflatten copies back.
        std::memcpy(call.buffer, data, kLightNameDataBytes);
    }
    return hostapi::kErrNone;
}

} // namespace

std::optional<std::string> lightNameOf(const hostapi::InData& in, hostapi::Handle block)
{
    const HandleLock lock(in, block);
    const LightNameData* data = blockOf(lock);
    // No value means the handle holds no block; a block whose name is empty gives an empty string
    // instead.
    if (data == nullptr) {
        return std::nullopt;
    }
    // Bounded by the field whatever the block holds.
    return std::string(data->name, strnlen(data->name, sizeof(data->name) - 1));
}

std::string_view fittedLightName(std::string_view name) noexcept
{
    constexpr std::size_t kLongest = sizeof(LightNameData::name) - 1;
    if (name.size() <= kLongest) {
        return name;
    }
    // `name[63]` exists because the name is longer than 63 bytes. If a three-byte character starts
    // at index 62, index 63 is a continuation byte, so the length drops to 62 and the whole
    // character is left out.
    std::size_t length = kLongest;
    // Back off continuation bytes (10xxxxxx) to the start of the character
    // that does not fit.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
        --length;
    }
    return name.substr(0, length);
}

bool storeLightName(const hostapi::InData& in, hostapi::Handle block, std::string_view name) noexcept
{
    const HandleLock lock(in, block);
    LightNameData* data = blockOf(lock);
    if (data == nullptr) {
        return false;
    }
    // Only the name changes; version and reserved field stay as they were.
    setName(*data, fittedLightName(name));
    return true;
}

hostapi::Error newLightNameData(const hostapi::InData& in, hostapi::Handle* out) noexcept
{
    *out = nullptr;
    // `*out` is already null here, so a failure leaves no stale handle behind; keepResultOnSuccess
    // relies on that. `out` itself must not be null.
    OwnedHandle block(in, newHostHandle(in, kLightNameDataBytes));
    const HandleLock lock(in, block.get());
    LightNameData* data = blockOf(lock);
    if (data == nullptr) {
        return hostapi::kErrOutOfMemory;
    }
    // Clearing everything also defines the reserved field, which flattening and copying carry
    // along.
    std::memset(data, 0, sizeof(*data));
    data->version = kLightNameVersion;
    setName(*data, kDefaultLightName);
    *out = block.release();
    return hostapi::kErrNone;
}

hostapi::Error copyLightNameData(const hostapi::InData& in, hostapi::Handle source, hostapi::Handle dest) noexcept
{
    if (source == nullptr || dest == nullptr) {
        return hostapi::kErrOutOfMemory;
    }
    const HandleLock sourceLock(in, source);
    const HandleLock destLock(in, dest);
    const LightNameData* from = blockOf(sourceLock);
    LightNameData* to = blockOf(destLock);
    // A handle of the wrong size is not an error: the destination simply keeps its contents.
    // Copying a block onto itself is skipped because memcpy does not allow overlap.
    if (from != nullptr && to != nullptr && from != to) {
        std::memcpy(to, from, kLightNameDataBytes);
        terminateName(*to);
    }
    return hostapi::kErrNone;
}

void interpolateLightNameData(const hostapi::InData& in, hostapi::Handle left, hostapi::Handle right,
                              hostapi::Handle result) noexcept
{
    const HandleLock leftLock(in, left);
    const HandleLock rightLock(in, right);
    const HandleLock resultLock(in, result);
    const LightNameData* from = blockOf(leftLock);
    LightNameData* to = blockOf(resultLock);
    // The right block contributes nothing but must still be valid; otherwise the result keeps what
    // it held, which is the default name when called from the dispatcher.
    if (from != nullptr && blockOf(rightLock) != nullptr && to != nullptr && from != to) {
        std::memcpy(to, from, kLightNameDataBytes);
        terminateName(*to);
    }
}

void compareLightNameData(const hostapi::InData& in, hostapi::Handle a, hostapi::Handle b,
                          std::int32_t* result) noexcept
{
    const HandleLock lockA(in, a);
    const HandleLock lockB(in, b);
    const LightNameData* first = blockOf(lockA);
    const LightNameData* second = blockOf(lockB);
    if (first == nullptr || second == nullptr || first->version != second->version) {
        return;
    }
    // The comparison ends at the terminator, so bytes after it and the reserved field do not
    // count.
    if (std::strncmp(first->name, second->name, sizeof(first->name) - 1) == 0) {
        *result = hostapi::kCompareEqual;
    }
}

void printLightNameData(const hostapi::InData& in, hostapi::Handle block, std::uint32_t size, char* buffer) noexcept
{
    if (buffer == nullptr) {
        return;
    }
    // Built before the block is checked, so a handle without a block still yields an empty string.
    // A default block prints as "1", a line break, "Light" and a line break.
    BoundedText text(buffer, size);
    const HandleLock lock(in, block);
    const LightNameData* data = blockOf(lock);
    if (data == nullptr) {
        return;
    }
    text.append(std::to_string(data->version));
    text.append("\n");
    text.append(std::string_view(data->name, strnlen(data->name, sizeof(data->name) - 1)));
    text.append("\n");
}

void scanLightNameData(const hostapi::InData& in, std::string_view text, hostapi::Handle block) noexcept
{
    const HandleLock lock(in, block);
    LightNameData* data = blockOf(lock);
    if (data == nullptr) {
        return;
    }
    // The return value can be ignored: without a number the version stays as it was.
    leadingInteger(text, data->version);
    const std::size_t lineBreak = text.find('\n');
    if (lineBreak == std::string_view::npos) {
        return;
    }
    std::size_t begin = lineBreak + 1;
    // This also skips further line breaks, so blank lines before the name do no harm. "7", a line
    // break and "  Key light" give version 7 and the name "Key".
    while (begin < text.size() && isScanSpace(text[begin])) {
        ++begin;
    }
    std::size_t end = begin;
    while (end < text.size() && !isScanSpace(text[end]) && text[end] != '\0' &&
           end - begin < sizeof(data->name) - 1) {
        ++end;
    }
    // With no word after the line break, the existing name is kept.
    if (end > begin) {
        setName(*data, text.substr(begin, end - begin));
    }
}

hostapi::Error handleArbitraryCallback(const hostapi::InData& in, hostapi::ArbitraryExtra& extra)
{
    using hostapi::ArbitraryFunction;
    // New and Dispose answer a foreign refcon with kErrInternalDamage; Copy, Interpolate,
    // PrintSize and Print use kErrForeignData. The flattening calls, Compare and Scan do not look
    // at it.
    switch (extra.function) {
    case ArbitraryFunction::New:
        if (isForeign(extra)) {
            return hostapi::kErrInternalDamage;
        }
        return newResult(in, extra.u.newData.result);
    case ArbitraryFunction::Dispose:
        if (isForeign(extra)) {
            return hostapi::kErrInternalDamage;
        }
        disposeHostHandle(in, extra.u.dispose.data);
        return hostapi::kErrNone;
    case ArbitraryFunction::Copy: {
        if (isForeign(extra)) {
            return hostapi::kErrForeignData;
        }
        const hostapi::ArbitraryCopy& call = extra.u.copy;
        // The result starts as a default block, so a source of another size still yields a usable
        // "Light" block. A null source makes the copy fail, and the new block is freed again.
        hostapi::Error error = newResult(in, call.result);
        if (error == hostapi::kErrNone) {
            error = copyLightNameData(in, call.source, *call.result);
        }
        return keepResultOnSuccess(in, error, call.result);
    }
    case ArbitraryFunction::FlatSize:
        if (extra.u.flatSize.size != nullptr) {
            *extra.u.flatSize.size = kLightNameDataBytes;
        }
        return hostapi::kErrNone;
    case ArbitraryFunction::Flatten:
        return flatten(in, extra.u.flatten);
    case ArbitraryFunction::Unflatten:
        return unflatten(in, extra.u.unflatten);
    case ArbitraryFunction::Interpolate: {
        if (isForeign(extra)) {
            return hostapi::kErrForeignData;
        }
        const hostapi::ArbitraryInterpolate& call = extra.u.interpolate;
        const hostapi::Error error = newResult(in, call.result);
        if (error == hostapi::kErrNone) {
            interpolateLightNameData(in, call.left, call.right, *call.result);
        }
        return keepResultOnSuccess(in, error, call.result);
    }
    case ArbitraryFunction::Compare:
        // The answer is set to not equal first, because compareLightNameData writes only when it
        // finds a match.
        if (extra.u.compare.result != nullptr) {
            *extra.u.compare.result = hostapi::kCompareNotEqual;
            compareLightNameData(in, extra.u.compare.a, extra.u.compare.b, extra.u.compare.result);
        }
        return hostapi::kErrNone;
    case ArbitraryFunction::PrintSize:
        if (isForeign(extra)) {
            return hostapi::kErrForeignData;
        }
        if (extra.u.printSize.size != nullptr) {
            *extra.u.printSize.size = kLightNamePrintSize;
        }
        return hostapi::kErrNone;
    case ArbitraryFunction::Print:
        if (isForeign(extra)) {
            return hostapi::kErrForeignData;
        }
        printLightNameData(in, extra.u.print.data, extra.u.print.bufferSize, extra.u.print.buffer);
        return hostapi::kErrNone;
    case ArbitraryFunction::Scan: {
        const hostapi::ArbitraryScan& call = extra.u.scan;
        const hostapi::Error error = newResult(in, call.result);
        // A null text leaves the default block as the result. Scanning reports no errors, so
        // nothing has to be freed afterwards.
        if (error == hostapi::kErrNone && call.text != nullptr) {
            scanLightNameData(in, std::string_view(call.text, strnlen(call.text, call.length)), *call.result);
        }
        return error;
    }
    }
    return hostapi::kErrNone;
}

std::string lightSourceName(const hostapi::InData& in, hostapi::ParamDef** params)
{
    const hostapi::ParamDef* def = ParamArrayView(in, params).at(kParamLightNaming);
    // The type is checked before the union is read, since `arbitrary` is meaningful only for this
    // kind of parameter.
    if (def == nullptr || def->type != hostapi::ParamType::ArbitraryData) {
        return std::string(kDefaultLightName);
    }
    const HandleLock lock(in, def->u.arbitrary.value);
    const LightNameData* data = blockOf(lock);
    if (data == nullptr) {
        return std::string(kDefaultLightName);
    }
    // Reads up to all 64 bytes, unlike lightNameOf, which stops at 63; a field without a
    // terminator is still not read past its end. An empty name is returned as empty, not replaced
    // by the default.
    return std::string(data->name, strnlen(data->name, sizeof(data->name)));
}
