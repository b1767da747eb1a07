/*
 * Runs the property pane for one element: a header with its name and two buttons above a scrolling
 * list of parameter rows. The rows edit the element's record in place; parameter changes come back
 * as notifications, which can keep an Image Sprite's two scales equal and which update the
 * buttons. Edits, resets and picture imports take an undo snapshot before they write, and an edit
 * or import that comes to nothing drops it again. init() has to run before an element can be
 * shown, and clearElement() before the shown element is destroyed.
 */
#include "editor/app/properties/ElementPropertiesController.h"

#include "core/ExceptionInfo.h"
#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/FlareController.h"
#include "editor/app/controllers/PaneBuilding.h"
#include "editor/app/controllers/ScopedFlag.h"
#include "editor/app/properties/ElementParamFactory.h"
#include "editor/library/EditorDialogs.h"
#include "editor/library/EditorLog.h"
#include "editor/library/LibraryPaths.h"
#include "editor/library/PresetFiles.h"
#include "editor/library/SpriteImport.h"
#include "flare/QFElementType.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/cells/ButtonParamCell.h"
#include "toolkit/controls/cells/LabelParamCell.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/groups/ElementParamRow.h"
#include "toolkit/controls/groups/ParamEventInfo.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/controls/panes/HeaderPane.h"
#include "toolkit/controls/panes/ScrollPane.h"
#include "toolkit/graphics/ImageResource.h"
#include "toolkit/panes/SimplePane.h"
#include "toolkit/params/NotificationCenter.h"
#include "toolkit/params/Param.h"
#include "toolkit/params/ParamChangedNotification.h"
#include "toolkit/text/TextRenderer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ORV {

namespace {

constexpr std::uint32_t kBackgroundColour = 0x262829;
constexpr std::uint32_t kViewColour = 0x780000;
constexpr std::uint32_t kNameColour = 0xFFFEBB24u;
// These must equal the keys of the scale, ext0 and ext1 bits in the parameter table. For an Image
// Sprite those bits are Scale X, Scale Y and Maintain Aspect Ratio.
constexpr const char* kScaleXKey = "flare.0.scale";
constexpr const char* kScaleYKey = "flare.0.ext0";
constexpr const char* kAspectKey = "flare.0.ext1";
constexpr const char* kSpriteExtensions = "png;jpg;tif;tiff;gif;jpeg;exr";

// Matches the part anywhere in the parameter's id, not just the whole id. A null parameter matches
// nothing.
bool keyContains(const VY::Param* param, const char* part)
{
    return param != nullptr && std::strstr(param->id(), part) != nullptr;
}

} // namespace

ElementPropertiesController::ElementPropertiesController(AppController* owner) : owner_(owner) {}

ElementPropertiesController::~ElementPropertiesController()
{
    if (listening_) {
        NotificationCenter::instance().removeListener(this);
    }
    // The delegate is cleared before the rows go, so that removing them cannot call back into a
    // controller that is being destroyed.
    if (VY::ParamGroup* const group = group_.get()) {
        group->delegate = nullptr;
        group->removeAllRows();
    }
    // The shared cells call this controller: the rows made later must not
    // reach it through them.
    if (ElementParamRow::resetCell.get() == resetCell_.get()) {
        ElementParamRow::resetCell = SharedRef<VY::ParamCell>();
    }
    // The row cells are static and shared, and another controller's init() may have replaced them
    // since. Each is cleared only while it is still the one made here.
    if (ElementParamRow::labelCell.get() == labelCell_.get()) {
        ElementParamRow::labelCell = SharedRef<VY::ParamCell>();
    }
    // A root that was placed in a parent is left to that parent; only one that was never attached,
    // or was taken out again, is deleted here.
    if (VY::SimplePane* const root = root_.get(); root != nullptr && root->parent() == nullptr) {
        delete root;
    }
}

ControlPane* ElementPropertiesController::rootPane()
{
    return root_.get();
}

