/*
 * Works out which elements show as the Hide and Solo toggles change. Hide is written to both
 * lists, a solo to the active list alone, so the reference list can restore each element's own
 * visibility afterwards. During a solo the hide flags also mark the rows it covers, and
 * applyRowVisibility() turns them into the active elements' visible bytes.
 */
#include "editor/app/controllers/RowVisibility.h"

#include <algorithm>

namespace ORV {

RowVisibility RowVisibility::forElements(const ElementList& active)
{
    RowVisibility visibility;
    visibility.rows.reserve(active.size());
    for (const FlareElement& element : active) {
        visibility.rows.push_back(RowToggles{element.record.visible == 0, false});
    }
    return visibility;
}

void RowVisibility::soloToggled(std::size_t row, bool flipFirst, const ElementList& reference, ElementList& active)
{
    if (row >= rows.size()) {
        return;
    }
    RowToggles& toggles = rows[row];
    // A soloed row must show even if it was hidden. The reference is left alone, so releasing the
    // solo hides it again.
    toggles.hide = false;
    if (flipFirst) {
        toggles.solo = !toggles.solo;
    }
    if (toggles.solo) {
        releaseOtherSolos(row);
        hideOtherRows(row);
        soloActive = true;
    } else {
        soloActive = false;
        releaseSoloHiddenRows(reference);
    }
    applyRowVisibility(active);
}

void RowVisibility::hideToggled(std::size_t row, bool flipFirst, ElementList& reference, ElementList& active)
{
    if (row >= rows.size()) {
        return;
    }
    RowToggles& toggles = rows[row];
    const bool wasSoloed = toggles.solo;
    toggles.solo = false;
    if (flipFirst) {
        toggles.hide = !toggles.hide;
    }
    const auto visible = static_cast<std::uint8_t>(toggles.hide ? 0 : 1);
    if (row < active.size()) {
        active[row].record.visible = visible;
    }
    // Must precede releaseSoloHiddenRows(), which reads the flags back from this list and would
    // otherwise undo the change.
    if (row < reference.size()) {
        reference[row].record.visible = visible;
    }
    // With row 0 of three soloed, the hide flags are off, on, on. Showing row 1 ends the solo, and
    // row 2 returns to its own visibility.
    if (soloActive && (wasSoloed || !toggles.hide)) {
        releaseOtherSolos(row);
        releaseSoloHiddenRows(reference);
    }
    applyRowVisibility(active);
}

bool RowVisibility::reloaded(const ElementList& reference, ElementList& active)
{
    if (!soloActive) {
        return false;
    }
    // Flags of on, off, on make the middle row the soloed one; none or several shown rows end the
    // solo.
    const auto shown = std::count_if(rows.begin(), rows.end(), [](const RowToggles& r) { return !r.hide; });
    if (shown == 1) {
        std::find_if(rows.begin(), rows.end(), [](const RowToggles& r) { return !r.hide; })->solo = true;
        return true;
    }
    soloActive = false;
    releaseSoloHiddenRows(reference);
    applyRowVisibility(active);
    return false;
}

void RowVisibility::applyRowVisibility(ElementList& active) const
{
    const std::size_t count = std::min(rows.size(), active.size());
    for (std::size_t i = 0; i < count; ++i) {
        active[i].record.visible = static_cast<std::uint8_t>(rows[i].hide ? 0 : 1);
    }
}

void RowVisibility::releaseSoloHiddenRows(const ElementList& reference)
{
    const std::size_t count = std::min(rows.size(), reference.size());
    for (std::size_t i = 0; i < count; ++i) {
        rows[i].hide = reference[i].record.visible == 0;
    }
}

void RowVisibility::releaseOtherSolos(std::size_t row)
{
    soloActive = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i != row) {
            rows[i].solo = false;
        }
    }
}

void RowVisibility::hideOtherRows(std::size_t row)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i != row) {
            rows[i].hide = true;
        }
    }
}

} // namespace ORV
