/*
 * Builds named edits to an element record. Both functions append to the caller's list, going
 * through the values first and the fields within each, and every entry pairs a readable text with
 * a closure that holds its own copy of the value and the member pointer or slot.
 */
#include "ElementDamage.h"

namespace element_damage {

void addFloatDamages(std::vector<Damage>& list, std::span<const FloatField> fields,
                     std::span<const std::size_t> extSlots, std::span<const float> values)
{
    for (const float value : values) {
        const std::string suffix = " = " + std::to_string(value);
        for (const auto& [name, member] : fields) {
            list.push_back({name + suffix, [member, value](QFElementRecord& e) { e.*member = value; }});
        }
        // Slots index ext directly without a range check, so the caller must list existing ones.
        for (const std::size_t k : extSlots) {
            list.push_back({"ext" + std::to_string(k) + suffix, [k, value](QFElementRecord& e) { e.ext[k] = value; }});
        }
    }
}

void addShortDamages(std::vector<Damage>& list, std::span<const ShortField> fields, std::span<const int> values)
{
    for (const int value : values) {
        for (const auto& [name, member] : fields) {
            list.push_back({std::string(name) + " = " + std::to_string(value),
                            [member, value](QFElementRecord& e) { e.*member = static_cast<std::int16_t>(value); }});
        }
    }
}

} // namespace element_damage
