#pragma once

#include <string>
#include <system_error>

class ImageBuffer;

/// Writes `image` as a 32-bit PNG (straight alpha kept) to `path` through
/// the safe file writer (platform::writeFileAtomically): a failed or
/// interrupted save never leaves a partial file and keeps what was there.
/// Returns the error of the step that failed: std::errc::invalid_argument
/// for an image without pixels, std::errc::io_error when the encoder fails,
/// else the file system's error; no error on success.
std::error_code writePngFile(const ImageBuffer& image, const std::string& path);
