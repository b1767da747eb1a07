/*
 * The embedded editor's change action drives this control: a text change lands in textChanged,
 * which attaches or detaches the clear button and then either searches at once or marks a search
 * pending, with a time stamp that idle checks. A click on the clear button goes through the editor
 * too, so it takes the same path as typing. The pane tree owns the clear button while it is
 * attached; the field owns it otherwise. A search action may destroy the field, so textChanged
 * checks a PaneRef before it touches members again.
 */
#include "toolkit/controls/text/SearchField.h"

#include "platform/Clock.h"
#include "toolkit/controls/buttons/ImagePushButton.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/factory/ControlFactory.h"
#include "toolkit/controls/text/TextEditor.h"
#include "toolkit/graphics/VectorPath.h"

namespace VY {
namespace {

constexpr int kEditorHeight = 16;

LayoutAnchor offsetAnchor(int value)
{
    LayoutAnchor anchor;
    anchor.kind = LayoutAnchor::kOffset;
    anchor.value = value;
    return anchor;
}

} // namespace

SearchField::SearchField(const Rect& frame) : Control(frame)
{
    const int width = frame.width();
    const int height = frame.height();
    // Centres the editor vertically: a height of 24 gives c = 4, so it spans 4 to 20. An odd
    // height makes it one pixel taller: 25 gives 4 to 21.
    const int c = (height - kEditorHeight) / 2;
    editor_ = new TextEditor(this, Rect{kSideMargin, c, width - kSideMargin, height - c});
    addChild(editor_, false);
    editor_->leftAnchor() = offsetAnchor(kSideMargin);
    editor_->rightAnchor() = offsetAnchor(-kSideMargin);
    editor_->setDisplayMode(false);
    editor_->changeAction = makeAction(this, &SearchField::textChanged);
}

SearchField::~SearchField()
{
    // A shown button is a child and goes with the other children.
    if (clearButton_ != nullptr && clearButton_->parent() == nullptr) {
        delete clearButton_;
    }
    // The editor outlives this body: its action must not call back.
    if (editor_ != nullptr) {
        editor_->changeAction = TextEditor::EditorAction();
    }
}

const char* SearchField::getClassId() const
{
    return kClassId;
}

std::string SearchField::text() const
{
    return editor_ != nullptr ? editor_->text() : std::string();
}

void SearchField::fireSearch()
{
    // The local copy holds the action while it runs, even if the callback replaces searchAction or
    // deletes the field.
    const SearchAction action = searchAction;
    invokeAction(action, this);
}

void SearchField::textChanged(TextEditor*)
{
    const PaneRef<SearchField> self(this);
    if (clearButton_ != nullptr) {
        const bool empty = text().empty();
        if (!empty && clearButton_->parent() == nullptr) {
            const int height = frame().height();
            const Rect b = clearButton_->frame();
            // The vertical gap is the right margin as well: a 16 by 16 button in a 200 by 24 field
            // gets gap 4 and left 180.
            const int gap = (height - b.height()) / 2;
            const int left = frame().width() - b.width() - gap;
            clearButton_->setFrame(Rect{left, b.top, left + b.height(), b.bottom});
            clearButton_->rightAnchor() = offsetAnchor(-gap);
            addChild(clearButton_, true);
        } else if (empty && clearButton_->parent() == this) {
            removeChild(clearButton_);
        }
    }
    setNeedsRedraw(true);
    if (searchDelay_ == 0) {
        fireSearch();
        if (!self.alive()) {
            return;
        }
    } else {
        searchPending_ = true;
    }
    lastChange_ = timeGetTime();
}

void SearchField::idle(WindowContext* ctx)
{
    Control::idle(ctx);
    // Without a search action the pending mark stays, so an action set later still gets its
    // search.
    if (!searchPending_ || !searchAction || searchDelay_ <= 0) {
        return;
    }
    // Elapsed time by unsigned difference: right across a clock wrap.
    if (timeGetTime() - lastChange_ > static_cast<std::uint32_t>(searchDelay_)) {
        // Cleared before firing, so a text change made by the callback can mark a new search.
        // Nothing touches the field after the call, which may have deleted it.
        searchPending_ = false;
        fireSearch();
    }
}

void SearchField::setClearButtonImages(ImageResource* normal, ImageResource* hover, ImageResource* pressed)
{
    if (clearButton_ != nullptr) {
        ImagePushButton* const old = clearButton_;
        // Reset first, so that code reached during the deletion finds no button rather than a
        // dying one.
        clearButton_ = nullptr;
        if (old->parent() != nullptr) {
            deleteChild(old);
        } else {
            delete old;
        }
    }
    clearButton_ = ControlFactory::createImagePushButton(normal, hover, pressed, false);
    if (clearButton_ == nullptr) {
        return;
    }
    const Rect b = clearButton_->frame();
    const int top = (frame().height() - b.height()) / 2;
    // Only the vertical place is settled here; textChanged works out the horizontal one from the
    // field's width when it attaches the button.
    clearButton_->setFrame(Rect{0, top, b.width(), top + b.height()});
    clearButton_->addEventAction(kEventClicked, makeAction(this, &SearchField::clearClicked));
    if (!text().empty()) {
        // Text already present has to bring up the new button now. This also fires or schedules a
        // search, as an edit would.
        textChanged(editor_);
    }
}

void SearchField::clearClicked(ControlEventInfo*)
{
    if (editor_ == nullptr) {
        return;
    }
    // setTitle runs textChanged before it returns and, with a delay of 0, the search action too,
    // which may delete the editor along with the field.
    const PaneRef<TextEditor> editor(editor_);
    editor_->setTitle("");
    if (editor.alive()) {
        editor.get()->redrawNow();
    }
}

void SearchField::setIcon(std::unique_ptr<ImageResource> icon)
{
    icon_ = std::move(icon);
    setNeedsRedraw(true);
}

void SearchField::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    const int w = frame().width();
    const int h = frame().height();
    if (buffer == nullptr || w < 1 || h < 1) {
        return;
    }
    const DrawMapping map(localRect, at);
    ImageBuffer pill;
    pill.allocate(w, h, false);
    pill.fill(0x00FFFFFFu);
    // These calls hand no path to each other: the outline, its rasterizing and the fill build on
    // one another, so their order matters.
    pathRoundedRectSides(Rect{0, 0, w, h}, h / 2.0, true, true);
    rasterizePath(w, h, 0.0);
    pill.fillShape(0, 256, true, nullptr);
    Rect whole = pill.bounds();
    pill.compositeTo(whole, *buffer, map.x(0), map.y(0), 255, &map.clip);
    if (icon_ != nullptr) {
        const ImageBuffer& image = *icon_->buffer();
        // One margin serves both axes: an image 16 high in a field of 24 sits 4 from the left and
        // 4 from the top.
        const int m = (h - image.height()) / 2;
        Rect area = image.bounds();
        image.compositeTo(area, *buffer, map.x(m), map.y(m), 255, &map.clip);
    }
}

} // namespace VY
