#pragma once

#include "toolkit/controls/lists/ListControl.h"

#include <memory>
#include <string>
#include <vector>

class TextEditor;

namespace VY {

class TextListItem;
class TextRenderer;

/// A data source of plain text rows, one per string, that can be edited in
/// place (the category dialog's list). Rows draw with one text renderer
/// shared by every text list alive.
class TextListDataSource : public ListControlDataSource {
public:
    TextListDataSource();
    ~TextListDataSource() override;

    int getItemCountForListControl(ListControl* list) override;
    /// Turns the list's background white and makes a row for the string.
    bool getItemAtIdxForListControl(ListControl* list, int index, ListControlItem*& out) override;

    /// Replaces all strings.
    virtual void setStrings(std::vector<std::string> strings);
    virtual std::vector<std::string>& strings();
    /// Selects a text row in `list` and starts editing it in place.
    virtual void beginEditing(ControlPane* row, ListControl* list);
    /// Stores an edited row's text back into its string and ends the edit.
    virtual void endEditing(ControlPane* row);

    /// The list being edited, or null.
    ListControl* editingList() const noexcept { return editingList_; }

private:
    std::vector<std::string> strings_;
    ListControl* editingList_ = nullptr;
    std::shared_ptr<TextRenderer> renderer_;
};

/// A row of text, 20 high, editable in place through an inline text field
/// that shows only while an edit runs.
class TextListItem : public ListControlItem {
public:
    static constexpr int kDefaultRowHeight = 20;

    /// `renderer` (shared; may be null: no text drawn) draws the text.
    TextListItem(std::string text, std::shared_ptr<TextRenderer> renderer);
    ~TextListItem() override;

    /// Frame {0, 0, 100, row height}.
    void prepareLayout() override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    virtual void setText(const std::string& text);
    virtual void getText(std::string& out);
    virtual void setRowHeight(int height);
    /// Shows the inline field over the row with the text, all selected and
    /// focused; `source` (may be null) hears when the edit ends.
    virtual void beginEdit(TextListDataSource* source);
    /// The field's end action: takes its text, tells the source, hides it.
    virtual void endEdit();

    const std::string& text() const noexcept { return text_; }
    int rowHeight() const noexcept { return rowHeight_; }
    /// The inline field (null before the first edit).
    TextEditor* editor() const noexcept { return editor_; }
    bool isEditing() const noexcept { return editing_; }

private:
    class InlineEditor;

    void endEditAction(TextEditor* editor);
    /// The edit ended without a commit: the text stays, the field hides.
    void cancelEdit();
    void hideEditor();

    std::string text_;
    int rowHeight_ = kDefaultRowHeight;
    TextListDataSource* editSource_ = nullptr;
    TextEditor* editor_ = nullptr;
    bool editing_ = false;
    std::shared_ptr<TextRenderer> renderer_;
};

} // namespace VY
