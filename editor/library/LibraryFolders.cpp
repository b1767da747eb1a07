#include "editor/library/LibraryFolders.h"

#include "editor/library/PresetFiles.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <vector>

namespace ORV {

namespace {

/// Room left in a file name for " N.qfp" and the writer's temporaries.
constexpr std::size_t kMaxNameBytes = 200;

std::string libraryFolder(const std::string& root, std::string_view name)
{
    return root.empty() ? std::string() : root + std::string(name);
}

/// The length of the longest prefix of at most `limit` bytes that does not
/// end inside a UTF-8 sequence.
std::size_t utf8Prefix(std::string_view text, std::size_t limit) noexcept
{
    if (text.size() <= limit) {
        return text.size();
    }
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return end;
}

/// The new file's path from its folder and the typed name, or empty when
/// the result would not lie inside `custom`.
std::string newFilePath(const std::string& custom, const std::string& folder, std::string_view name)
{
    std::string component = libraryNameComponent(name);
    if (component.empty()) {
        component = kCustomFolderName;
    }
    std::string path = folder + "/" + component + ".qfp";
    return isInsideFolder(path, custom) ? path : std::string();
}

/// The path's components after resolving "." and ".." in the text, without
/// the empty parts that doubled or final separators leave.
std::vector<std::string> significantParts(std::string_view path)
{
    std::vector<std::string> parts;
    for (const boost::filesystem::path& part : boost::filesystem::path(std::string(path)).lexically_normal()) {
        if (!part.empty() && part != ".") {
            parts.push_back(part.string());
        }
    }
    return parts;
}

} // namespace

LibraryRoots LibraryRoots::current()
{
    LibraryRoots roots;
    getDataFolder(roots.shared, false);
    getDataFolder(roots.user, true);
    return roots;
}

std::string sharedPresetsFolder(const LibraryRoots& roots)
{
    return libraryFolder(roots.shared, "Presets");
}

std::string userPresetsFolder(const LibraryRoots& roots)
{
    return libraryFolder(roots.user, "Presets");
}

std::string sharedElementsFolder(const LibraryRoots& roots)
{
    return libraryFolder(roots.shared, "Elements");
}

std::string userElementsFolder(const LibraryRoots& roots)
{
    return libraryFolder(roots.user, "Elements");
}

std::string libraryNameComponent(std::string_view typed)
{
    std::string name;
    name.reserve(typed.size());
    for (const char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        // A backslash separates folders where libraries are shared from.
        name += byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' ? '_' : c;
    }
    const std::size_t first = name.find_first_not_of(" .");
    if (first == std::string::npos) {
        return {};
    }
    name.erase(0, first);
    name.erase(name.find_last_not_of(" .") + 1);
    name.resize(utf8Prefix(name, kMaxNameBytes));
    // The cut may have left blanks or dots at the end.
    name.erase(name.find_last_not_of(" .") + 1);
    return name;
}

std::string newPresetFilePath(std::string_view name, std::string_view category, const LibraryRoots& roots)
{
    const std::string presets = userPresetsFolder(roots);
    if (presets.empty()) {
        return {};
    }
    const std::string custom = presets + "/" + std::string(kCustomFolderName);
    std::string folder = libraryNameComponent(category);
    if (folder.empty()) {
        folder = kUncategorizedName;
    }
    return newFilePath(custom, custom + "/" + folder, name);
}

std::string newElementFilePath(std::string_view name, std::string_view category, const LibraryRoots& roots)
{
    const std::string elements = userElementsFolder(roots);
    if (elements.empty()) {
        return {};
    }
    const std::string custom = elements + "/" + std::string(kCustomFolderName);
    const std::string folder = libraryNameComponent(category);
    return newFilePath(custom, folder.empty() ? custom : custom + "/" + folder, name);
}

bool isInsideFolder(std::string_view path, std::string_view folder)
{
    const std::vector<std::string> inner = significantParts(path);
    const std::vector<std::string> outer = significantParts(folder);
    if (inner.size() <= outer.size() || !std::equal(outer.begin(), outer.end(), inner.begin())) {
        return false;
    }
    // What is left may not climb back out ("a/../.." is resolved already;
    // only a leading ".." can survive the normalisation).
    return std::none_of(inner.begin() + static_cast<std::ptrdiff_t>(outer.size()), inner.end(),
                        [](const std::string& part) { return part == ".."; });
}

} // namespace ORV
