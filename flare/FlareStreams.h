#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>

// The four byte channels of the flare format: plain records that the caller
// makes around a stream or memory block it owns, for the length of one call.
// Each carries an ok flag; once it is false every further operation does
// nothing and fails.

/// Writes to an output stream. ok drops when the stream reports a failure.
struct FlareStreamWriter {
    std::ostream& stream;
    bool ok = true;

    /// Writes `size` bytes.
    void write(const void* data, std::size_t size);
};

/// Writes into a caller's block of `roomLeft` bytes. A write that does not
/// fit writes nothing, drops ok and sets the room left to 0.
struct FlareBufferWriter {
    std::uint8_t* cursor;
    std::size_t roomLeft;
    bool ok = true;

    void write(const void* data, std::size_t size) noexcept;
};

/// Reads from an input stream. ok drops when the stream cannot deliver all
/// the bytes asked for.
struct FlareStreamReader {
    std::istream& stream;
    bool ok = true;

    /// Reads exactly `size` bytes into `data`; on failure the bytes of
    /// `data` are unspecified.
    bool read(void* data, std::size_t size);
    /// Consumes `size` bytes without keeping them (and without buffering
    /// them).
    bool skip(std::uint64_t size);
};

/// Reads from a memory block of `bytesLeft` bytes. A read or skip that needs
/// more than is left takes nothing, leaves `data` as it was, drops ok and
/// sets the bytes left to 0.
struct FlareBufferReader {
    const std::uint8_t* cursor;
    std::size_t bytesLeft;
    bool ok = true;

    bool read(void* data, std::size_t size) noexcept;
    bool skip(std::uint64_t size) noexcept;
};