void ElementPropertiesController::init()
{
    VY::ControlFactory& factory = VY::ControlFactory::instance();
    auto root = std::make_unique<VY::SimplePane>(Rect{0, 0, 100, 300}, kBackgroundColour);

    std::unique_ptr<VY::HeaderPane> header(required(factory.createHeaderPane("Controls", false)));
    header->leftAnchor() = anchorOffset(0);
    header->rightAnchor() = anchorOffset(0);
    Rect headerFrame = header->frame();
    // The header grows before its height is read for the scroll pane's top anchor further down;
    // growing it later would make the two overlap by two pixels.
    headerFrame.bottom += 2;
    header->setFrame(headerFrame);
    header->setRenderAction(VY::makeAction<VY::ControlRenderInfo>(this, &ElementPropertiesController::drawHeader));

    textRenderer_ = std::make_unique<VY::TextRenderer>(12.0f);
    textRenderer_->useDefaultFont();

    std::unique_ptr<VY::Button> save(required(factory.createRoundedPushButton("Save", -1)));
    save->addEventAction(VY::kEventClicked,
                         VY::makeAction<VY::ControlEventInfo>(this, &ElementPropertiesController::saveAsElement));
    save->sizeToFit(10, 30);
    save->rightAnchor() = anchorOffset(-25);
    save->setEnabled(false);
    save->setTooltip("Save a new element with the current settings");

    std::unique_ptr<VY::Button> reset(required(factory.createRoundedPushButton("Reset All", -1)));
    reset->addEventAction(VY::kEventClicked,
                          VY::makeAction<VY::ControlEventInfo>(this, &ElementPropertiesController::resetAll));
    // Save must have its final size by now, because this offset is built from its width. With a
    // width of 40, Save spans 65 to 25 pixels from the right edge and Reset All ends at 66, one
    // pixel further left.
    reset->rightAnchor() = anchorOffset(-(26 + save->frame().width()));
    reset->sizeToFit(10, 70);
    reset->setEnabled(false);
    reset->setTooltip("Resets all values for the current element");
    save->moveTo(8, 28);
    reset->moveTo(8, 28);
    // Plain pointers are kept for later enabling and drawing; ownership passes to the header with
    // the release() calls.
    saveButton_ = save.get();
    resetAllButton_ = reset.get();
    header->addChild(save.release(), true);
    header->addChild(reset.release(), true);

    ElementParamRow::labelLeft = 0;
    ElementParamRow::cellLeft = 125;
    ElementParamRow::cellRight = 200;
    ElementParamRow::resetRight = 227;

    auto group = std::make_unique<VY::ParamGroup>(Rect{0, 0, 240, 300});
    group->margin = 12;
    group->delegate = this;

    const auto [resetCell, labelCell] = makeSharedCells();
    resetCell_ = resetCell;
    // The controller keeps its own references besides the static ones, so that the destructor can
    // tell whether the static cells are still its own.
    labelCell_ = labelCell;
    ElementParamRow::labelCell = labelCell_;
    ElementParamRow::resetCell = resetCell_;

    const std::int32_t headerHeight = header->frame().height();
    auto scroll = std::make_unique<ScrollPane>(root.get(), Rect{0, 0, 240, 300}, 10, 0, kViewColour);
    scroll->topAnchor() = anchorOffset(headerHeight);
    scroll->leftAnchor() = anchorOffset(0);
    scroll->bottomAnchor() = anchorOffset(0);
    scroll->rightAnchor() = anchorOffset(-20);
    group_ = PaneRef<VY::ParamGroup>(group.get());
    scroll->viewPane()->addChild(group.release(), true);

    header_ = header.get();
    scrollPane_ = scroll.get();
    root->addChild(header.release(), true);
    root->addChild(scroll.release(), true);
    root_ = PaneRef<VY::SimplePane>(root.release());

    // Listening starts last, when the whole pane exists. The flag lets the destructor skip the
    // removal if init() was never run.
    NotificationCenter::instance().addListener(this);
    listening_ = true;
}

