#include "tools/host/EffectModule.h"

#include "host/api/PropertyList.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace standin {

namespace {

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) noexcept : bytes_(bytes) {}

    bool read16(std::uint16_t& value) noexcept
    {
        if (left() < 2) {
            return false;
        }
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
    bool take(std::size_t count, std::span<const std::uint8_t>& out) noexcept
    {
        if (left() < count) {
            return false;
        }
        out = bytes_.subspan(at_, count);
        at_ += count;
        return true;
    }
    std::size_t left() const noexcept { return bytes_.size() - at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

std::uint32_t littleEndian32(std::span<const std::uint8_t> data) noexcept
{
    if (data.size() < 4) {
        return 0;
    }
    return std::uint32_t{data[0]} | (std::uint32_t{data[1]} << 8) | (std::uint32_t{data[2]} << 16) |
           (std::uint32_t{data[3]} << 24);
}

std::string pascalString(std::span<const std::uint8_t> data)
{
    if (data.empty()) {
        return {};
    }
    const std::size_t length = std::min<std::size_t>(data[0], data.size() - 1);
    return std::string(reinterpret_cast<const char*>(data.data() + 1), length);
}

std::string cString(std::span<const std::uint8_t> data)
{
    const auto* text = reinterpret_cast<const char*>(data.data());
    return std::string(text, strnlen(text, data.size()));
}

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

} // namespace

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
        if (!reader.take((4 - length % 4) % 4, padding)) {
            error = "property " + std::to_string(i) + " lacks its padding";
            return false;
        }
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
    // The module stays loaded for the life of the process (RTLD_NODELETE),
    // as a host keeps its plug-ins.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_NODELETE);
    if (module == nullptr) {
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return nullptr;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(dlsym(module, hostapi::kPropertyListSymbol));
    const auto* size = static_cast<const std::uint32_t*>(dlsym(module, hostapi::kPropertyListSizeSymbol));
    PropertyList list;
    bool ok = bytes != nullptr && size != nullptr;
    if (!ok) {
        error = path + " has no property list";
    } else if (!parsePropertyList({bytes, *size}, list, error)) {
        error = path + ": " + error;
        ok = false;
    } else if (list.kind != hostapi::kKindEffect || list.entryPoint.empty()) {
        error = path + " does not describe an effect";
        ok = false;
    }
    void* entry = ok ? dlsym(module, list.entryPoint.c_str()) : nullptr;
    if (ok && entry == nullptr) {
        error = path + " lacks its entry point " + list.entryPoint;
        ok = false;
    }
    dlclose(module);
    if (!ok) {
        return nullptr;
    }
    return std::unique_ptr<EffectModule>(
        new EffectModule(std::move(list), reinterpret_cast<hostapi::EntryPointFunction>(entry)));
}

std::string defaultModulePath()
{
    if (const char* path = std::getenv("ORVANE_MODULE"); path != nullptr && *path != '\0') {
        return path;
    }
    return ORV_MODULE_PATH;
}

} // namespace standin
