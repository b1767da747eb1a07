// Include circle with ElementPropertiesController: the editor builds its rows here, wired back to it.
#pragma once

#include "core/SharedRef.h"
#include "editor/app/properties/ElementParamTable.h"
#include "flare/QFElementRecord.h"
#include "toolkit/params/ParamRange.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace VY {
class Param;
class ParamCell;
class ParamGroup;
} // namespace VY

namespace ORV {

class ElementPropertiesController;
class FlareElement;

/// The editor's knowledge of the element types: for every type code, which
/// of the 25 parameter bits get a row in the property editor, with which
/// label, range, default and cell; and the parameters of those rows, bound
/// to the fields of an element record. The tables are filled once, by the
/// constructor, and only read afterwards. The cells are made once and
/// shared by every row that shows their kind of parameter.
class ElementParamFactory {
public:
    /// `owner` (not owned; may be null) imports the Image Sprite's picture
    /// when its "Choose..." button is pressed.
    explicit ElementParamFactory(ElementPropertiesController* owner = nullptr);
    ElementParamFactory(const ElementParamFactory&) = delete;
    ElementParamFactory& operator=(const ElementParamFactory&) = delete;
    ~ElementParamFactory();

    /// The bits that get a row for an element of `type`, in row order. A
    /// type the table does not know gets every bit, and a critical line on
    /// "Flare" says so each time it is asked.
    std::vector<std::int32_t> rowBits(std::int32_t type);

    /// The row label of `bit` for `type`: the type's own, else the bit's.
    /// Empty for a value that is not one of the bits.
    std::string label(std::int32_t type, std::int32_t bit) const;
    /// The cell kind of `bit` for `type`: the type's own, else the bit's;
    /// none for a value that is not one of the bits.
    std::optional<ElementCellKind> cellKind(std::int32_t type, std::int32_t bit) const;

    /// The parameter of `bit` for an element of `type` whose record is
    /// `record` (not owned: it must outlive the parameter or the parameter
    /// must be detached first), named by its label and keyed by the bit's
    /// key. A numeric parameter is bound to its field (which notifies once
    /// when the field holds anything but 0), gets the bit's range and
    /// steps, and as its default the same field of `reference` when one is
    /// given, else the bit's default; then the type's range override wins.
    /// A colour parameter is bound without a notification and takes the
    /// reference's colour as its default (none without a reference).
    /// `out` is left empty for a value that is not one of the bits.
    void createParam(std::int32_t type, QFElementRecord& record, const QFElementRecord* reference,
                     std::int32_t bit, SharedRef<VY::Param>& out) const;

    /// Applies the type's range override of `bit` to `param`, if it has one.
    void applyTypeRange(std::int32_t type, std::int32_t bit, VY::Param* param) const;

    /// The cell of `bit` for `type`: the type's own, else the bit's; false
    /// (and `out` untouched) when there is none.
    bool findCell(std::int32_t type, std::int32_t bit, SharedRef<VY::ParamCell>& out) const;

    /// Appends the rows of `element` to `group` (which the caller emptied):
    /// one element row per bit of its type, in row order, its parameter
    /// bound to the element's record and defaulting to `reference`'s values
    /// (null: the built-in defaults). The elements must outlive the rows.
    void buildRows(FlareElement& element, const FlareElement* reference, VY::ParamGroup& group);

private:
    /// The type code under which the bits' own labels and cells are kept.
    static constexpr std::int32_t kDefaultType = -1;

    void buildTables();
    void buildCells();

    std::map<std::int32_t, std::map<std::int32_t, std::string>> labels_;
    std::map<std::int32_t, std::map<std::int32_t, ParamRange>> ranges_;
    std::map<std::int32_t, std::map<std::int32_t, ElementCellKind>> cells_;
    std::map<std::int32_t, ElementCellKind> defaultCells_;
    std::map<std::int32_t, std::int32_t> masks_;
    std::map<ElementCellKind, SharedRef<VY::ParamCell>> cellObjects_;
    ElementPropertiesController* owner_;
};

} // namespace ORV
