/*
 * Turns a flare element's raw record into rows of editing controls. Construction makes one cell
 * per cell kind and fills lookup tables in which entries for an element type stand beside defaults
 * for each parameter bit. buildRows then walks the bits in the type's mask, makes a parameter
 * bound to the matching record field, finds the cell for it and joins the two in a row. The
 * parameters point into the record, so it must stay in place for as long as they are in use.
 */
#include "editor/app/properties/ElementParamFactory.h"

#include "core/Logger.h"
#include "editor/app/properties/ElementPropertiesController.h"
#include "editor/app/properties/ORVColorParam.h"
#include "editor/library/FlareElement.h"
#include "toolkit/controls/cells/ButtonParamCell.h"
#include "toolkit/controls/cells/CheckBoxParamCell.h"
#include "toolkit/controls/cells/DropDownParamCell.h"
#include "toolkit/controls/cells/NumericParamCell.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/controls/color/ColorParamCell.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/groups/ElementParamRow.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/params/Param.h"

#include <ostream>
#include <type_traits>
#include <variant>

namespace ORV {

namespace {

// Carries the record's constness over to its fields, so a const reference record can be read for
// defaults but not written through.
template <typename Record, typename T>
using FieldOf = std::conditional_t<std::is_const_v<Record>, const T, T>;

/// Where `field` lives in `record`, typed by what it holds.
template <typename Record>
std::variant<FieldOf<Record, float>*, FieldOf<Record, std::int16_t>*, FieldOf<Record, std::int32_t>*,
             FieldOf<Record, std::uint8_t>*, FieldOf<Record, QFElementColor>*>
fieldOf(Record& record, ElementField field)
{
    // The member's type picks the variant alternative, and that in turn decides which parameter
    // class createParam makes.
    switch (field) {
    case ElementField::Colour1: return &record.color1;
    case ElementField::Colour2: return &record.color2;
    case ElementField::Position: return &record.position;
    case ElementField::Brightness: return &record.brightness;
    case ElementField::Scale: return &record.scale;
    case ElementField::Ext0: return &record.ext[0];
    case ElementField::Ext1: return &record.ext[1];
    case ElementField::Ext2: return &record.ext[2];
    case ElementField::Ext3: return &record.ext[3];
    case ElementField::Ext4: return &record.ext[4];
    case ElementField::Softness: return &record.softness;
    case ElementField::Angle: return &record.angle;
    case ElementField::Aux1: return &record.aux1;
    case ElementField::Blend: return &record.blend;
    case ElementField::Check1: return &record.check1;
    case ElementField::Count: return &record.count;
    case ElementField::Sides: return &record.sides;
    case ElementField::Seed1: return &record.seed1;
    case ElementField::Seed2: return &record.seed2;
    case ElementField::Seed3: return &record.seed3;
    case ElementField::Check2: return &record.check2;
    // The texture id is a 32-bit field: it is bound as a 32-bit integer
    // (a 64-bit one would also write the texture scale after it).
    case ElementField::TextureId: return &record.textureId;
    case ElementField::NoisePosition: return &record.noisePosition;
    case ElementField::NoiseAmount: return &record.noiseAmount;
    case ElementField::TextureScale: return &record.textureScale;
    }
    // Reached only for a value with no case above; the caller still gets a valid pointer into the
    // record.
    return &record.position;
}

/// The parameter value a field holds, as the parameter class reads it.
template <typename Stored>
auto valueOf(const Stored* field)
{
    if constexpr (std::is_same_v<Stored, std::uint8_t>) {
        // Flag bytes hold 0 or 1 by definition but outside data may hold
        // anything; they are compared with 0, never read as bool.
        return *field != 0;
    } else {
        return *field;
    }
}

// A byte field gets a bool parameter and any other numeric field a parameter of its own type. The
// storage bound to the bool parameter remains the record's byte.
template <typename Stored>
using ParamFor = VY::NumericParamImpl<std::conditional_t<std::is_same_v<Stored, std::uint8_t>, bool, Stored>>;

/// A numeric parameter bound to `field`, with the bit's range and steps and
/// its default from `referenceField` or the bit.
template <typename Stored>
SharedRef<VY::Param> makeNumeric(const ElementParamBit& entry, const std::string& label, Stored* field,
                                 const Stored* referenceField)
{
    using Param = ParamFor<Stored>;
    using T = decltype(std::declval<Param>().value());
    auto* const param = new Param(label, std::string(entry.key));
    // The reference takes ownership before the set-up below, so an exception there frees the
    // parameter.
    SharedRef<VY::Param> result(param);
    param->bindStorage(field);
    // Floats take only their bounds from the entry; its step and largeStep are used for the
    // integer types alone. A bool gets neither limits nor steps.
    if constexpr (std::is_same_v<T, float>) {
        const auto minimum = static_cast<float>(entry.minimum);
        const auto maximum = static_cast<float>(entry.maximum);
        param->updateSteps(&minimum, &maximum, nullptr, kBuiltinFloatDecimals);
    } else if constexpr (!std::is_same_v<T, bool>) {
        param->setLimits(static_cast<T>(entry.minimum), static_cast<T>(entry.maximum));
        param->setSteps(static_cast<T>(entry.step), static_cast<T>(entry.largeStep));
    }
    // A reference record wins over the entry's default. If the reference holds 0.4 and the entry
    // says 1, the default is 0.4; a reference flag byte of 7 gives true through valueOf.
    if (referenceField != nullptr) {
        param->setDefaultValue(valueOf(referenceField));
    } else if constexpr (std::is_same_v<T, bool>) {
        param->setDefaultValue(entry.defaultValue != 0.0);
    } else {
        param->setDefaultValue(static_cast<T>(entry.defaultValue));
    }
    return result;
}

/// A drop-down cell offering `options` (made by the control factory when
/// `fromFactory`).
SharedRef<VY::ParamCell> dropDown(std::initializer_list<const char*> options, bool fromFactory = false)
{
    VY::DropDownParamCell* const cell =
        fromFactory ? VY::ControlFactory::createDropDownParamCell() : new VY::DropDownParamCell;
    // The empty reference is stored in cellObjects_ like any other. findCell later reports it as
    // not found, and buildRows leaves out that row.
    if (cell == nullptr) {
        return {};
    }
    SharedRef<VY::ParamCell> result(cell);
    for (const char* option : options) {
        cell->options.emplace_back(option);
    }
    return result;
}

} // namespace

ElementParamFactory::ElementParamFactory(ElementPropertiesController* owner) : owner_(owner)
{
    buildCells();
    buildTables();
}

// Makes the cells once, up front. findCell hands the same object to each row of a kind, so
// changing a cell affects all rows that use it. Kinds built from the same class, such as Numeric
// and AngleNumeric, still have separate objects and can be set up differently.
void ElementParamFactory::buildCells()
{
    using Cell = ElementCellKind;
    cellObjects_[Cell::Numeric] = SharedRef<VY::ParamCell>(new VY::NumericParamCell);
    cellObjects_[Cell::AngleNumeric] = SharedRef<VY::ParamCell>(new VY::NumericParamCell);
    cellObjects_[Cell::CheckBox] = SharedRef<VY::ParamCell>(new VY::CheckBoxParamCell);
    cellObjects_[Cell::Colour] = SharedRef<VY::ParamCell>(new VY::ColorParamCell);
    cellObjects_[Cell::NoiseList] = dropDown({"None", "Diffraction", "Spots", "Noise"});
    cellObjects_[Cell::BlendList] = dropDown({"Screen", "Overlay", "Opaque", "Multiply"});
    cellObjects_[Cell::XYList] = dropDown({"X & Y", "Horizontal (X)", "Vertical (Y)"});
    cellObjects_[Cell::LensTextureList] =
        dropDown({"Bokeh", "Dirt", "Grime", "Dried", "Dust", "Frozen", "Scratches", "Salt", "Smudges", "Soap",
                  "Viewfinder", "Water Drops"},
                 true);
    auto* const choose = new VY::ButtonParamCell(std::string("Choose..."));
    cellObjects_[Cell::SpriteImageButton] = SharedRef<VY::ParamCell>(choose);
    // Without an owner the button and its row still exist, but no action is attached to the
    // button.
    if (owner_ != nullptr) {
        choose->setAction(VY::makeAction<VY::ParamEventInfo>(owner_, &ElementPropertiesController::chooseSpriteImage));
    }
    cellObjects_[Cell::SpriteCheckBox] = SharedRef<VY::ParamCell>(new VY::CheckBoxParamCell);
    cellObjects_[Cell::HorizontalSpreadTracking] = SharedRef<VY::ParamCell>(new VY::NumericParamCell);
    cellObjects_[Cell::RectangularSpreadTracking] = SharedRef<VY::ParamCell>(new VY::NumericParamCell);
}

ElementParamFactory::~ElementParamFactory() = default;

// Fills the tables in two passes: first the defaults for each bit, then what each element type
// overrides. Overrides are stored only where a type gives one, so a lookup that misses under the
// type can go on to the default.
void ElementParamFactory::buildTables()
{
    masks_[kDefaultType] = kAllParamBits;
    for (const ElementParamBit& entry : kElementParamBits) {
        labels_[kDefaultType][entry.bit] = std::string(entry.label);
        defaultCells_[entry.bit] = entry.cell;
    }
    for (const ElementTypeParams& type : elementTypeParams()) {
        masks_[type.type] = type.mask;
        for (const ElementParamOverride& override : type.overrides) {
            // An empty label means that the type keeps the default wording. If it were stored,
            // label would find the empty text and stop before it reached the default table.
            if (!override.label.empty()) {
                labels_[type.type][override.bit] = std::string(override.label);
            }
            // Ranges have no default table, because makeNumeric already applies the limits from
            // the bit's own entry.
            if (override.range) {
                ranges_[type.type][override.bit] = *override.range;
            }
            if (override.cell) {
                cells_[type.type][override.bit] = *override.cell;
            }
        }
    }
}

// Returns the bits in the order of kElementParamBits, which fixes the order of the rows whatever
// the element type.
std::vector<std::int32_t> ElementParamFactory::rowBits(std::int32_t type)
{
    const auto found = masks_.find(type);
    // An unlisted type and a listed type with mask 0 are treated alike: both are logged and get
    // the full set of rows, so the element stays editable.
    std::int32_t mask = found != masks_.end() ? found->second : 0;
    if (mask == 0) {
        VY::Logger::instance().getChannel("Flare").critical()
            << "FlareElementId " << type << " does not have a param mask - defaulting to full on " << std::endl;
        mask = kAllParamBits;
    }
    std::vector<std::int32_t> bits;
    for (const ElementParamBit& entry : kElementParamBits) {
        // With mask 5, entries with bits 1 and 4 are kept and an entry with bit 2 is passed over.
        if ((mask & entry.bit) != 0) {
            bits.push_back(entry.bit);
        }
    }
    return bits;
}

std::string ElementParamFactory::label(std::int32_t type, std::int32_t bit) const
{
    // The type's own table comes first, then the defaults. A type that has labels but none for
    // this bit also falls through to the defaults, and a bit in neither table gives an empty
    // label.
    for (const std::int32_t table : {type, kDefaultType}) {
        const auto labels = labels_.find(table);
        if (labels == labels_.end()) {
            continue;
        }
        const auto found = labels->second.find(bit);
        if (found != labels->second.end()) {
            return found->second;
        }
    }
    return {};
}

// Looks under the type first and then in the defaults, as label does. No value means that neither
// names a cell for the bit, and findCell then fails.
std::optional<ElementCellKind> ElementParamFactory::cellKind(std::int32_t type, std::int32_t bit) const
{
    const auto cells = cells_.find(type);
    if (cells != cells_.end()) {
        const auto found = cells->second.find(bit);
        if (found != cells->second.end()) {
            return found->second;
        }
    }
    const auto found = defaultCells_.find(bit);
    if (found != defaultCells_.end()) {
        return found->second;
    }
    return std::nullopt;
}

// An unknown bit leaves `out` untouched, so the caller should pass an empty reference and test it
// afterwards, as buildRows does.
void ElementParamFactory::createParam(std::int32_t type, QFElementRecord& record, const QFElementRecord* reference,
                                      std::int32_t bit, SharedRef<VY::Param>& out) const
{
    const ElementParamBit* const entry = findElementParamBit(bit);
    if (entry == nullptr) {
        return;
    }
    const std::string name = label(type, bit);
    // The visitor is compiled once for each field type, so `Stored` is known at compile time and
    // picks the colour or the numeric branch.
    out = std::visit(
        [&](auto* field) -> SharedRef<VY::Param> {
            using Stored = std::remove_pointer_t<decltype(field)>;
            const Stored* referenceField = nullptr;
            if (reference != nullptr) {
                // Both records are asked for the same field, so the const variant holds the
                // matching pointer type. A mismatch would make std::get throw.
                referenceField = std::get<const Stored*>(fieldOf(*reference, entry->field));
            }
            if constexpr (std::is_same_v<Stored, QFElementColor>) {
                auto* const colour = new ORVColorParam(name, std::string(entry->key), field);
                SharedRef<VY::Param> result(colour);
                colour->setDefaultFrom(referenceField);
                return result;
            } else {
                return makeNumeric(*entry, name, field, referenceField);
            }
        },
        fieldOf(record, entry->field));
    // This comes last so that the type's range replaces the limits makeNumeric took from the bit's
    // entry.
    applyTypeRange(type, bit, out.get());
}

// Writes `out` only on success. The cell is the shared object from buildCells, not a new one for
// each call.
bool ElementParamFactory::findCell(std::int32_t type, std::int32_t bit, SharedRef<VY::ParamCell>& out) const
{
    const std::optional<ElementCellKind> kind = cellKind(type, bit);
    if (!kind) {
        return false;
    }
    const auto found = cellObjects_.find(*kind);
    // An entry may be present and still hold no cell, when dropDown got none from the control
    // factory.
    if (found == cellObjects_.end() || !found->second) {
        return false;
    }
    out = found->second;
    return true;
}

// Adds rows to `group` without removing those already there. The reference element supplies only
// defaults; without one they come from the bit table. A bit that lacks a parameter or a cell is
// logged and skipped, and the remaining rows are still built.
void ElementParamFactory::buildRows(FlareElement& element, const FlareElement* reference, VY::ParamGroup& group)
{
    const QFElementRecord* const referenceRecord = reference != nullptr ? &reference->record : nullptr;
    for (const std::int32_t bit : rowBits(element.type)) {
        SharedRef<VY::Param> param;
        createParam(element.type, element.record, referenceRecord, bit, param);
        if (!param) {
            VY::Logger::instance().getChannel("Flare").critical()
                << "Param cell for type " << bit << " not configured" << std::endl;
            continue;
        }
        SharedRef<VY::ParamCell> cell;
        if (!findCell(element.type, bit, cell)) {
            VY::Logger::instance().getChannel("Flare").error() << "could not find cell for type: " << bit << std::endl;
            continue;
        }
        auto* const row = new ORV::ElementParamRow(cell);
        // The counted reference owns the row before it is filled in and added, so the row is freed
        // if a later step throws.
        const SharedRef<VY::ParamRow> rowRef(row);
        row->param = param;
        group.addRow(rowRef);
    }
}

// A missing parameter, a type without ranges and a bit without an override all leave things as
// they are. Unlike label and cellKind it has no default to fall back on, since the parameter
// already carries its general limits.
void ElementParamFactory::applyTypeRange(std::int32_t type, std::int32_t bit, VY::Param* param) const
{
    if (param == nullptr) {
        return;
    }
    const auto ranges = ranges_.find(type);
    if (ranges == ranges_.end()) {
        return;
    }
    const auto found = ranges->second.find(bit);
    if (found != ranges->second.end()) {
        param->setRange(found->second);
    }
}

} // namespace ORV
