#pragma once

#include <string>
#include <string_view>

/// The folders where the render resources (the texture files) live: the
/// per-user one (the local data folder) and the shared one (the shared data
/// folder), each followed by "/Quillane/ZarnelOrvane/QFRender/Resources/".
/// A folder the system cannot name stays empty and is never searched.
class QFResourceFolder {
public:
    /// The path below either data folder.
    static constexpr std::string_view kSuffix = "/Quillane/ZarnelOrvane/QFRender/Resources/";

    /// The process's resource folder, made on first use from the known
    /// folders (thread-safe) and kept until unload.
    static const QFResourceFolder& instance();

    /// A resource folder on two given folders (each ending in "/", or
    /// empty for none).
    QFResourceFolder(std::string localFolder, std::string sharedFolder) noexcept;

    const std::string& localFolder() const noexcept { return localFolder_; }
    const std::string& sharedFolder() const noexcept { return sharedFolder_; }

    /// The first readable file `subFolder`/`fileName`, the per-user folder
    /// first; false, with an empty path, when neither folder has it.
    bool findFile(std::string_view subFolder, std::string_view fileName, std::string& path) const;

private:
    std::string localFolder_;
    std::string sharedFolder_;
};
