/*
 * Feeds a list control with text rows made from a vector of strings and lets a row be edited in
 * place. Each row holds its own copy of its string, so an edit has to travel back: beginEditing
 * records the list and opens the row's field, the field's end action runs endEdit, and endEditing
 * finds the row's position in the list content and writes its text to the string at that index.
 * Losing the focus without a commit leads to cancelEdit instead, which leaves the strings alone.
 */
#include "toolkit/controls/text/TextList.h"

#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/controls/text/TextEditor.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/text/TextRenderer.h"

#include <algorithm>

namespace VY {
namespace {

// The alpha byte is 0, so storing this colour outright, as draw does with strength 256, leaves
// transparent white; strength 255 would make it opaque.
constexpr std::uint32_t kRowBackground = 0x00FFFFFFu;
constexpr std::uint32_t kSelectedRow = 0xFFFFBB24u;
constexpr std::uint32_t kSeparator = 0xFFEDEDEDu;
constexpr std::uint32_t kText = 0xFF000000u;

/// The renderer every text row draws with: made with the first text list
/// and kept while any list or row still uses it.
std::shared_ptr<TextRenderer> sharedRowRenderer()
{
    // Held weakly so that this static does not prolong the renderer's life; once it has expired,
    // lock() gives null and the next call makes a new one.
    static std::weak_ptr<TextRenderer> shared;
    std::shared_ptr<TextRenderer> renderer = shared.lock();
    if (!renderer) {
        renderer = std::make_shared<TextRenderer>(12.0f);
        renderer->useDefaultFont();
        shared = renderer;
    }
    return renderer;
}

} // namespace

/// The inline field of a text row: it tells its row when it loses the
/// focus without a commit, so that the row can hide it again.
class TextListItem::InlineEditor : public TextEditor {
public:
    InlineEditor(TextListItem* row, const Rect& frame) : TextEditor(row, frame), row_(row) {}

