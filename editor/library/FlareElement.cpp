/*
 * Converts between the fixed element slots of a flare record and the editor's list of elements,
 * with storeTo reading a flare into a list and storeFrom writing a list back. Each element owns
 * its record and the image in it, so moves go through moveRecord, which leaves one owner for the
 * pixel block. Both directions stop at kMaxElements entries.
 */
#include "editor/library/FlareElement.h"

#include "editor/library/EditorLog.h"
#include "flare/QFElementType.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <utility>

namespace ORV {

namespace {

/// Moves the record's bytes and its pixel block from `from` to `to`;
/// `from` keeps its other fields but no longer an image.
void moveRecord(QFElementRecord& to, QFElementRecord& from) noexcept
{
    // On a self-move, releaseImage would free the very block that is about to be taken over.
    if (&to == &from) {
        return;
    }
    to.releaseImage();
    std::memcpy(static_cast<void*>(&to), static_cast<const void*>(&from), sizeof(to));
    // After the byte copy both records refer to the same pixel block; resetting the source's image
    // keeps it from being released twice.
    from.image = QFElementImage{};
}

} // namespace

FlareElement::FlareElement(std::int32_t type) : type(type) {}

FlareElement::FlareElement(const QFElementRecord& record) : type(record.type), record(record) {}

FlareElement::FlareElement(FlareElement&& other) noexcept : name(std::move(other.name)), type(other.type)
{
    moveRecord(record, other.record);
}

FlareElement& FlareElement::operator=(FlareElement&& other) noexcept
{
    if (this != &other) {
        name = std::move(other.name);
        type = other.type;
        moveRecord(record, other.record);
    }
    return *this;
}

void FlareElement::setName(std::string_view newName)
{
    name = std::string(newName);
    std::string_view stored = newName.substr(0, kElementNameMaxLength);
    stored = stored.substr(0, stored.find('\0'));
    setElementName(record, stored);
}

const std::string& FlareElement::displayName()
{
    if (name.empty()) {
        if (type == kQFImageSprite) {
            name = elementName(record);
        } else {
            elementTypeName(type, name);
        }
    }
    return name;
}

void storeTo(const QFFlareRecord& flare, ElementList& list, bool append)
{
    // Clearing comes before the count check, so a bad count leaves an empty list unless appending.
    if (!append) {
        list.clear();
    }
    if (flare.count < 0 || flare.count > kMaxElements) {
        editorLog("Flare").error() << "storeTo: invalid num elements count: " << flare.count << std::endl;
        return;
    }
    const auto size = static_cast<std::int32_t>(std::min<std::size_t>(list.size(), kMaxElements));
    // With 98 entries and a flare of 5, this gives min(103, 100) - 98 = 2; a full list gives 0.
    const std::int32_t taken = std::min(flare.count + size, kMaxElements) - size;
    list.reserve(static_cast<std::size_t>(size + taken));
    for (std::int32_t i = 0; i < taken; ++i) {
        list.emplace_back(flare.elements[i]);
    }
}

bool storeFrom(QFFlareRecord& flare, const ElementList& list)
{
    const auto count = static_cast<std::int32_t>(std::min<std::size_t>(list.size(), kMaxElements));
    flare.count = count;
    for (std::int32_t i = 0; i < count; ++i) {
        flare.elements[i] = list[static_cast<std::size_t>(i)].record;
    }
    return true;
}

} // namespace ORV
