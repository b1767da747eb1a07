/*
 * Finds an effect module, checks its file, loads it and turns the property list it exports into an
 * EffectModule. The file's ELF headers are checked before dlopen sees it; then two exported
 * symbols give the list's bytes and their count, parsePropertyList decodes them through a
 * bounds-checked reader, and the entry point is looked up under the name found there. Failures
 * come back as a null pointer or false with a message in the caller's error string.
 */
#include "tools/host/EffectModule.h"

#include "host/api/PropertyList.h"
#include "platform/FileDescriptor.h"
#include "platform/KnownFolders.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin {

namespace {

// A cursor over little-endian bytes. A read that does not fit returns false and leaves both the
// position and the output alone.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    bool read16(std::uint16_t& value) noexcept
    {
        if (left() < 2) {
            return false;
        }
        // The low byte comes first: 0x34 0x12 reads as 0x1234.
        value = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return true;
    }
    bool read32(std::uint32_t& value) noexcept
    {
        if (left() < 4) {
            return false;
        }
        value = std::uint32_t{bytes_[at_]} | (std::uint32_t{bytes_[at_ + 1]} << 8) |
                (std::uint32_t{bytes_[at_ + 2]} << 16) | (std::uint32_t{bytes_[at_ + 3]} << 24);
        at_ += 4;
        return true;
    }
    // Hands out a view into the original bytes, not a copy, so it is valid only as long as they
    // are.
    bool take(std::size_t count, std::span<const std::uint8_t>& out) noexcept
    {
        if (left() < count) {
            return false;
        }
        out = bytes_.subspan(at_, count);
        at_ += count;
        return true;
    }
    // Cannot wrap below zero, because at_ moves only after a check against what is left.
    std::size_t left() const noexcept { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Data shorter than four bytes counts as 0, and bytes after the fourth are ignored.
std::uint32_t littleEndian32(std::span<const std::uint8_t> data) noexcept
{
    if (data.size() < 4) {
        return 0;
    }
    return std::uint32_t{data[0]} | (std::uint32_t{data[1]} << 8) | (std::uint32_t{data[2]} << 16) |
           (std::uint32_t{data[3]} << 24);
}

// The first byte holds the length and the text follows it.
std::string pascalString(std::span<const std::uint8_t> data)
{
    if (data.empty()) {
        return {};
    }
    // The stated length is capped by the bytes present: a length byte of 5 followed by two
    // characters gives those two.
    const std::size_t length = std::min<std::size_t>(data[0], data.size() - 1);
    return std::string(reinterpret_cast<const char*>(data.data() + 1), length);
}

// Ends at the first zero byte, or at the end of the data when there is none.
std::string cString(std::span<const std::uint8_t> data)
{
    const auto* text = reinterpret_cast<const char*>(data.data());
    return std::string(text, strnlen(text, data.size()));
}

// Keys not listed here are passed over, and a key that occurs twice keeps its last value.
void storeProperty(std::uint32_t key, std::span<const std::uint8_t> data, PropertyList& list)
{
    if (key == hostapi::kPropKind) {
        list.kind = littleEndian32(data);
    } else if (key == hostapi::kPropName) {
        list.name = pascalString(data);
    } else if (key == hostapi::kPropCategory) {
        list.category = pascalString(data);
    } else if (key == hostapi::kPropEntryPointX64) {
        list.entryPoint = cString(data);
    } else if (key == hostapi::kPropMatchName) {
        list.matchName = pascalString(data);
    } else if (key == hostapi::kPropEffectVersion) {
        list.version = littleEndian32(data);
    } else if (key == hostapi::kPropOutFlags) {
        list.outFlags = littleEndian32(data);
    } else if (key == hostapi::kPropOutFlags2) {
        list.outFlags2 = littleEndian32(data);
    }
}

/// Whether `bytes` bytes at `offset` lie inside a file of `size` bytes.
bool insideFile(std::uint64_t offset, std::uint64_t bytes, std::uint64_t size) noexcept
{
    // Subtracting instead of adding offset and bytes avoids overflow with huge values from a
    // header. With size 100 and 40 bytes, offset 60 fits and 61 does not.
    return bytes <= size && offset <= size - bytes;
}

/// Why the loader must not be given `file`, or "" when it may. The loader
/// maps the segments a shared object's program headers name and reads them
/// in place, so a file cut short inside them ends the process with a bus
/// error; and it waits for ever on a pipe that nobody writes. Files it can
/// tell are no shared objects of this machine are left to it to name.
std::string unloadableModuleFile(const std::string& file)
{
    // O_NONBLOCK lets the open of a pipe without a writer return at once, so that the file type
    // can be examined.
    const platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    // A file that cannot be opened gives no reason here; dlopen then reports the error.
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        return "it is not a regular file";
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);
    Elf64_Ehdr header{};
    constexpr unsigned char kNativeOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    // The program header table must lie inside the file before the loop computes offsets into it.
    // The entry size must match too, because the loop steps by sizeof(Elf64_Phdr).
    if (::pread(fd.get(), &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_ident[EI_DATA] != kNativeOrder || header.e_phentsize != sizeof(Elf64_Phdr) ||
        !insideFile(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr), size)) {
        return {};
    }
    for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        const auto at = static_cast<off_t>(header.e_phoff + std::uint64_t{i} * sizeof segment);
        if (::pread(fd.get(), &segment, sizeof segment, at) != static_cast<ssize_t>(sizeof segment)) {
            return {};
        }
        // Only PT_LOAD segments are mapped, and p_filesz is the part of one that the file has to
        // supply.
        if (segment.p_type == PT_LOAD && !insideFile(segment.p_offset, segment.p_filesz, size)) {
            return "it is cut short: its segments reach past the end of the file";
        }
    }
    return {};
}

} // namespace