// Returns the reset cell first and the label cell second; both have the same type, so the compiler
// would not notice a swap. If the icon is not found or does not load, the reset button shows the
// letter R instead.
std::pair<SharedRef<VY::ParamCell>, SharedRef<VY::ParamCell>> ElementPropertiesController::makeSharedCells()
{
    std::unique_ptr<VY::ButtonParamCell> reset;
    std::string iconPath;
    if (getEditorImagePath("icon_reset.png", iconPath)) {
        if (std::unique_ptr<VY::ImageResource> icon = VY::ImageResource::load(iconPath.c_str())) {
            reset = std::make_unique<VY::ButtonParamCell>(std::move(icon));
        }
    }
    if (!reset) {
        reset = std::make_unique<VY::ButtonParamCell>(std::string("R"));
    }
    reset->tooltip = "Reset parameter";
    reset->setAction(VY::makeAction<VY::ParamEventInfo>(this, &ElementPropertiesController::resetParam));
    SharedRef<VY::ParamCell> resetRef(reset.release());
    SharedRef<VY::ParamCell> labelRef(new VY::LabelParamCell);
    return {resetRef, labelRef};
}

// ---- Showing an element ---------------------------------------------------------------------

void ElementPropertiesController::setElement(FlareElement* element, FlareElement* reference)
{
    // Asking again for the shown element does nothing, even with a different reference. To rebuild
    // its rows, call clearElement() first.
    if (element == element_) {
        return;
    }
    element_ = element;
    VY::ParamGroup* const group = group_.get();
    if (group == nullptr) {
        return;
    }
    editCopy_.reset();
    // The old rows are bound to the previous element's record, and buildRows() appends to the
    // group, so they have to go first.
    group->removeAllRows();
    if (element == nullptr) {
        setButtons(false, false);
        redrawRows();
        return;
    }
    if (!factory_) {
        factory_ = std::make_unique<ElementParamFactory>(this);
    }
    {
        // Binding a row announces its parameter; selecting an element must
        // not change it (an Image Sprite's two scales would be coupled).
        const ScopedFlag binding(bindingRows_);
        factory_->buildRows(*element, reference, *group);
    }
    // Notifications were ignored while the rows were bound, so the buttons are brought up to date
    // once here.
    refreshResetButtons();
    redrawRows();
}

void ElementPropertiesController::clearElement()
{
    setElement(nullptr, nullptr);
}

void ElementPropertiesController::redrawRows()
{
    // The header is redrawn along with the rows because it shows the element's name.
    if (header_ != nullptr) {
        header_->requestRedraw();
    }
    if (VY::ParamGroup* const group = group_.get()) {
        group->layoutRows();
        group->requestRedraw();
    }
    if (scrollPane_ != nullptr) {
        scrollPane_->layoutChildren();
        scrollPane_->setNeedsRedraw(true);
    }
}

void ElementPropertiesController::setButtons(bool save, bool resetAll)
{
    for (const auto& [button, on] : {std::pair{saveButton_, save}, std::pair{resetAllButton_, resetAll}}) {
        // Parameter changes lead here often, so a button is touched only when its state really
        // changes.
        if (button != nullptr && button->isEnabled() != on) {
            button->setEnabled(on);
            button->requestRedraw();
        }
    }
}

// ---- Parameter changes ----------------------------------------------------------------------

void ElementPropertiesController::onNotification(VY::Notification& notification)
{
    notification.accept(*this);
}

bool ElementPropertiesController::keepsSpriteAspect() const
{
    // For an Image Sprite, ext[1] holds the Maintain Aspect Ratio check box as a float, and
    // anything above 0 counts as checked.
    return element_ != nullptr && element_->type == kQFImageSprite && element_->record.ext[1] > 0.0f;
}

void ElementPropertiesController::visit(VY::ParamChangedNotification& notification)
{
    if (bindingRows_) {
        return;
    }
    const VY::Param* const param = notification.param();
    if (keepsSpriteAspect() && param != nullptr) {
        // Written straight into the record: no notification, no re-entry;
        // the rows show the values at their next redraw.
        QFElementRecord& record = element_->record;
        float& scaleX = record.scale;
        float& scaleY = record.ext[0];
        if (keyContains(param, kAspectKey)) {
            // Checking the box makes both scales equal to the smaller one: X 2 and Y 0.5 both
            // become 0.5. Afterwards an edit of either scale is copied to the other.
            scaleX = scaleY = std::min(scaleX, scaleY);
        } else if (keyContains(param, kScaleYKey)) {
            scaleX = scaleY;
        } else if (keyContains(param, kScaleXKey)) {
            scaleY = scaleX;
        }
    }
    refreshResetButtons();
}

