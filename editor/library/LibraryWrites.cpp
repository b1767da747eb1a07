#include "editor/library/LibraryWrites.h"

#include "core/Logger.h"
#include "editor/library/FlareFileReading.h"
#include "editor/library/LibraryFiles.h"
#include "editor/library/LibraryPaths.h"
#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/pixels/QFImageConvert.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>

namespace ORV {

namespace {

/// Writes `flare` as a new file at `path` (made unique) in a folder made
/// when missing; the name written, or empty.
std::string writeNewFlareFile(const QFFlareRecord& flare, const std::string& path, VY::LogChannel& log)
{
    if (path.empty()) {
        log.error() << "The user's library folder cannot be named: nothing is saved" << std::endl;
        return {};
    }
    std::string written = path;
    try {
        std::string folder;
        if (parentPath(path, folder)) {
            createDirectories(folder, true);
        }
        const std::optional<std::vector<std::uint8_t>> bytes = encodeFlare(flare);
        if (!bytes) {
            log.error() << "Error saving flare [" << path << "] [the flare cannot be written]" << std::endl;
            return {};
        }
        if (const std::error_code error = writeNewFile(written, *bytes); error) {
            log.error() << "Error saving flare [" << path << "] [" << error.message() << "]" << std::endl;
            return {};
        }
    } catch (const std::exception& error) {
        log.error() << "Error saving flare [" << path << "] [" << error.what() << "]" << std::endl;
        return {};
    }
    return written;
}

/// What became of one preset file given to an import.
struct ImportedFile {
    std::string written; ///< the new file's name; empty when none was written
    bool refused = false; ///< the source does not read whole (the user was told why)
};

/// Copies a preset file to a new file at `target` (made unique). Only a file
/// that reads whole as a flare is copied, and the bytes written are the
/// bytes that were checked; another is refused with its reason shown.
ImportedFile importPresetFile(const std::string& source, const std::string& target, VY::LogChannel& log,
                              const ShowMessage& show)
{
    log.info() << "Importing flare preset @: " << source << std::endl;
    if (target.empty()) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    const FlareFileReading reading = readFlareFile(source, bytes);
    if (reading.problem) {
        const std::string why = describeProblem(source, *reading.problem);
        log.error() << why << std::endl;
        show(why);
        return ImportedFile{{}, true};
    }
    std::string folder;
    if (parentPath(target, folder)) {
        createDirectories(folder, true);
    }
    std::string written = target;
    if (const std::error_code error = writeNewFile(written, bytes); error) {
        log.error() << "Error saving flare [" << target << "] [" << error.message() << "]" << std::endl;
        return {};
    }
    return ImportedFile{std::move(written), false};
}

/// Adds what became of one source to an import's tally.
void tally(ImportedFile file, std::vector<std::string>& written, bool& failed)
{
    if (!file.written.empty()) {
        written.push_back(std::move(file.written));
    } else if (!file.refused) {
        failed = true;
    }
}

std::string baseNameOf(const std::string& path)
{
    std::string name;
    fileBaseName(path, name);
    return name;
}

} // namespace

std::string saveNewPreset(const QFFlareRecord& flare, std::string_view name, std::string_view category,
                          const LibraryRoots& roots, VY::LogChannel& log)
{
    return writeNewFlareFile(flare, newPresetFilePath(name, category, roots), log);
}

std::string saveNewElement(const QFElementRecord& element, std::string_view name, std::string_view category,
                           const LibraryRoots& roots, VY::LogChannel& log)
{
    const std::string path = newElementFilePath(name, category, roots);
    try {
        auto flare = std::make_unique<QFFlareRecord>();
        flare->elements[0] = element;
        flare->count = 1;
        return writeNewFlareFile(*flare, path, log);
    } catch (const std::exception& error) {
        log.error() << "Error saving flare [" << path << "] [" << error.what() << "]" << std::endl;
        return {};
    }
}

std::vector<std::string> importPresets(const std::vector<std::string>& sources, const LibraryRoots& roots,
                                       VY::LogChannel& log, const ShowMessage& show)
{
    if (userPresetsFolder(roots).empty()) {
        log.error() << "The user's library folder cannot be named: nothing is imported" << std::endl;
        show(std::string(kPresetSaveFailedMessage));
        return {};
    }
    // Every target is named before the first copy, as the user chose them.
    std::vector<std::string> targets;
    for (const std::string& source : sources) {
        targets.push_back(presetImportTarget(source, roots));
    }
    std::vector<std::string> written;
    bool failed = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        tally(importPresetFile(sources[i], targets[i], log, show), written, failed);
    }
    if (failed) {
        show(std::string(kPresetSaveFailedMessage));
    }
    return written;
}

std::string presetImportTarget(const std::string& source, const LibraryRoots& roots)
{
    std::string category;
    parentFolderName(source, category);
    return newPresetFilePath(baseNameOf(source), category, roots);
}

std::vector<std::string> importElements(const std::vector<std::string>& sources, const LibraryRoots& roots,
                                        VY::LogChannel& log, const ShowMessage& show)
{
    if (userElementsFolder(roots).empty()) {
        log.error() << "The user's library folder cannot be named: nothing is imported" << std::endl;
        show(std::string(kElementSaveFailedMessage));
        return {};
    }
    std::vector<std::string> targets;
    for (const std::string& source : sources) {
        targets.push_back(newElementFilePath(baseNameOf(source), "", roots));
    }
    std::vector<std::string> written;
    bool failed = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!isSupportedImageFile(sources[i])) {
            tally(importPresetFile(sources[i], targets[i], log, show), written, failed);
            continue;
        }
        // The picture lives in the flare's own record, which frees it.
        auto flare = std::make_unique<QFFlareRecord>();
        if (!embedImageAsSprite(sources[i], flare->elements[0], log, show)) {
            continue;
        }
        flare->count = 1;
        tally(ImportedFile{writeNewFlareFile(*flare, targets[i], log), false}, written, failed);
    }
    if (failed) {
        show(std::string(kElementSaveFailedMessage));
    }
    return written;
}

bool embedImageAsSprite(const std::string& path, QFElementRecord& record, VY::LogChannel& log,
                        const ShowMessage& show)
{
    log.info() << "Importing image @ '" << path << "' as a sprite primitive" << std::endl;
    setElementDefaults(kQFImageSprite, record);
    if (loadSpriteImage(path.c_str(), &record.image)) {
        return true;
    }
    log.error() << "Could not embed image '" << path << "'" << std::endl;
    show("Error importing '" + path + "' as a sprite");
    return false;
}

std::string presetDeleteQuestion(const std::vector<std::string>& names)
{
    if (names.size() == 1) {
        return "Are you sure you want to delete preset " + names.front() + "?";
    }
    return "Are you sure you want to delete these " + std::to_string(names.size()) + " presets?";
}

std::string elementDeleteQuestion(const std::vector<std::string>& names)
{
    if (names.size() == 1) {
        return "Are you sure you want to delete element '" + names.front() + "' ?";
    }
    return "Are you sure you want to delete these " + std::to_string(names.size()) + " element?";
}

} // namespace ORV
