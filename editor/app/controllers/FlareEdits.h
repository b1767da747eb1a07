#pragma once

#include "core/SharedRef.h"
#include "editor/library/FlareElement.h"
#include "flare/QFFlareRecord.h"

#include <cstdint>

namespace ORV {

// The structural edits of the current flare, on one element list each: the
// application controller applies every edit to the active and to the
// reference list alike.

/// Whether a list can take one more element (a flare holds at most 100).
bool hasRoomForElement(const ElementList& list) noexcept;

/// Inserts a copy of `element` before position `index`, or appends it when
/// `index` is negative or not below the list's length. False, changing
/// nothing, when the list is full.
bool insertElement(ElementList& list, const FlareElement& element, std::int32_t index);

/// Erases the entry at `index`; false when there is none.
bool eraseElement(ElementList& list, std::int32_t index);

/// Moves the entry at `from` so that it lands before what was at `to`
/// (positions counted in the list before the move: 0 .. length). False,
/// changing nothing, for positions outside those ranges.
bool moveElement(ElementList& list, std::int32_t from, std::int32_t to);

/// Gives an element added from a library the settings it needs: a Glow
/// Ball whose second extra value is 0 or less gets 1 for its first two.
void prepareAddedElement(FlareElement& element) noexcept;

/// The flare to hand back (OK, Save): the active flare with every element's
/// own visibility from the reference flare, so that a solo, which hides the
/// other rows in the active flare only, is not saved. Null when either flare
/// is missing or a copy cannot be made in full.
SharedRef<QFFlareRecord> flareWithOwnVisibility(const SharedRef<QFFlareRecord>& active,
                                                const SharedRef<QFFlareRecord>& reference);

} // namespace ORV
