// Include circle with LibraryFolders: the library's folders hold preset files, which are found through them.
#pragma once

#include "core/SharedRef.h"
#include "flare/QFFlareRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace ORV {

/// An entry of a flare export: the name proposed for its file and the
/// flare.
struct NamedFlare {
    std::string name;
    SharedRef<QFFlareRecord> flare;
};

/// Writes flares as preset files (".qfp"). One entry: the save dialog,
/// proposing the entry's name, picks the file. Several: the folder browser
/// picks a folder, each flare goes to its name made safe for a file name,
/// numbered " 1", " 2", ... when the name is taken. Every file is written to
/// a temporary beside it and renamed into place, so a failed write leaves
/// nothing half-written; failures are shown to the user ("An error occured
/// saving this flare." / "An error occured saving N flares."), progress is
/// logged on "App". A written file's cached thumbnail is forgotten.
void exportFlares(const std::vector<NamedFlare>& flares);

/// Deletes preset files (and their cached thumbnails); failures are shown:
/// "Unable to remove preset." for a single path, else "Unable to remove 1
/// preset." or "Unable to remove N presets.". Only files (or links) are
/// removed, never folders.
void removePresetFiles(const std::vector<std::string>& paths);

/// A name that can be used as a file name: control bytes and path
/// separators become '_', leading and trailing blanks and dots go, at most
/// 200 bytes (cut at a character boundary); "Untitled" when nothing is left.
std::string safeFileName(std::string_view name);

/// `folder` + `name` + ".qfp", or, when that exists, the first free
/// `folder` + `name` + " N.qfp" for N = 1, 2, ...
std::string uniquePresetPath(const std::string& folder, const std::string& name);

/// The library root: the user's ("<Documents>/Quillane/Zarnel Orvane/") or
/// the shared one ("<shared data>/Quillane/ZarnelOrvane/"), with a final
/// "/". False, leaving `out`, when the folder cannot be named.
bool getDataFolder(std::string& out, bool user);

/// The full path of an editor interface image (under the shared data
/// folder's "Quillane/ZarnelOrvane/Vantorel/images/"); true when it exists.
bool getEditorImagePath(const std::string& fileName, std::string& out);

} // namespace ORV
