/*
 * Builds the two resource folders from the platform's data folders and looks files up in them by
 * trying to open each candidate path. The folder strings are fixed once the shared instance is
 * built, so a lookup only reads them and writes its result to the caller's string.
 */
#include "render/pixels/QFResourceFolder.h"

#include "platform/KnownFolders.h"

#include <cstdio>
#include <utility>

namespace {

/// `dataFolder` followed by the resources suffix; empty when the data
/// folder is unknown, so that nothing is ever looked up relative to the
/// working directory.
std::string resourcesBelow(const std::string& dataFolder)
{
    if (dataFolder.empty()) {
        return {};
    }
    std::string folder = dataFolder;
    // The suffix brings its own leading slash, so trailing ones go first: "/data//" becomes
    // "/data" before the suffix is added.
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    folder += QFResourceFolder::kSuffix;
    return folder;
}

bool isReadableFile(const std::string& path)
{
    // Opening the file tests permission as well as existence, so a per-user file that cannot be
    // opened gives way to the shared one.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

} // namespace

const QFResourceFolder& QFResourceFolder::instance()
{
    static const QFResourceFolder folder(resourcesBelow(platform::localDataFolder()),
                                         resourcesBelow(platform::sharedDataFolder()));
    return folder;
}

QFResourceFolder::QFResourceFolder(std::string localFolder, std::string sharedFolder) noexcept
    : localFolder_(std::move(localFolder)), sharedFolder_(std::move(sharedFolder))
{
}

bool QFResourceFolder::findFile(std::string_view subFolder, std::string_view fileName, std::string& path) const
{
    for (const std::string* folder : {&localFolder_, &sharedFolder_}) {
        if (folder->empty()) {
            continue;
        }
        std::string candidate = *folder;
        // The folder already ends in "/", so a separator is needed only after the subfolder.
        candidate.append(subFolder).append("/").append(fileName);
        if (isReadableFile(candidate)) {
            path = std::move(candidate);
            return true;
        }
    }
    path.clear();
    return false;
}
