/*
 * Supplies what the library tests set up and read back: two roots inside a temporary folder,
 * writers for whole, cut and plain files, a preset reader and a scoped cap on file size. The
 * writers create missing parent folders first. A failed ASSERT in them only ends the helper, so
 * the calling test runs on.
 */
#include "LibraryTree.h"

#include "flare/DefaultFlareData.h"
#include "flare/FlareFile.h"
#include "flare/FlareReader.h"
#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>

namespace librarytest {

// Reads dir while setting roots, so dir must be declared before roots in the class.
LibraryTree::LibraryTree()
    : roots{(dir / "shared").string() + "/", (dir / "user").string() + "/"}
{
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. With it ignored, a write past the limit fails with an
    // error that the tested code can handle, so this comes before the limit is lowered.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit changes; the hard one stays, so the destructor may raise the soft limit
    // again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    // Restored last, so the default action cannot return while the low limit still holds.
    std::signal(SIGXFSZ, previousHandler_);
}

void writePreset(const std::filesystem::path& path, int elements)
{
    std::filesystem::create_directories(path.parent_path());
    auto flare = std::make_unique<QFFlareRecord>();
    for (int i = 0; i < elements; ++i) {
        setElementDefaults(kQFGlowBall, flare->elements[i]);
        // Gives each element its own brightness, for example 0.15 for index 3, so their order can
        // be told apart.
        flare->elements[i].brightness = static_cast<float>(i) / 20.0f;
    }
    flare->count = elements;
    ASSERT_TRUE(writeFlareFile(*flare, path)) << path;
}

void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

void writeCutDefaultFlare(const std::filesystem::path& path, std::size_t bytes)
{
    const std::span<const std::uint8_t> whole = defaultFlareData();
    // The full length is allowed; a longer one fails before any folder or file is made.
    ASSERT_LE(bytes, whole.size());
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(whole.data()), static_cast<std::streamsize>(bytes));
}

std::unique_ptr<QFFlareRecord> readPreset(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    FlareStreamReader reader{file, static_cast<bool>(file)};
    auto flare = std::make_unique<QFFlareRecord>();
    return reader.ok && readFlareFromStream(*flare, reader) ? std::move(flare) : nullptr;
}

int elementsIn(const std::filesystem::path& path)
{
    const std::unique_ptr<QFFlareRecord> flare = readPreset(path);
    // -1 marks a file that cannot be opened or read, as distinct from 0 for a readable preset
    // without elements.
    return flare ? flare->count : -1;
}

} // namespace librarytest
