/*
 * Runs a modal dialog that asks for a name and a category. The root pane paints the background,
 * the two labels and the hint beside the "+" button, while the controller builds the controls,
 * places them and hands them to that pane, keeping plain pointers for later calls. A caller fills
 * the list with setCategories(), calls show(), and reads the outcome with getResult(). OK and
 * Cancel both close the window and differ only in accepted_; "+" appends a category row and opens
 * it for editing.
 */
#include "editor/library/CategoryDialogController.h"

#include "core/ExceptionInfo.h"
#include "editor/library/DefaultFontRenderer.h"
#include "toolkit/controls/buttons/RoundedPushButton.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/lists/ListControl.h"
#include "toolkit/controls/text/TextEditor.h"
#include "toolkit/controls/text/TextList.h"
#include "toolkit/text/TextRenderer.h"
#include "toolkit/window/NativeDisplay.h"
#include "toolkit/window/WTLControlsFrame.h"

#include <gtk/gtk.h>

#include <utility>

namespace ORV {

namespace {

constexpr std::int32_t kDialogStyle = VY::ControlsWindowDelegate::kDialogStyle;
constexpr std::uint32_t kBackground = 0xFF4C4C4Cu;
constexpr std::uint32_t kTextColour = 0xFFFFFFFFu;
constexpr int kLabelsRight = 91;
constexpr int kNameLabelTop = 12;
constexpr int kCategoryLabelTop = 44;
constexpr int kHintLeftOfButton = 106;
constexpr int kHintLineSpacing = 14;
constexpr int kButtonWidth = 124;
constexpr int kButtonsLeft = 390;
constexpr int kButtonsTop = 8;
constexpr int kFieldLeft = 100;
constexpr int kFieldRight = 380;
constexpr float kAddButtonFontSize = 16.0f;
constexpr int kWrite = 256;

/// The dialogs' label and hint renderers: made by the first dialog, kept
/// while any dialog holds them.
std::shared_ptr<VY::TextRenderer> labelRenderer()
{
    static std::weak_ptr<VY::TextRenderer> shared;
    return defaultFontRenderer(shared, 12.0f);
}

std::shared_ptr<VY::TextRenderer> hintRenderer()
{
    static std::weak_ptr<VY::TextRenderer> shared;
    return defaultFontRenderer(shared, 11.0f);
}

CategoryDialogTopPane* newRootPane()
{
    // The window cannot be made without a display: check first, so that
    // the root is not lost with the window's exception.
    if (!VY::openNativeDisplay()) {
        throw "No display";
    }
    return new CategoryDialogTopPane;
}

template <typename Pane>
Pane* required(Pane* pane)
{
    // Turns a null from the factory into an exception, so the constructor can use the control
    // unchecked.
    if (pane == nullptr) {
        App::throwOutOfMemory();
    }
    return pane;
}

} // namespace

// ---- Root pane ---------------------------------------------------------------------------

CategoryDialogTopPane::CategoryDialogTopPane()
    : TopControlPane(kFrame), labelRenderer_(labelRenderer()), hintRenderer_(hintRenderer())
{
}

CategoryDialogTopPane::~CategoryDialogTopPane() = default;

void CategoryDialogTopPane::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    Rect bounds;
    getBounds(bounds);
    Rect area = map.toBuffer(bounds);
    buffer->fillRect(area, kBackground, kWrite, &map.clip);

    const auto drawRightAligned = [&](const std::string& text, int top) {
        int width = 0;
        int height = 0;
        labelRenderer_->measure(text.c_str(), width, height);
        // The measured width sets the left edge: a text 60 wide spans 31 to 91, which leaves 9
        // before the fields at 100.
        const Rect box = map.toBuffer(Rect{kLabelsRight - width, top, kLabelsRight, top + height});
        labelRenderer_->drawAligned(*buffer, text.c_str(), box, 2, 0, &kTextColour, &map.clip);
    };
    drawRightAligned(nameLabel_, kNameLabelTop);
    drawRightAligned(categoryLabel_, kCategoryLabelTop);

    // Null until the controller calls setAddButton(); the hint takes its position from the button,
    // so it is left out until then.
    if (addButton_ != nullptr) {
        const Rect button = addButton_->frame();
        // The button starts at 98, so its width plus 106 puts the hint 8 to the right of it: a
        // button 30 wide ends at 128 and the text starts at 136.
        const Point first = map.toBuffer(Point{button.width() + kHintLeftOfButton, button.top});
        hintRenderer_->draw(*buffer, hintLine1_.c_str(), first.x, first.y, &kTextColour, &map.clip);
        hintRenderer_->draw(*buffer, hintLine2_.c_str(), first.x, first.y + kHintLineSpacing, &kTextColour,
                            &map.clip);
    }
}

// ---- Controller --------------------------------------------------------------------------

