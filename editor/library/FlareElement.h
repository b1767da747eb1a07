#pragma once

#include "flare/QFElementRecord.h"
#include "flare/QFFlareRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ORV {

/// One element as the editor handles it: the name it shows, the type code
/// and the element's own record. The record (with its embedded image) is
/// owned; copies are deep.
class FlareElement {
public:
    /// An element of `type` whose record has no image and no texture,
    /// texture scale 1 and noise amount 0.1; the rest of the record is
    /// meant to be assigned right after.
    explicit FlareElement(std::int32_t type);
    /// Takes a copy of `record`; the type is the record's own code.
    explicit FlareElement(const QFElementRecord& record);
    FlareElement(const FlareElement& other) = default;
    FlareElement& operator=(const FlareElement& other) = default;
    FlareElement(FlareElement&& other) noexcept;
    FlareElement& operator=(FlareElement&& other) noexcept;
    virtual ~FlareElement() = default;

    /// Sets the shown name and the record's stored name: at most its first
    /// 63 bytes, ending at an embedded NUL.
    void setName(std::string_view newName);

    /// The shown name. An empty one is first filled in, once: an Image
    /// Sprite shows its record's name, every other type its type's display
    /// name ("Glow Ball", "Experimental [30]").
    const std::string& displayName();

    std::string name;       ///< shown by the editor; never written to a file
    std::int32_t type;      ///< the element type code
    QFElementRecord record; ///< the settings the engine draws and files store
};

/// A flare as the editor's panels hold it: its elements in flare order.
using ElementList = std::vector<FlareElement>;

/// Appends the flare's elements to `list` (cleared first unless `append`),
/// never taking the list beyond kMaxElements entries. Elements of every
/// type code are taken as they are, unknown codes included, so that a
/// write-back loses nothing. A count outside 0..100 is logged on "Flare"
/// and takes nothing.
void storeTo(const QFFlareRecord& flare, ElementList& list, bool append);

/// Writes `list` into `flare`: the count becomes the number of entries
/// (at most kMaxElements; entries beyond are not written) and slot i gets
/// entry i's record. Slots after them and the centre fields keep their
/// values. Always true.
bool storeFrom(QFFlareRecord& flare, const ElementList& list);

} // namespace ORV
