#pragma once

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace VY {
class LogChannel;
}

namespace ORV {

/// One file of a library: its full path, and whether it comes from the
/// shared (read-only) folders.
struct FlareFileEntry {
    std::string path;
    bool readOnly = false;

    friend bool operator==(const FlareFileEntry&, const FlareFileEntry&) = default;
};

/// A library's files by category (the name of the folder that holds them),
/// categories in byte order, files in the order they were found.
using FlareCategoryMap = std::map<std::string, std::vector<FlareFileEntry>>;

/// Walks library folder trees into a FlareCategoryMap. One loader serves one
/// load of one library: folders reached twice (through links) are walked
/// once, and trees deeper than kMaxFolderDepth are not followed further.
class FlareDirectoryLoader {
public:
    /// Folder levels below a walked folder that are still listed.
    static constexpr int kMaxFolderDepth = 32;

    /// Warnings go to `log` (the data source's channel), which must outlive
    /// the loader.
    explicit FlareDirectoryLoader(VY::LogChannel& log) : log_(log) {}
    FlareDirectoryLoader(const FlareDirectoryLoader&) = delete;
    FlareDirectoryLoader& operator=(const FlareDirectoryLoader&) = delete;
    virtual ~FlareDirectoryLoader() = default;

    /// Adds the ".qfp" files of the folder tree whose base names contain
    /// `nameFilter` (ignoring letter case; an empty filter takes all), each
    /// under the name of the folder holding it. A missing folder, or one
    /// that cannot be read, is logged as a warning and adds nothing;
    /// entries that cannot be asked about are skipped.
    void loadFolder(const std::string& folder, bool readOnly, const std::string& nameFilter);

    /// Adds one file to `category` when its extension is exactly "qfp" and
    /// its base name passes `nameFilter`.
    void addFile(const std::string& category, const std::string& path, bool readOnly, const std::string& nameFilter);

    const FlareCategoryMap& categories() const noexcept { return categories_; }
    /// Hands the map over, leaving the loader's empty.
    FlareCategoryMap takeCategories() noexcept { return std::move(categories_); }

private:
    void walk(const std::string& folder, bool readOnly, const std::string& nameFilter, int depth);
    /// Records the folder as walked; false when it was already.
    bool markVisited(const std::string& folder);

    VY::LogChannel& log_;
    FlareCategoryMap categories_;
    std::set<std::pair<dev_t, ino_t>> visited_;
};

} // namespace ORV
