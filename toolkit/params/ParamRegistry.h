#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace VY {
class Param;
}

/// The process-wide map from a parameter id to the parameter registered
/// under it, kept by the parameter's constructor and destructor.
///
/// A later parameter with the same id takes the entry over; when it goes,
/// the entry falls back to the earlier one still alive. A parameter only
/// ever removes itself, so the end of a copy or of a namesake never
/// unregisters another parameter.
class ParamRegistry {
public:
    /// The one registry, made on first use (thread-safely) and never freed.
    static ParamRegistry& instance();

    ParamRegistry(const ParamRegistry&) = delete;
    ParamRegistry& operator=(const ParamRegistry&) = delete;

    /// Makes `param` the entry for `id`.
    void enter(std::string_view id, VY::Param* param);
    /// Removes `param` from under `id`; other parameters' entries stay.
    void erase(std::string_view id, const VY::Param* param);
    /// The parameter the entry for `id` names, or null.
    VY::Param* lookup(std::string_view id) const;

private:
    ParamRegistry() = default;
    ~ParamRegistry() = default;

    mutable std::mutex lock_;
    /// Per id, the registered parameters in the order they were entered;
    /// the last one is the entry.
    std::map<std::string, std::vector<VY::Param*>, std::less<>> entries_;
};