void ElementPropertiesController::refreshResetButtons()
{
    bool differs = false;
    if (VY::ParamGroup* const group = group_.get()) {
        for (int i = 0; i < group->rowCount(); ++i) {
            const SharedRef<VY::ParamRow> row = group->rowAt(i);
            if (row && row->param && !row->param->isDefault()) {
                differs = true;
                break;
            }
        }
    }
    const bool sprite = element_ != nullptr && element_->type == kQFImageSprite;
    // Reset All needs at least one row that differs from its default. Save is also offered for an
    // Image Sprite whose rows are all at their defaults.
    setButtons(differs || sprite, differs);
}

// ---- Edits ------------------------------------------------------------------------------------

void ElementPropertiesController::onEditBegan(VY::ParamGroup*, VY::Param* param, VY::ParamCell*)
{
    editCopy_.reset();
    if (param != nullptr) {
        editCopy_ = param->clone();
        if (editCopy_) {
            // The copy must let go of the element's record; otherwise it would follow the edit and
            // could not serve as the value from before it.
            editCopy_->detachStorage();
        }
    }
    editSnapshot_ = false;
    if (FlareController* const flares = flareController()) {
        editSnapshot_ = flares->createUndoSnapshot();
    }
}

void ElementPropertiesController::onEditEnded(VY::ParamGroup*, VY::Param* param, VY::ParamCell*)
{
    // The edit state is taken out and cleared before the early return, so nothing of this edit
    // carries over into the next one.
    const std::unique_ptr<VY::Param> before = std::move(editCopy_);
    const bool took = editSnapshot_;
    editSnapshot_ = false;
    // Compares the end value with the copy: brightness dragged from 1 to 2 and back to 1 counts as
    // no edit, and its snapshot is dropped below.
    if (param == nullptr || !before || !param->equals(before.get())) {
        return;
    }
    // The edit changed nothing: its snapshot would be an undo step that
    // does nothing. Only a snapshot this edit took is dropped.
    if (FlareController* const flares = flareController(); flares != nullptr && took) {
        flares->dropLastUndoSnapshot();
    }
}

FlareController* ElementPropertiesController::flareController() const
{
    return owner_ != nullptr ? owner_->flareController() : nullptr;
}

void ElementPropertiesController::applyChanges()
{
    // Writes the lists back into the flares and renders the preview once.
    if (FlareController* const flares = flareController()) {
        flares->applyListChanges();
    } else if (owner_ != nullptr) {
        owner_->refreshPreview();
    }
}

// ---- Resets -----------------------------------------------------------------------------------

void ElementPropertiesController::resetParam(VY::ParamEventInfo* info)
{
    VY::Param* const param = info != nullptr ? info->param : nullptr;
    // A parameter already at its default is left alone, so pressing its reset button adds no undo
    // step.
    if (param == nullptr || param->isDefault()) {
        return;
    }
    if (FlareController* const flares = flareController()) {
        flares->createUndoSnapshot();
    }
    VY::ParamGroup* const group = group_.get();
    if (group != nullptr) {
        group->clearFocusedRow();
    }
    // Read before the reset, because the parameter being reset may be the aspect check box itself.
    const bool coupled = keepsSpriteAspect();
    param->resetToDefault();
    if (coupled && group != nullptr) {
        // While the aspect is kept, resetting one scale resets the other as well: with the
        // built-in defaults, X and Y both at 3 both return to 1. Any other parameter has no twin
        // and resets alone.
        const char* const twin = keyContains(param, kScaleXKey)   ? kScaleYKey
                                 : keyContains(param, kScaleYKey) ? kScaleXKey
                                                                  : nullptr;
        SharedRef<VY::Param> other;
        if (twin != nullptr && group->findParam(twin, other) && other) {
            other->resetToDefault();
        }
    }
    refreshResetButtons();
    applyChanges();
}

