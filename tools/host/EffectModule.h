#pragma once

#include "host/api/HostRecords.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace standin {

/// What a module's property list says about its effect.
struct PropertyList {
    std::uint32_t kind = 0;
    std::string name;
    std::string category;
    std::string entryPoint;
    std::string matchName;
    std::uint32_t version = 0;
    std::uint32_t outFlags = 0;
    std::uint32_t outFlags2 = 0;
    std::uint32_t propertyCount = 0;
};

/// Reads a property list; false with `error` set when the bytes are not
/// one (every length is checked against the bytes there are).
bool parsePropertyList(std::span<const std::uint8_t> bytes, PropertyList& list, std::string& error);

/// An effect module loaded into the process: its property list and its
/// entry point. The module stays loaded for the rest of the process (as a
/// host keeps its plug-ins), so function pointers into it never dangle.
class EffectModule {
public:
    /// Loads `path`; null with `error` set when it is not an effect module.
    static std::unique_ptr<EffectModule> load(const std::string& path, std::string& error);

    const PropertyList& properties() const noexcept { return properties_; }
    hostapi::EntryPointFunction entryPoint() const noexcept { return entry_; }

private:
    EffectModule(PropertyList properties, hostapi::EntryPointFunction entry) noexcept
        : properties_(std::move(properties)), entry_(entry)
    {
    }

    PropertyList properties_;
    hostapi::EntryPointFunction entry_;
};

/// $ORVANE_MODULE when set; else the module beside the program, as an
/// install or the build tree lays them out; else the module the build made.
std::string defaultModulePath();

} // namespace standin
