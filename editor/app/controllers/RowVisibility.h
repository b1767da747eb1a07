#pragma once

#include "editor/library/FlareElement.h"

#include <cstddef>
#include <vector>

namespace ORV {

/// The two toggles of one element row: Hide (persistent, stored with the
/// flare) and Solo (hides every other row for a while).
struct RowToggles {
    bool hide = false;
    bool solo = false;

    friend bool operator==(const RowToggles&, const RowToggles&) = default;
};

/// What Hide and Solo mean for the flares. The reference list keeps every
/// element's own (persistent) visibility; a solo hides the other rows in
/// the active list only. The list controller copies its rows' toggle states
/// in, runs one of these, and shows the toggles as they come out.
class RowVisibility {
public:
    /// Rows for a freshly built list: each Hide toggle on where the active
    /// element is hidden.
    static RowVisibility forElements(const ElementList& active);

    /// The Solo toggle of `row` changed (`flipFirst`: the row menu asked,
    /// so the toggle is flipped here). Soloing un-hides the row, releases
    /// every other solo and hides every other row; releasing the solo gives
    /// every row its own visibility back.
    void soloToggled(std::size_t row, bool flipFirst, const ElementList& reference, ElementList& active);

    /// The Hide toggle of `row` changed (`flipFirst` as above): the row's
    /// element is hidden or shown in both lists. Hiding the soloed row, or
    /// showing a row while a solo is on, ends the solo: every row gets its
    /// own visibility back.
    void hideToggled(std::size_t row, bool flipFirst, ElementList& reference, ElementList& active);

    /// After a rebuild while a solo was active: exactly one row shown makes
    /// it the soloed row; otherwise the solo ends. True when a solo stays.
    bool reloaded(const ElementList& reference, ElementList& active);

    /// The active elements' visible bytes from the Hide toggles.
    void applyRowVisibility(ElementList& active) const;
    /// Every row's Hide toggle back to its element's own visibility.
    void releaseSoloHiddenRows(const ElementList& reference);

    std::vector<RowToggles> rows;
    bool soloActive = false;

private:
    void releaseOtherSolos(std::size_t row);
    void hideOtherRows(std::size_t row);
};

} // namespace ORV
