/*
 * Edits element lists in place by position, and builds a flare record that merges two others. The
 * list edits check room or positions before touching anything, so a refused call leaves the list
 * as it was. The merge writes only to its own copy, and nothing here keeps state between calls.
 */
#include "editor/app/controllers/FlareEdits.h"

#include "editor/app/controllers/UndoHistory.h"
#include "flare/QFElementType.h"

#include <algorithm>

namespace ORV {

bool hasRoomForElement(const ElementList& list) noexcept
{
    return list.size() < static_cast<std::size_t>(kMaxElements);
}

bool insertElement(ElementList& list, const FlareElement& element, std::int32_t index)
{
    if (!hasRoomForElement(list)) {
        return false;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        list.push_back(element);
    } else {
        list.insert(list.begin() + index, element);
    }
    return true;
}

bool eraseElement(ElementList& list, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        return false;
    }
    list.erase(list.begin() + index);
    return true;
}

bool moveElement(ElementList& list, std::int32_t from, std::int32_t to)
{
    const auto length = static_cast<std::int32_t>(list.size());
    if (from < 0 || from >= length || to < 0 || to > length) {
        return false;
    }
    // `to` counts positions before the move: past the entry itself, the
    // gap it leaves moves the target up by one.
    const std::int32_t target = from < to ? to - 1 : to;
    // Both `to == from` and `to == from + 1` end here: the entry already sits there, which counts
    // as success.
    if (target == from) {
        return true;
    }
    const auto first = list.begin();
    if (from < target) {
        // Moving 0 to 3 in A B C D gives target 2; rotating the first three yields B C A D, with A
        // before D.
        std::rotate(first + from, first + from + 1, first + target + 1);
    } else {
        std::rotate(first + target, first + from, first + from + 1);
    }
    return true;
}

void prepareAddedElement(FlareElement& element) noexcept
{
    // The negated comparison also catches NaN, which `<= 0.0f` would let through.
    if (element.type == kQFGlowBall && !(element.record.ext[1] > 0.0f)) {
        element.record.ext[0] = 1.0f;
        element.record.ext[1] = 1.0f;
    }
}

SharedRef<QFFlareRecord> flareWithOwnVisibility(const SharedRef<QFFlareRecord>& active,
                                                const SharedRef<QFFlareRecord>& reference)
{
    if (!active || !reference) {
        return {};
    }
    std::unique_ptr<QFFlareRecord> copy = copyFlareWhole(*active);
    if (!copy) {
        return {};
    }
    // Bounds the loop to elements both records have, even if a stored count is negative or too
    // large; later ones keep the active flare's visibility.
    const std::int32_t count = std::clamp(std::min(copy->count, reference->count), 0, kMaxElements);
    for (std::int32_t i = 0; i < count; ++i) {
        copy->elements[i].visible = reference->elements[i].visible;
    }
    return SharedRef<QFFlareRecord>(copy.release());
}

} // namespace ORV