// Reads a 10-byte header (version, reserved word, count), then for each property four 32-bit
// words, its data and its padding. On failure the list may already be partly filled.
bool parsePropertyList(std::span<const std::uint8_t> bytes, PropertyList& list, std::string& error)
{
    ByteReader reader(bytes);
    std::uint16_t version = 0;
    std::uint32_t reserved = 0;
    if (!reader.read16(version) || !reader.read32(reserved) || !reader.read32(list.propertyCount) ||
        version != hostapi::kPropertyListVersion) {
        error = "not a property list";
        return false;
    }
    for (std::uint32_t i = 0; i < list.propertyCount; ++i) {
        std::uint32_t vendor = 0;
        std::uint32_t key = 0;
        std::uint32_t id = 0;
        std::uint32_t length = 0;
        std::span<const std::uint8_t> data;
        if (!reader.read32(vendor) || !reader.read32(key) || !reader.read32(id) || !reader.read32(length) ||
            !reader.take(length, data)) {
            error = "property " + std::to_string(i) + " is cut short";
            return false;
        }
        std::span<const std::uint8_t> padding;
        // Data is padded to a multiple of four: length 5 skips 3 bytes, and the outer remainder
        // makes length 8 skip 0 instead of 4.
        if (!reader.take((4 - length % 4) % 4, padding)) {
            error = "property " + std::to_string(i) + " lacks its padding";
            return false;
        }
        // Properties of other vendors are still read in full, so that the next one starts at the
        // right place, and they count in propertyCount.
        if (vendor == hostapi::kPropertyVendor) {
            storeProperty(key, data, list);
        }
    }
    return true;
}

std::unique_ptr<EffectModule> EffectModule::load(const std::string& path, std::string& error)
{
    // A name without a folder would send the loader searching the library
    // folders; the module is a file, so it is looked for where it is named.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    if (const std::string problem = unloadableModuleFile(file); !problem.empty()) {
        error = "cannot load " + path + ": " + problem;
        return nullptr;
    }
    // The module stays loaded for the life of the process (RTLD_NODELETE),
    // as a host keeps its plug-ins.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_NODELETE);
    if (module == nullptr) {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return nullptr;
    }
    // The second symbol is a 32-bit variable holding the number of bytes behind the first.
    const auto* bytes = static_cast<const std::uint8_t*>(dlsym(module, hostapi::kPropertyListSymbol));
    const auto* size = static_cast<const std::uint32_t*>(dlsym(module, hostapi::kPropertyListSizeSymbol));
    PropertyList list;
    bool ok = bytes != nullptr && size != nullptr;
    if (!ok) {
        error = path + " has no property list";
    } else if (!parsePropertyList({bytes, *size}, list, error)) {
        // The parser's message is kept as the ending, as in "PATH: property 3 is cut short".
        error = path + ": " + error;
        ok = false;
    } else if (list.kind != hostapi::kKindEffect || list.entryPoint.empty()) {
        error = path + " does not describe an effect";
        ok = false;
    }
    // The entry point's name comes from the module's own list, so this lookup has to follow the
    // parsing.
    void* entry = ok ? dlsym(module, list.entryPoint.c_str()) : nullptr;
    if (ok && entry == nullptr) {
        error = path + " lacks its entry point " + list.entryPoint;
        ok = false;
    }
    // Failed and successful loads both give their handle back here. RTLD_NODELETE keeps the code
    // mapped, so entry stays valid afterwards.
    dlclose(module);
    if (!ok) {
        return nullptr;
    }
    return std::unique_ptr<EffectModule>(
        new EffectModule(std::move(list), reinterpret_cast<hostapi::EntryPointFunction>(entry)));
}

std::string defaultModulePath()
{
    // An empty variable counts as unset. A path given here is returned without checking that it
    // exists.
    if (const char* path = std::getenv("ORVANE_MODULE"); path != nullptr && *path != '\0') {
        return path;
    }
    // The module where an install puts it beside the program, or where the
    // build tree keeps it; else the one this build made, wherever it is.
    const std::string& program = platform::ownBinaryPath();
    if (const std::size_t slash = program.find_last_of('/'); slash != std::string::npos) {
        const std::string folder = program.substr(0, slash);
        // The installed layout is tried first, so it wins when both places hold a module.
        for (const char* relative : {ORV_MODULE_FROM_INSTALLED_PROGRAM, ORV_MODULE_FROM_BUILT_PROGRAM}) {
            const std::filesystem::path candidate =
                std::filesystem::path(platform::joinPath(folder, relative)).lexically_normal();
            struct stat info {};
            // stat follows symbolic links, so a link to a regular file is accepted, while a folder
            // of that name is passed over.
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                return candidate.string();
            }
        }
    }
    return ORV_MODULE_PATH;
}

} // namespace standin
