/*
 * Moves raw bytes between the flare code and a standard stream or a memory block, knowing nothing
 * of the format. Failure is sticky, so a caller can issue a run of calls and test ok once at the
 * end. The memory versions compare sizes before they touch the cursor.
 */
#include "flare/FlareStreams.h"

#include <algorithm>
#include <cstring>

void FlareStreamWriter::write(const void* data, std::size_t size)
{
    if (!ok) {
        return;
    }
    stream.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!stream) {
        ok = false;
    }
}

void FlareBufferWriter::write(const void* data, std::size_t size) noexcept
{
    if (!ok) {
        return;
    }
    if (size > roomLeft) {
        ok = false;
        roomLeft = 0;
        return;
    }
    // memcpy needs valid pointers even for zero bytes, so an empty write skips it.
    if (size != 0) {
        std::memcpy(cursor, data, size);
        cursor += size;
        roomLeft -= size;
    }
}

bool FlareStreamReader::read(void* data, std::size_t size)
{
    if (!ok) {
        return false;
    }
    stream.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
    // With 5 bytes left and 8 asked for, gcount is 5 and ok drops.
    if (static_cast<std::size_t>(stream.gcount()) != size) {
        ok = false;
    }
    return ok;
}

bool FlareStreamReader::skip(std::uint64_t size)
{
    // Skipped in bounded steps: a count near the top of the streamsize range
    // would mean "until the end" to ignore().
    constexpr std::uint64_t kStep = std::uint64_t{1} << 30;
    while (ok && size != 0) {
        const std::uint64_t step = std::min(size, kStep);
        stream.ignore(static_cast<std::streamsize>(step));
        if (static_cast<std::uint64_t>(stream.gcount()) != step) {
            ok = false;
        }
        size -= step;
    }
    return ok;
}

bool FlareBufferReader::read(void* data, std::size_t size) noexcept
{
    if (!ok) {
        return false;
    }
    if (size > bytesLeft) {
        ok = false;
        bytesLeft = 0;
        return false;
    }
    if (size != 0) {
        std::memcpy(data, cursor, size);
        cursor += size;
        bytesLeft -= size;
    }
    return true;
}

bool FlareBufferReader::skip(std::uint64_t size) noexcept
{
    if (!ok) {
        return false;
    }
    // Compared in 64 bits before the cast below, so a huge size fails here and cannot wrap to a
    // small one.
    if (size > bytesLeft) {
        ok = false;
        bytesLeft = 0;
        return false;
    }
    cursor += size;
    bytesLeft -= static_cast<std::size_t>(size);
    return true;
}
