#pragma once

#include "editor/library/LibraryFolders.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct QFElementRecord;
struct QFFlareRecord;

namespace VY {
class LogChannel;
}

namespace ORV {

// Writing into the user's libraries: new presets and element presets, and
// imported files. Every file is new (never an existing one overwritten),
// whole or not there at all. The panes show the messages and reload.

/// Shows a message to the user (the panes pass the editor's message box).
using ShowMessage = std::function<void(const std::string&)>;

inline constexpr std::string_view kPresetSaveFailedMessage = "Unable to save a new preset.";
inline constexpr std::string_view kElementSaveFailedMessage = "Unable to save a new element.";

/// Writes `flare` as a new preset in `category` under `name` (see
/// newPresetFilePath; a taken name is numbered). The path written, or empty
/// when nothing could be written (logged on `log`).
std::string saveNewPreset(const QFFlareRecord& flare, std::string_view name, std::string_view category,
                          const LibraryRoots& roots, VY::LogChannel& log);

/// Writes a one-element flare holding `element` as a new element preset
/// (see newElementFilePath). The path written, or empty.
std::string saveNewElement(const QFElementRecord& element, std::string_view name, std::string_view category,
                           const LibraryRoots& roots, VY::LogChannel& log);

/// Copies preset files into the user's "Custom" folder, each into the
/// category named after the folder it comes from ("Uncategorized" when it
/// has none), under its own base name made unique. A file that does not
/// read whole as a flare is not copied: `show` gets why (describeProblem).
/// Returns the files written; when any other source could not be written
/// (or the user's folder cannot be named) `show` gets "Unable to save a new
/// preset." once.
std::vector<std::string> importPresets(const std::vector<std::string>& sources, const LibraryRoots& roots,
                                       VY::LogChannel& log, const ShowMessage& show);

/// Where importPresets copies `source`: the category is the name of the
/// folder holding it, or "Uncategorized" when it has none.
std::string presetImportTarget(const std::string& source, const LibraryRoots& roots);

/// Imports element presets directly into the user's "Custom" element
/// folder: an image file becomes a one-element flare with an Image Sprite
/// holding the picture; any other file must read whole as a flare and is
/// copied, else it is refused as importPresets refuses it. An image that
/// cannot be taken as a sprite (embedImageAsSprite) is skipped; the other
/// files still import. Returns the files written; other failures show
/// "Unable to save a new element." once.
std::vector<std::string> importElements(const std::vector<std::string>& sources, const LibraryRoots& roots,
                                        VY::LogChannel& log, const ShowMessage& show);

/// Makes `record` an Image Sprite (the type's defaults) holding the image
/// file's picture, taken as the property editor takes one (importSprite:
/// the same size rule, the same [ERR] line on `log` and message shown).
/// False when the image cannot be taken.
bool embedImageAsSprite(const std::string& path, QFElementRecord& record, VY::LogChannel& log,
                        const ShowMessage& show);

/// The questions before deleting: one preset "Are you sure you want to
/// delete preset <name>?", several "Are you sure you want to delete these
/// <n> presets?"; elements likewise ("... delete element '<name>' ?",
/// "... delete these <n> element?").
std::string presetDeleteQuestion(const std::vector<std::string>& names);
std::string elementDeleteQuestion(const std::vector<std::string>& names);

inline constexpr std::string_view kLockedPresetsMessage = "Locked presets cannot be deleted.";
inline constexpr std::string_view kLockedElementsMessage = "Locked elements cannot be deleted.";

} // namespace ORV
