#pragma once

#include "editor/library/LibraryFolders.h"
#include "flare/QFFlareRecord.h"
#include "support/TempDir.h"

#include <sys/resource.h>

#include <cstddef>

#include <filesystem>
#include <memory>
#include <string>

namespace librarytest {

/// Library roots in a temporary folder: "shared/" and "user/" under it.
struct LibraryTree {
    LibraryTree();

    std::filesystem::path sharedPresets() const { return ORV::sharedPresetsFolder(roots); }
    std::filesystem::path userPresets() const { return ORV::userPresetsFolder(roots); }
    std::filesystem::path sharedElements() const { return ORV::sharedElementsFolder(roots); }
    std::filesystem::path userElements() const { return ORV::userElementsFolder(roots); }

    testing_support::TempDir dir;
    ORV::LibraryRoots roots;
};

/// Files of the process can grow to `bytes` only while the object lives;
/// a write beyond fails with EFBIG (the signal it would raise is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit();

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

/// Writes a preset of `elements` Glow Balls numbered by their brightness
/// (0, 0.05, 0.1, ...: element i has i / 20, within what the editor allows,
/// so that the flare reader takes it as stored), making its folders.
void writePreset(const std::filesystem::path& path, int elements = 1);

/// Writes `text` as a file, making its folders.
void writeText(const std::filesystem::path& path, const std::string& text);

/// Writes the first `bytes` bytes of the built-in default flare (14
/// elements, six of them Image Sprites with pictures) as a file, making its
/// folders: cut at 5,000 bytes, it ends inside element 7's picture.
void writeCutDefaultFlare(const std::filesystem::path& path, std::size_t bytes);

/// The flare a preset file holds, or null when it does not read.
std::unique_ptr<QFFlareRecord> readPreset(const std::filesystem::path& path);

/// The element count of a preset file, or -1 when it does not read.
int elementsIn(const std::filesystem::path& path);

} // namespace librarytest
