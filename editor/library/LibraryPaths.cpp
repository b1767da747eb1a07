/*
 * Takes library paths apart as plain text, without asking the file system. The functions search
 * for separators and dots from the end; parentFolderName builds on parentPath, and
 * isSupportedImageFile on fileExtension and upperCased.
 */
#include "editor/library/LibraryPaths.h"

#include <array>
#include <cctype>

namespace ORV {

namespace {

constexpr char kSeparator = '/';

/// The position just after the last separator (0 when there is none).
std::size_t lastComponentStart(std::string_view path) noexcept
{
    const std::size_t separator = path.rfind(kSeparator);
    return separator == std::string_view::npos ? 0 : separator + 1;
}

} // namespace

bool fileBaseName(std::string_view path, std::string& out)
{
    const std::size_t separator = path.rfind(kSeparator);
    if (separator == std::string_view::npos) {
        return false;
    }
    const std::string_view name = path.substr(separator + 1);
    // Without a dot, rfind gives npos and the whole name is kept. "/d/a.b.qfp" gives "a.b", and
    // "/d/.qfp" gives an empty name.
    out = name.substr(0, name.rfind('.'));
    return true;
}

bool fileExtension(std::string_view path, std::string& out)
{
    // Only the last component: a dot in a folder's name is no extension.
    const std::string_view name = path.substr(lastComponentStart(path));
    const std::size_t dot = name.rfind('.');
    // A final dot, as in "x.", also gives an empty extension.
    out = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
    return true;
}

bool parentPath(std::string_view path, std::string& out)
{
    while (true) {
        const std::size_t separator = path.rfind(kSeparator);
        if (separator == std::string_view::npos || separator == 0) {
            return false;
        }
        // Text after the separator means a real last component. Otherwise the separator is
        // trailing and is cut off for another round: "/a/b//" becomes "/a/b/", then "/a/b", which
        // yields "/a".
        if (separator + 1 < path.size()) {
            out = path.substr(0, separator);
            return true;
        }
        path = path.substr(0, separator);
    }
}

bool parentFolderName(std::string_view path, std::string& out)
{
    std::string parent;
    if (!parentPath(path, parent)) {
        return false;
    }
    const std::size_t separator = parent.rfind(kSeparator);
    // For "/d/x.qfp" the parent is "/d", a top-level folder, so there is no name to give.
    if (separator == 0) {
        return false;
    }
    // A relative parent has no separator and is the name itself: "Sunsets/x.qfp" gives "Sunsets".
    out = separator == std::string::npos ? parent : parent.substr(separator + 1);
    return true;
}

bool isSupportedImageFile(std::string_view path)
{
    // Entries must be in upper case, because the extension is upper-cased before the comparison:
    // "Jpeg" is looked up as "JPEG".
    static constexpr std::array<std::string_view, 7> kImageExtensions{"PNG", "JPG", "TIFF", "TIF",
                                                                      "GIF", "JPEG", "EXR"};
    std::string extension;
    fileExtension(path, extension);
    const std::string upper = upperCased(extension);
    for (const std::string_view known : kImageExtensions) {
        if (upper == known) {
            return true;
        }
    }
    return false;
}

std::string upperCased(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        // toupper takes the byte as unsigned: a negative char is undefined.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return upper;
}

} // namespace ORV
