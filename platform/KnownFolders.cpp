#include "platform/KnownFolders.h"

#include <dlfcn.h>
#include <glib.h>
#include <link.h>
#include <sys/stat.h>

#include <array>
#include <climits>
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

bool isFolder(const std::string& path) noexcept
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

/// `path` without its last component ("/a/b/c" gives "/a/b", "/a" gives "/").
std::string_view parentOf(std::string_view path) noexcept
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

/// The absolute, symbolic-link-free form of `path`, or empty.
std::string resolvedPath(const char* path)
{
    std::array<char, PATH_MAX> resolved{};
    return ::realpath(path, resolved.data()) != nullptr ? std::string(resolved.data()) : std::string();
}

/// The file of the loaded object that holds this code: the module, or the
/// program itself (whose loader entry has no name).
std::string findOwnBinary()
{
    Dl_info info{};
    link_map* object = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&findOwnBinary), &info, reinterpret_cast<void**>(&object),
                RTLD_DL_LINKMAP) != 0 &&
        object != nullptr && object->l_name != nullptr && object->l_name[0] != '\0') {
        return resolvedPath(object->l_name);
    }
    return resolvedPath("/proc/self/exe");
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
    if (folder.empty()) {
        folder = sharedDataBeside(ownBinaryPath());
    }
    return folder.empty() ? joinPath(ORV_INSTALL_PREFIX, "share") : folder;
}

std::string sharedDataBeside(std::string_view binary)
{
    // A build tree keeps its programs one or two folders below its share/
    // (host/, tools/host/); an installed tree keeps them in bin/ and the
    // module in lib/orvane/ or lib/<architecture>/orvane/.
    constexpr int kDeepestFolder = 3;
    if (binary.empty() || binary.front() != '/') {
        return {};
    }
    std::string_view folder = parentOf(binary);
    for (int level = 1; level <= kDeepestFolder && folder.size() > 1; ++level) {
        folder = parentOf(folder);
        std::string share = joinPath(folder, "share");
        if (isFolder(joinPath(share, "Quillane/ZarnelOrvane"))) {
            return share;
        }
    }
    return {};
}

const std::string& ownBinaryPath()
{
    static const std::string path = findOwnBinary();
    return path;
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
