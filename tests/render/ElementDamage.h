#pragma once

#include "flare/QFElementRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace element_damage {

/// One damaged value of an element record, named for the failure message.
struct Damage {
    std::string what;
    std::function<void(QFElementRecord&)> apply;
};

using FloatField = std::pair<const char*, float QFElementRecord::*>;
using ShortField = std::pair<const char*, std::int16_t QFElementRecord::*>;

/// Appends, for each value, one damage per float field and per listed
/// extension slot ("extK"), each setting that one field to the value.
void addFloatDamages(std::vector<Damage>& list, std::span<const FloatField> fields,
                     std::span<const std::size_t> extSlots, std::span<const float> values);

/// Appends, for each value, one damage per 16-bit field set to it.
void addShortDamages(std::vector<Damage>& list, std::span<const ShortField> fields, std::span<const int> values);

} // namespace element_damage
