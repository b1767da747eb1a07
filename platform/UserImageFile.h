#pragma once

#include "platform/FreeImageBitmap.h"

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

/// The largest width and height an image a user hands in may have: larger
/// claims are refused before anything is decoded or reserved for them.
inline constexpr std::uint32_t kLargestUserImageSide = 16384;

/// What the header of an image file says, read without decoding pixels.
struct UserImageHeader {
    FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// Opens an image file a user handed in (a background, a layer, a sprite,
/// a texture, a picture for the UI) and reads what its header claims: its
/// format by its first bytes (else by its name's extension), and its size.
/// An OpenEXR file's header is checked whole first (checkOpenExrHeader,
/// which holds it to kLargestUserImageSide), as FreeImage's OpenEXR reader
/// can run for ever on a damaged one; a TIFF is read through libtiff
/// (TiffFile), never through FreeImage's TIFF reader, which aborts the
/// process on some layouts, and its layout is checked here already; the
/// formats FreeImage sizes only by decoding are sized from their headers
/// (checkImageSize) or refused, as their readers reserve whatever a few
/// bytes claim. None, with `error` set to a sentence naming the file, when
/// the file cannot be opened or is not a regular file (a pipe is never
/// waited on), its format cannot be read or its header is damaged.
std::optional<UserImageHeader> readUserImageHeader(const char* path, std::string& error);

/// Loads an image file a user handed in, after the checks of
/// readUserImageHeader, from the same opened file: a TIFF through libtiff,
/// every other format through FreeImage. Null, with `error` set, when a
/// check fails, the file is not of the format `only` names (when it names
/// one: "cannot read PATH as TIFF"), the header claims more than
/// kLargestUserImageSide pixels on a side (nothing is decoded then) or the
/// decoder cannot read the file ("cannot read PATH as an image"). What the
/// decoder makes is held to the same largest side too.
FreeImageBitmap loadUserImage(const char* path, std::string& error, FREE_IMAGE_FORMAT only = FIF_UNKNOWN);

} // namespace platform