void ElementPropertiesController::resetAll(VY::ControlEventInfo*)
{
    VY::ParamGroup* const group = group_.get();
    if (element_ == nullptr || group == nullptr) {
        return;
    }
    if (FlareController* const flares = flareController()) {
        // One snapshot covers all the rows, so a single undo step brings back every value reset
        // below.
        flares->createUndoSnapshot();
    }
    for (int i = 0; i < group->rowCount(); ++i) {
        const SharedRef<VY::ParamRow> row = group->rowAt(i);
        if (row && row->param) {
            row->param->resetToDefault();
        }
    }
    group->clearFocusedRow();
    group->requestRedraw();
    refreshResetButtons();
    applyChanges();
}

// ---- Save and sprite import -------------------------------------------------------------------

void ElementPropertiesController::saveAsElement(VY::ControlEventInfo*)
{
    if (element_ != nullptr && owner_ != nullptr && owner_->elements() != nullptr) {
        owner_->elements()->showNewElementDialog(*element_);
    }
}

void ElementPropertiesController::chooseSpriteImage(VY::ParamEventInfo*)
{
    if (element_ == nullptr) {
        return;
    }
    std::vector<std::string> paths;
    // Cancelling the dialog or getting an empty path ends here, before any snapshot is taken.
    if (!openFileDialog(paths, kSpriteExtensions, false) || paths.empty() || paths.front().empty()) {
        return;
    }
    const std::string& path = paths.front();
    if (!isSupportedImageFile(path)) {
        return;
    }
    FlareController* const flares = flareController();
    // The snapshot has to come before the import, which is given the element's own image to fill.
    // Whether one was really taken is remembered, so that a failed import does not drop an earlier
    // undo step.
    const bool snapshot = flares != nullptr && flares->createUndoSnapshot();
    if (importSprite(path, element_->record.image, editorLog("App"), showErrorMessage)) {
        applyChanges();
        return;
    }
    // The element keeps its picture; the import leaves no undo step.
    if (snapshot) {
        flares->dropLastUndoSnapshot();
    }
}

// ---- Header drawing ---------------------------------------------------------------------------

void ElementPropertiesController::drawHeader(VY::ControlRenderInfo* info)
{
    if (info == nullptr || info->buffer == nullptr || info->rect == nullptr || info->at == nullptr ||
        info->pane == nullptr || !textRenderer_ || dynamic_cast<VY::HeaderPane*>(info->pane) == nullptr) {
        return;
    }
    const VY::DrawMapping map(*info->rect, *info->at);
    const std::int32_t left = map.x(0);
    const std::int32_t top = map.y(0);
    const std::string name = element_ != nullptr ? element_->displayName() : std::string("-");
    int textWidth = 0;
    int textHeight = 0;
    textRenderer_->measure(name.c_str(), textWidth, textHeight);
    std::int32_t y = top;
    if (saveButton_ != nullptr) {
        // Centres the name on the Save button's height: with a button top of 8, a height of 20 and
        // text 12 high, the name starts 8 + 4 = 12 pixels below the header's top.
        y += saveButton_->frame().top + (saveButton_->frame().height() - textHeight) / 2;
    }
    textRenderer_->draw(*info->buffer, name.c_str(), left + 10, y, &kNameColour, &map.clip);

    const std::int32_t width = info->pane->frame().width();
    const std::int32_t bottom = top + info->pane->frame().height();
    // Fills one row of pixels across the header's full width, limited to the clip area.
    const auto line = [&](std::int32_t row, std::uint32_t colour, std::int32_t alpha) {
        Rect r{left, row, left + width, row + 1};
        info->buffer->fillRect(r, colour, alpha, &map.clip);
    };
    line(top, 0xFF1E1E1Eu, 255);
    // The bottom edge is three rows that fade downwards, with alpha 255, 200 and 10.
    line(bottom - 1, 0xFF0A0A0Au, 10);
    line(bottom - 2, 0xFF0A0A0Au, 200);
    line(bottom - 3, 0xFF0A0A0Au, 255);
}

} // namespace ORV