    void focusLost(bool commit) override
    {
        // The base call may run code that destroys this field, so row_ is read only after the
        // reference shows that the field still exists.
        const PaneRef<InlineEditor> self(this);
        TextEditor::focusLost(commit);
        if (!commit && self.alive()) {
            row_->cancelEdit();
        }
    }

private:
    // Not owned: the row creates this field and adds it as its own child.
    TextListItem* row_;
};

// Data source.

TextListDataSource::TextListDataSource() : renderer_(sharedRowRenderer()) {}

TextListDataSource::~TextListDataSource() = default;

int TextListDataSource::getItemCountForListControl(ListControl*)
{
    return static_cast<int>(std::min<std::size_t>(strings_.size(), INT32_MAX));
}

bool TextListDataSource::getItemAtIdxForListControl(ListControl* list, int index, ListControlItem*& out)
{
    // Set on each request, even when the index then fails the range check.
    if (list != nullptr) {
        list->setBackgroundColour(0x00FFFFFFu);
    }
    if (index < 0 || static_cast<std::size_t>(index) >= strings_.size()) {
        return false;
    }
    // The new row is handed to the caller and no pointer to it is kept here; on failure `out`
    // stays as it was.
    out = new TextListItem(strings_[static_cast<std::size_t>(index)], renderer_);
    return true;
}

void TextListDataSource::setStrings(std::vector<std::string> strings)
{
    strings_ = std::move(strings);
}

std::vector<std::string>& TextListDataSource::strings()
{
    return strings_;
}

void TextListDataSource::beginEditing(ControlPane* row, ListControl* list)
{
    auto* const textRow = dynamic_cast<TextListItem*>(row);
    if (textRow == nullptr) {
        return;
    }
    if (list != nullptr && list->selectedItem() != textRow) {
        list->selectItem(textRow, false);
    }
    // Must be set before the edit starts: endEditing returns at once while this is null, and the
    // new text would not reach the strings.
    editingList_ = list;
    textRow->beginEdit(this);
}

void TextListDataSource::endEditing(ControlPane* row)
{
    auto* const textRow = dynamic_cast<TextListItem*>(row);
    if (textRow == nullptr || editingList_ == nullptr) {
        return;
    }
    // The position among the children serves as the string index, so both must be in the same
    // order. A row no longer in the content, or beyond the last string, stores nothing, yet the
    // edit still ends.
    if (ListControlContent* const content = editingList_->content()) {
        const auto& rows = content->children();
        const auto found = std::find(rows.begin(), rows.end(), row);
        if (found != rows.end()) {
            const auto index = static_cast<std::size_t>(found - rows.begin());
            if (index < strings_.size()) {
                strings_[index] = textRow->text();
            }
        }
    }
    editingList_ = nullptr;
}

// Rows.

TextListItem::TextListItem(std::string text, std::shared_ptr<TextRenderer> renderer)
    : text_(std::move(text)), renderer_(std::move(renderer))
{
}

TextListItem::~TextListItem() = default;

void TextListItem::prepareLayout()
{
    setFrame(Rect{0, 0, 100, rowHeight_});
}

void TextListItem::setText(const std::string& text)
{
    text_ = text;
}

void TextListItem::getText(std::string& out)
{
    out = text_;
}

void TextListItem::setRowHeight(int height)
{
    // Shows at the next prepareLayout, which builds the frame from it.
    rowHeight_ = height;
}

void TextListItem::beginEdit(TextListDataSource* source)
{
    editSource_ = source;
    Rect bounds;
    getBounds(bounds);
    // Made at the first edit and reused afterwards; later edits refresh its frame and text.
    if (editor_ == nullptr) {
        editor_ = new InlineEditor(this, bounds);
        addChild(editor_, true);
        editor_->endAction = makeAction(this, &TextListItem::endEditAction);
    }
    editor_->setFrame(bounds);
    editor_->show();
    // Set before the focus moves, because cancelEdit ignores a row that is not editing.
    editing_ = true;
    editor_->setTitle(text_.c_str());
    // Moving the focus may destroy this row, after which no member may be touched.
    const PaneRef<TextListItem> self(this);
    if (TopControlPane* const root = topPane()) {
        root->setFocus(editor_, true);
        if (!self.alive()) {
            return;
        }
    }
    // Runs after setTitle, so the length of the field's text covers the whole string.
    if (editor_ != nullptr) {
        editor_->setSelection(0, static_cast<int>(editor_->text().size()));
    }
}

void TextListItem::endEditAction(TextEditor*)
{
    endEdit();
}

void TextListItem::hideEditor()
{
    // Cleared before hide(): if hiding costs the field its focus, a cancelEdit that follows finds
    // no edit and returns.
    editing_ = false;
    if (editor_ != nullptr) {
        editor_->hide();
    }
    setNeedsRedraw(true);
}

void TextListItem::endEdit()
{
    // Taken first, because endEditing reads the row's text() to fill the string.
    if (editor_ != nullptr) {
        text_ = editor_->text();
    }
    // An edit started without a source tells nobody.
    TextListDataSource* const source = editSource_;
    // Cleared before the call, so that an end of edit nested inside it does not tell the source
    // twice.
    editSource_ = nullptr;
    const PaneRef<TextListItem> self(this);
    if (source != nullptr) {
        source->endEditing(this);
        if (!self.alive()) {
            return;
        }
    }
    hideEditor();
}

void TextListItem::cancelEdit()
{
    if (!editing_) {
        return;
    }
    editSource_ = nullptr;
    hideEditor();
}

void TextListItem::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect b = map.toBuffer(local);
    // fillRect shrinks its argument to the clipped part, so it gets a copy and b keeps the full
    // row for the mark, separator and text.
    Rect background = b;
    buffer->fillRect(background, kRowBackground, 256, &map.clip);
    if (isSelected() || getTrackingMode() == kTrackDrag) {
        // A row mapped to {0, 0, 100, 20} gets the mark {1, 1, 99, 19}, which leaves a one-pixel
        // rim, and its separator at y = 20.
        Rect mark{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
        buffer->fillRect(mark, kSelectedRow, 255, &map.clip);
    }
    // The separator in the row just below, as a plain pixel write.
    buffer->drawLine(Point{b.left, b.bottom}, Point{b.right, b.bottom}, kSeparator, false);
    if (renderer_ != nullptr && !text_.empty()) {
        renderer_->draw(*buffer, text_.c_str(), b.left + 4, b.top + 2, &kText, &map.clip);
    }
}

} // namespace VY
