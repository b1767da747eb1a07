#include "editor/library/LibraryWrites.h"

#include "core/Logger.h"
#include "editor/library/FlareFileReading.h"
#include "editor/library/LibraryFiles.h"
#include "editor/library/LibraryPaths.h"
#include "editor/library/SpriteImport.h"
#include "flare/FlareWriter.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <span>

namespace ORV {

namespace {

/// Writes `bytes` as a new file at `path` (made unique) in a folder made
/// when missing; the name written, or empty (logged).
std::string writeNewLibraryFile(std::span<const std::uint8_t> bytes, const std::string& path, VY::LogChannel& log)
{
    std::string folder;
    if (parentPath(path, folder)) {
        createDirectories(folder, true);
    }
    std::string written = path;
    if (const std::error_code error = writeNewFile(written, bytes); error) {
        log.error() << "Error saving flare [" << path << "] [" << error.message() << "]" << std::endl;
        return {};
    }
    return written;
}

/// Writes `flare` as a new file at `path` (as writeNewLibraryFile does);
/// the name written, or empty.
std::string writeNewFlareFile(const QFFlareRecord& flare, const std::string& path, VY::LogChannel& log)
{
    if (path.empty()) {
        log.error() << "The user's library folder cannot be named: nothing is saved" << std::endl;
        return {};
    }
    try {
        const std::optional<std::vector<std::uint8_t>> bytes = encodeFlare(flare);
        if (!bytes) {
            log.error() << "Error saving flare [" << path << "] [the flare cannot be written]" << std::endl;
            return {};
        }
        return writeNewLibraryFile(*bytes, path, log);
    } catch (const std::exception& error) {
        log.error() << "Error saving flare [" << path << "] [" << error.what() << "]" << std::endl;
        return {};
    }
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
    return ImportedFile{writeNewLibraryFile(bytes, target, log), false};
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

/// Makes an image file a one-element flare holding an Image Sprite of its
/// picture and writes it to a new file at `target` (made unique). An image
/// that cannot be loaded is refused (the user was told why).
ImportedFile importImageFile(const std::string& source, const std::string& target, VY::LogChannel& log,
                             const ShowMessage& show)
{
    // The picture lives in the flare's own record, which frees it.
    auto flare = std::make_unique<QFFlareRecord>();
    if (!embedImageAsSprite(source, flare->elements[0], log, show)) {
        return ImportedFile{{}, true};
    }
    flare->count = 1;
    return ImportedFile{writeNewFlareFile(*flare, target, log), false};
}

/// What one library's import takes and where it puts it.
struct ImportRules {
    std::string (*userFolder)(const LibraryRoots&);
    std::string (*targetOf)(const std::string& source, const LibraryRoots& roots);
    std::string_view failedMessage;
    bool takesImages;
};

std::string elementImportTarget(const std::string& source, const LibraryRoots& roots)
{
    return newElementFilePath(baseNameOf(source), "", roots);
}

/// Imports `sources` into the user's library as `rules` say: every target
/// is named before the first file is written, as the user chose them; a
/// file that is refused shows why, and any other failure shows the
/// library's save message once at the end.
std::vector<std::string> importFiles(const std::vector<std::string>& sources, const LibraryRoots& roots,
                                     VY::LogChannel& log, const ShowMessage& show, const ImportRules& rules)
{
    if (rules.userFolder(roots).empty()) {
        log.error() << "The user's library folder cannot be named: nothing is imported" << std::endl;
        show(std::string(rules.failedMessage));
        return {};
    }
    std::vector<std::string> targets;
    for (const std::string& source : sources) {
        targets.push_back(rules.targetOf(source, roots));
    }
    std::vector<std::string> written;
    bool failed = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const bool image = rules.takesImages && isSupportedImageFile(sources[i]);
        tally(image ? importImageFile(sources[i], targets[i], log, show)
                    : importPresetFile(sources[i], targets[i], log, show),
              written, failed);
    }
    if (failed) {
        show(std::string(rules.failedMessage));
    }
    return written;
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
    const ImportRules rules{userPresetsFolder, presetImportTarget, kPresetSaveFailedMessage, false};
    return importFiles(sources, roots, log, show, rules);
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
    const ImportRules rules{userElementsFolder, elementImportTarget, kElementSaveFailedMessage, true};
    return importFiles(sources, roots, log, show, rules);
}

bool embedImageAsSprite(const std::string& path, QFElementRecord& record, VY::LogChannel& log,
                        const ShowMessage& show)
{
    log.info() << "Importing image @ '" << path << "' as a sprite primitive" << std::endl;
    setElementDefaults(kQFImageSprite, record);
    return importSprite(path, record.image, log, show);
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
