#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace platform {

/// What checkOpenExrHeader made of the head of an OpenEXR file.
struct OpenExrHeaderCheck {
    enum class Verdict {
        Sound,          ///< header and offset table whole; width and height are the data window's
        Damaged,        ///< `problem` says what is wrong, as a phrase ("the file ends inside its header")
        NeedsMoreBytes, ///< the header runs on past the bytes given: call again with more of the file
    };
    Verdict verdict = Verdict::Damaged;
    std::string problem;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// Checks the header of an OpenEXR file before a decoder reads it, so that
/// the decoder never reads past the end of the file inside the header (the
/// OpenEXR reader FreeImage drives never returns when it does) and never
/// reserves what a value claims beyond the bytes behind it. Sound only for
/// a single-part scan-line or tiled image of version 2 whose attributes each
/// have a name and a type name terminated within 256 bytes and a value
/// inside the file, sized as its type requires (channel lists, string
/// vectors and preview images walked whole; no ID manifest, whose size the
/// reader misreads), with the list terminated, a
/// data window and a display window whose corners are in order, a data
/// window at most `largestSide` pixels on a side, and room in the file for
/// the offset of every chunk. `head` holds the first bytes of the file (all
/// of it, or as many as the caller has read), `fileSize` counts every byte.
OpenExrHeaderCheck checkOpenExrHeader(std::span<const std::uint8_t> head, std::uint64_t fileSize,
                                      std::uint32_t largestSide);

} // namespace platform
