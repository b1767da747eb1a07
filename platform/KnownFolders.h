#pragma once

#include <string>
#include <string_view>

namespace platform {

// The folders the system finds by name. Environment variables are read on
// every call, so tests can point each folder at a temporary one. A variable
// that is unset, empty or not an absolute path is ignored: the fall-back is
// used, and a folder is never relative to the working directory.

/// The user's documents folder: $XDG_DOCUMENTS_DIR, else the desktop's
/// "Documents" setting (not looked up while $XDG_CONFIG_HOME, or $HOME
/// below which ".config" is taken, is relative or empty: the settings file
/// would be found under the working folder), else the home folder.
std::string documentsFolder();

/// The folder of the data installed with the program: $ORVANE_SHARED_DATA,
/// else the data folder of the tree the running binary lies in (the build
/// tree's share/ or, installed, <prefix>/share; see sharedDataBeside), else
/// <install prefix>/share.
std::string sharedDataFolder();

/// The data folder of the built or installed tree that holds the binary
/// file `binary`: the first of the "share" folders one, two and three
/// folders above the binary's own that holds the program's data (a
/// "Quillane/ZarnelOrvane" folder). Empty when none does, or when `binary`
/// is not an absolute path.
std::string sharedDataBeside(std::string_view binary);

/// The absolute path of the binary this code is part of: the module's own
/// file when it runs in a loaded module (found through the loader), else
/// the program's (/proc/self/exe). Found on the first call and kept: a
/// module loaded by a relative path calls it when it loads, before the
/// working folder can change. Empty when the system cannot tell.
const std::string& ownBinaryPath();

/// The user's own data folder: $XDG_DATA_HOME, else ~/.local/share.
std::string localDataFolder();

/// The user's settings folder, under which the preference store lives:
/// $XDG_CONFIG_HOME, else ~/.config.
std::string configFolder();

/// The user's home folder: $HOME, else the account's home from the system.
std::string homeFolder();

/// `folder` + "/" + `name`, with no doubled separator when `folder` already
/// ends in one.
std::string joinPath(std::string_view folder, std::string_view name);

} // namespace platform
