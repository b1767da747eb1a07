#pragma once

#include <string>
#include <string_view>

namespace ORV {

// Text functions on the library's 8-bit paths. The separator is "/" (a
// backslash is an ordinary character of a file name here). Functions with an
// out-string write it only when they return true.

/// The name of the file without folder and extension: the text after the
/// last "/" up to the last "." after it (all of it when there is no such
/// dot). False when the path holds no "/".
bool fileBaseName(std::string_view path, std::string& out);

/// The text after the last "." of the path's last component, or empty when
/// that component has no dot. Always true.
bool fileExtension(std::string_view path, std::string& out);

/// The path without its last component; trailing separators are skipped
/// first ("/a/b/" and "/a/b//" give "/a"). False when nothing is left before
/// the separator (a path with no "/", or one only at its start).
bool parentPath(std::string_view path, std::string& out);

/// The name of the folder that holds the path ("/d/Flares/Sunsets/x.qfp"
/// gives "Sunsets"). False when the path has no parent, or its parent is a
/// top-level folder.
bool parentFolderName(std::string_view path, std::string& out);

/// Whether the extension names an image format the library imports as a
/// sprite: PNG, JPG, JPEG, TIF, TIFF, GIF or EXR, in any letter case.
bool isSupportedImageFile(std::string_view path);

/// The text with every byte upper-cased by the C locale's classification.
std::string upperCased(std::string_view text);

} // namespace ORV
