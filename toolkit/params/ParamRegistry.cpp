/*
 * Keeps a stack of parameters per id, guarded by one mutex: entering pushes, lookup reads the top,
 * and erasing takes out one occurrence wherever it sits. An id whose stack runs empty leaves the
 * map, so lookup can call back() without a check.
 */
#include "toolkit/params/ParamRegistry.h"

#include <algorithm>

ParamRegistry& ParamRegistry::instance()
{
    // Deliberately never destroyed: parameters held by other process-wide
    // objects may still unregister while static objects are torn down.
    static ParamRegistry* const registry = new ParamRegistry();
    return *registry;
}

void ParamRegistry::enter(std::string_view id, VY::Param* param)
{
    const std::lock_guard<std::mutex> guard(lock_);
    auto found = entries_.find(id);
    if (found == entries_.end()) {
        found = entries_.emplace(std::string(id), std::vector<VY::Param*>()).first;
    }
    found->second.push_back(param);
}

void ParamRegistry::erase(std::string_view id, const VY::Param* param)
{
    const std::lock_guard<std::mutex> guard(lock_);
    const auto found = entries_.find(id);
    if (found == entries_.end()) {
        return;
    }
    std::vector<VY::Param*>& params = found->second;
    const auto own = std::find(params.rbegin(), params.rend(), param);
    if (own == params.rend()) {
        return;
    }
    // A reverse iterator's base() is one place past its element, so it is advanced first. In {A,
    // B} with B found, own.base() is end(), while std::next(own).base() points at B.
    params.erase(std::next(own).base());
    if (params.empty()) {
        entries_.erase(found);
    }
}

VY::Param* ParamRegistry::lookup(std::string_view id) const
{
    const std::lock_guard<std::mutex> guard(lock_);
    const auto found = entries_.find(id);
    return found != entries_.end() ? found->second.back() : nullptr;
}
