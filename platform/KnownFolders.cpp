#include "platform/KnownFolders.h"

#include <glib.h>

#include <cstdlib>

#ifndef ORV_INSTALL_PREFIX
#error "ORV_INSTALL_PREFIX must name the install prefix"
#endif

namespace {

bool isAbsolute(const char* path) noexcept
{
    return path != nullptr && path[0] == '/';
}

/// The variable's value when it names an absolute path, else empty.
std::string absolutePathFromEnvironment(const char* variable)
{
    const char* value = std::getenv(variable);
    return isAbsolute(value) ? std::string(value) : std::string();
}

/// Whether GLib would look for the desktop's settings below the working
/// folder: it takes $XDG_CONFIG_HOME when set and not empty, else $HOME +
/// "/.config" ($HOME unset: the account's home), relative or not.
bool desktopSettingsFolderIsRelative() noexcept
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] != '\0') {
        return !isAbsolute(config);
    }
    const char* home = std::getenv("HOME");
    return home != nullptr && !isAbsolute(home);
}

std::string environmentOr(const char* variable, std::string_view homeRelativeDefault)
{
    std::string folder = absolutePathFromEnvironment(variable);
    return folder.empty() ? platform::joinPath(platform::homeFolder(), homeRelativeDefault) : folder;
}

} // namespace

namespace platform {

std::string homeFolder()
{
    std::string home = absolutePathFromEnvironment("HOME");
    if (!home.empty()) {
        return home;
    }
    const char* account = g_get_home_dir();
    return isAbsolute(account) ? std::string(account) : std::string("/");
}

std::string documentsFolder()
{
    // The variable of the desktop's user-dirs file, when set in the
    // environment, wins: GLib reads that file once per process, so this is
    // the one way to move the folder while running (tests do).
    std::string fromEnvironment = absolutePathFromEnvironment("XDG_DOCUMENTS_DIR");
    if (!fromEnvironment.empty()) {
        return fromEnvironment;
    }
    // A settings file found under whatever folder the process runs in
    // names nothing.
    if (desktopSettingsFolderIsRelative()) {
        return homeFolder();
    }
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    return isAbsolute(documents) ? std::string(documents) : homeFolder();
}

std::string sharedDataFolder()
{
    std::string folder = absolutePathFromEnvironment("ORVANE_SHARED_DATA");
    return folder.empty() ? joinPath(ORV_INSTALL_PREFIX, "share") : folder;
}

std::string localDataFolder()
{
    return environmentOr("XDG_DATA_HOME", ".local/share");
}

std::string configFolder()
{
    return environmentOr("XDG_CONFIG_HOME", ".config");
}

std::string joinPath(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

} // namespace platform
