/*
 * Walks a library folder depth first and sorts its "qfp" files into categories named after the
 * folder each file lies directly in. Folders of the same name in different places therefore share
 * one category. Trouble with one folder is logged and ends that folder only. loadFolder does not
 * clear visited_, so a folder reached twice is listed under its first path and read-only flag.
 */
#include "editor/library/FlareDirectoryLoader.h"

#include "core/Logger.h"
#include "editor/library/LibraryPaths.h"

#include <boost/filesystem.hpp>

#include <sys/stat.h>

#include <ostream>

namespace ORV {

namespace {

namespace fs = boost::filesystem;

/// The name of the folder itself: its last component, trailing separators
/// aside (the whole text when it has no separator).
std::string folderCategory(std::string_view folder)
{
    // "/a/Sun//" is cut to "/a/Sun" and gives "Sun". The size test keeps a lone "/", whose name
    // comes out empty.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    const std::size_t separator = folder.rfind('/');
    return std::string(separator == std::string_view::npos ? folder : folder.substr(separator + 1));
}

} // namespace

void FlareDirectoryLoader::loadFolder(const std::string& folder, bool readOnly, const std::string& nameFilter)
{
    walk(folder, readOnly, nameFilter, 0);
}

void FlareDirectoryLoader::walk(const std::string& folder, bool readOnly, const std::string& nameFilter, int depth)
{
    boost::system::error_code error;
    if (!fs::exists(fs::status(folder, error))) {
        log_.warning() << "Flare folder [" << folder << "] does not exist" << std::endl;
        return;
    }
    if (!markVisited(folder)) {
        return;
    }
    fs::directory_iterator entries(folder, error);
    if (error) {
        log_.warning() << "Unable to read flare folder [" << folder << "] [" << error.message() << "]" << std::endl;
        return;
    }
    const std::string category = folderCategory(folder);
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) {
            log_.warning() << "Unable to read flare folder [" << folder << "] [" << error.message() << "]"
                           << std::endl;
            return;
        }
        const std::string path = entries->path().string();
        boost::system::error_code statusError;
        // The status follows symbolic links, so a linked folder is walked too; markVisited ends a
        // circle of links.
        const fs::file_status status = fs::status(entries->path(), statusError);
        if (statusError) {
            continue;
        }
        if (fs::is_regular_file(status)) {
            addFile(category, path, readOnly, nameFilter);
        } else if (fs::is_directory(status)) {
            // The starting folder has depth 0. A folder at kMaxFolderDepth still has its files
            // listed, but not its subfolders.
            if (depth >= kMaxFolderDepth) {
                log_.warning() << "Flare folder [" << path << "] lies too deep and is not listed" << std::endl;
                continue;
            }
            walk(path, readOnly, nameFilter, depth + 1);
        }
    }
    // A failed increment can leave the iterator at the end, which stops the loop before its own
    // test sees the error.
    if (error) {
        log_.warning() << "Unable to read flare folder [" << folder << "] [" << error.message() << "]" << std::endl;
    }
}

bool FlareDirectoryLoader::markVisited(const std::string& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        // A folder that cannot be identified counts as new, which leaves it to the directory
        // iterator to report the trouble.
        return true;
    }
    // Device and inode name the folder whatever path led to it; emplace reports false when the
    // pair is already there.
    return visited_.emplace(info.st_dev, info.st_ino).second;
}

void FlareDirectoryLoader::addFile(const std::string& category, const std::string& path, bool readOnly,
                                   const std::string& nameFilter)
{
    std::string extension;
    fileExtension(path, extension);
    if (extension != "qfp") {
        return;
    }
    if (!nameFilter.empty()) {
        std::string baseName;
        fileBaseName(path, baseName);
        // Both sides are upper-cased, so the filter "sun" finds "Big Sunset".
        if (upperCased(baseName).find(upperCased(nameFilter)) == std::string::npos) {
            return;
        }
    }
    categories_[category].push_back(FlareFileEntry{path, readOnly});
}

} // namespace ORV