CategoryDialogController::CategoryDialogController() : window_(newRootPane(), kDialogStyle)
{
    // The cast holds because newRootPane() gave the window exactly this type.
    root_ = static_cast<CategoryDialogTopPane*>(window_.root);
    VY::ControlFactory& factory = VY::ControlFactory::instance();

    // Each control stays in a unique_ptr until all of them exist, so an exception further down
    // frees those already made. The order matters too: the later controls take their positions
    // from the frames of the earlier ones.
    std::unique_ptr<VY::Button> ok(required(factory.createRoundedPushButton("OK", kButtonWidth)));
    ok->moveTo(kButtonsLeft, kButtonsTop);
    ok->addEventAction(VY::kEventClicked, VY::makeAction<VY::ControlEventInfo>(this, &CategoryDialogController::onOk));
    const Rect okFrame = ok->frame();

    std::unique_ptr<VY::Button> cancel(required(factory.createRoundedPushButton("Cancel", kButtonWidth)));
    // OK starts at 8, so its height plus 12 leaves a gap of 4: with a height of 30, OK ends at 38
    // and Cancel starts at 42.
    cancel->moveTo(kButtonsLeft, okFrame.height() + 12);
    cancel->addEventAction(VY::kEventClicked,
                           VY::makeAction<VY::ControlEventInfo>(this, &CategoryDialogController::onCancel));

    auto name = std::make_unique<TextEditor>(root_, Rect{kFieldLeft, okFrame.top, kFieldRight, okFrame.bottom});
    name->setDisplayMode(false);
    const Rect nameFrame = name->frame();

    std::unique_ptr<VY::Button> add(required(factory.createRoundedPushButton("+", 0)));
    add->setFontSize(kAddButtonFontSize);
    // This is 308 minus OK's height, so a height of 30 puts the button's top at 278. The list then
    // fills the space between the name field and this button, with 4 free at either end.
    add->moveTo(98, okFrame.top - okFrame.bottom + 308);
    add->addEventAction(VY::kEventClicked,
                        VY::makeAction<VY::ControlEventInfo>(this, &CategoryDialogController::addNewCategory));
    const Rect addFrame = add->frame();

    auto list = std::make_unique<VY::ListControl>(Rect{kFieldLeft, nameFrame.bottom + 4, kFieldRight, addFrame.top - 4});
    list->createContent(0);
    auto* source = new VY::TextListDataSource;
    list->dataSource = SharedRef<VY::ListControlDataSource>(source);
    list->reload();

    // The plain pointers are taken before release() empties the unique_ptrs below.
    okButton_ = ok.get();
    cancelButton_ = cancel.get();
    nameField_ = name.get();
    addButton_ = add.get();
    categoryList_ = list.get();
    listSource_ = source;
    root_->setAddButton(addButton_);
    root_->addChild(ok.release(), false);
    root_->addChild(cancel.release(), false);
    root_->addChild(name.release(), false);
    root_->addChild(add.release(), false);
    root_->addChild(list.release(), false);
}

CategoryDialogController::~CategoryDialogController() = default;

void CategoryDialogController::setTitle(const std::string& title)
{
    // Without a frame or a native window the title is dropped, not kept for later.
    if (VY::WTLControlsFrame* frame = window_.frame(); frame != nullptr && frame->window() != nullptr) {
        gtk_window_set_title(GTK_WINDOW(frame->window()), title.c_str());
    }
}

void CategoryDialogController::setCategories(std::vector<std::string> names)
{
    // The source changes first, since reload() builds the rows from it.
    listSource_->setStrings(std::move(names));
    categoryList_->reload();
}

void CategoryDialogController::show(const EndAction& endAction, const std::string& defaultName)
{
    // Cleared on each showing, because onCancel() leaves the flag alone: an OK from an earlier
    // showing would otherwise still count after a cancel.
    accepted_ = false;
    nameField_->setTitle(defaultName.c_str());
    root_->setFocus(nameField_, true);
    nameField_->selectAll();
    window_.showModal(endAction);
}

// Fills in the name even when the dialog was not accepted, so the return value decides whether to
// use it. The category is left as the caller passed it when no text row is selected.
bool CategoryDialogController::getResult(std::string& name, std::string& category)
{
    endRowEditing();
    name = nameField_->text();
    if (auto* const row = dynamic_cast<VY::TextListItem*>(categoryList_->selectedItem())) {
        category = row->text();
    }
    return accepted_;
}

void CategoryDialogController::onOk(VY::ControlEventInfo*)
{
    // Set before close(), so that whatever the closing sets off already finds the result accepted.
    accepted_ = true;
    window_.close();
}

void CategoryDialogController::onCancel(VY::ControlEventInfo*)
{
    window_.close();
}

void CategoryDialogController::addNewCategory(VY::ControlEventInfo*)
{
    // What was typed into a row still being edited is kept.
    endRowEditing();
    // Read only after the row edit has ended, and changed as a copy that setCategories() then puts
    // in place of the old list.
    std::vector<std::string> names = listSource_->strings();
    names.emplace_back(kNewCategoryName);
    setCategories(std::move(names));
    // The new name was appended, so its row is the last one: two categories become three rows, and
    // index 2 is edited. The item is looked up after the reload, when its row exists.
    const int last = listSource_->getItemCountForListControl(categoryList_) - 1;
    listSource_->beginEditing(categoryList_->itemAt(last), categoryList_);
}

void CategoryDialogController::endRowEditing()
{
    // Stops at the first null item, which marks the end of the list, or after ending the first
    // edit found. Does nothing when no row is being edited, so callers need not check.
    for (int index = 0; VY::ListControlItem* item = categoryList_->itemAt(index); ++index) {
        auto* const row = dynamic_cast<VY::TextListItem*>(item);
        if (row != nullptr && row->isEditing()) {
            row->endEdit();
            return;
        }
    }
}

} // namespace ORV
