/*
 * Exports flares as preset files, deletes preset files and builds the paths both kinds of library
 * data live under. An export sends every flare through writePreset, which turns exceptions into a
 * plain failure, so one bad entry is counted and the rest are still written. Writing and deleting
 * both make the thumbnail loader forget the path, which keeps cached pictures in step with the
 * files.
 */
#include "editor/library/PresetFiles.h"

#include "editor/library/EditorDialogs.h"
#include "editor/library/EditorLog.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "editor/library/LibraryFiles.h"
#include "editor/library/LibraryFolders.h"
#include "flare/FlareFile.h"
#include "platform/KnownFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <string>

namespace ORV {

namespace {

/// Writes one flare; false when it could not be written. An exception
/// (an allocation, say) is logged and counts as a failure.
bool writePreset(const NamedFlare& entry, const std::string& path)
{
    try {
        // An entry without a flare counts as a failed write.
        if (!entry.flare || !writeFlareFile(*entry.flare, path)) {
            return false;
        }
    } catch (const std::exception& error) {
        editorLog("App").error() << "Error saving flare [" << path << "] [" << error.what() << "]" << std::endl;
        return false;
    }
    // Only a successful write gets here. With no loader running there is nothing to forget.
    if (FlareThumbnailLoader* loader = FlareThumbnailLoader::instance()) {
        loader->forgetThumbnail(path);
    }
    return true;
}

// lstat looks at the link itself, so a link to a folder passes and unlink then removes the link,
// not the folder.
bool isRegularOrLink(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode));
}

} // namespace

std::string safeFileName(std::string_view name)
{
    // The same rules as the names typed into the libraries.
    std::string safe = libraryNameComponent(name);
    return safe.empty() ? std::string("Untitled") : safe;
}

std::string uniquePresetPath(const std::string& folder, const std::string& name)
{
    std::string path;
    // `folder` is joined as it stands, so it must already end with "/".
    makeUniqueFileName(folder + name + ".qfp", path);
    return path;
}

void exportFlares(const std::vector<NamedFlare>& flares)
{
    if (flares.empty()) {
        return;
    }
    if (flares.size() == 1) {
        std::string path;
        // A cancelled dialog ends the export silently. The chosen path is used as it is, without
        // numbering.
        if (!saveFileDialog(path, flares.front().name, "qfp")) {
            return;
        }
        editorLog("App").info() << "Saving flare to [" << path << "]" << std::endl;
        if (!writePreset(flares.front(), path)) {
            showErrorMessage("An error occured saving this flare.");
        }
        return;
    }
    std::string folder;
    if (!chooseFolderDialog(folder)) {
        return;
    }
    editorLog("App").info() << "Saving " << flares.size() << " flares to [" << folder << "]" << std::endl;
    int failures = 0;
    for (const NamedFlare& entry : flares) {
        // The path is made unique just before each write, so two flares named "Glow" become
        // "Glow.qfp" and "Glow 1.qfp": the second finds the first already on disk.
        if (!writePreset(entry, uniquePresetPath(folder, safeFileName(entry.name)))) {
            ++failures;
        }
    }
    if (failures != 0) {
        showErrorMessage("An error occured saving " + std::to_string(failures) + " flares.");
    }
}

void removePresetFiles(const std::vector<std::string>& paths)
{
    int failures = 0;
    for (const std::string& path : paths) {
        FlareThumbnailLoader::ensureInstance().forgetThumbnail(path);
        if (!isRegularOrLink(path) || ::unlink(path.c_str()) != 0) {
            ++failures;
        }
    }
    if (failures == 0) {
        return;
    }
    // The number of paths asked for decides first: one path gets the message without a count,
    // while three paths with one failure get "1 preset."
    if (paths.size() == 1) {
        showErrorMessage("Unable to remove preset.");
    } else if (failures == 1) {
        showErrorMessage("Unable to remove 1 preset.");
    } else {
        showErrorMessage("Unable to remove " + std::to_string(failures) + " presets.");
    }
}

bool getDataFolder(std::string& out, bool user)
{
    const std::string root = user ? platform::documentsFolder() : platform::sharedDataFolder();
    if (root.empty()) {
        return false;
    }
    // The user's folder is spelled with a space and the shared one without; changing either loses
    // sight of the files already there.
    out = platform::joinPath(platform::joinPath(root, "Quillane"), user ? "Zarnel Orvane" : "ZarnelOrvane") + "/";
    return true;
}

bool getEditorImagePath(const std::string& fileName, std::string& out)
{
    std::string root;
    getDataFolder(root, false);
    // Filled in before the check, so the caller has the path even when the result is false.
    out = root + "Vantorel/images/" + fileName;
    struct stat info {};
    return ::stat(out.c_str(), &info) == 0;
}

} // namespace ORV
