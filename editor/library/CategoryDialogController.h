#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/window/ControlsWindow.h"
// Complete, as the window held by value needs its frame type.
#include "toolkit/window/WTLControlsFrame.h"

#include <memory>
#include <string>
#include <vector>

class TextEditor;

namespace VY {
class Button;
class ListControl;
class TextListDataSource;
class TextRenderer;
} // namespace VY

namespace ORV {

/// The root pane of the category dialog: 520 x 320 in grey, with the two
/// labels and the hint beside the "+" button.
class CategoryDialogTopPane final : public TopControlPane {
public:
    static constexpr Rect kFrame{0, 0, 520, 320};

    CategoryDialogTopPane();
    ~CategoryDialogTopPane() override;

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

    /// The "+" button (a child), whose place the hint follows.
    void setAddButton(VY::Button* button) noexcept { addButton_ = button; }

private:
    std::string nameLabel_ = "Preset Name:";
    std::string categoryLabel_ = "Category:";
    std::string hintLine1_ = "Add the preset to an existing category,";
    std::string hintLine2_ = "or create a new category.";
    VY::Button* addButton_ = nullptr;
    /// Shared by every category dialog of the process, each holding them.
    std::shared_ptr<VY::TextRenderer> labelRenderer_;
    std::shared_ptr<VY::TextRenderer> hintRenderer_;
};

/// The small modal window that asks for the name and the category of a new
/// preset or element preset: a name field, the list of categories (a "+"
/// adds one and edits it in place), OK and Cancel. The owner titles it,
/// fills the list, shows it with a default name and an end action, and
/// reads the result in that end action. It never touches the disk.
class CategoryDialogController {
public:
    using EndAction = VY::ControlsWindow::EndAction;

    static constexpr const char* kNewCategoryName = "New Category";

    /// Builds the hidden window and its controls. Throws the C string
    /// "No display" when no display can be reached.
    CategoryDialogController();
    CategoryDialogController(const CategoryDialogController&) = delete;
    CategoryDialogController& operator=(const CategoryDialogController&) = delete;
    virtual ~CategoryDialogController();

    /// The window's title.
    void setTitle(const std::string& title);
    /// The categories to choose from, in order; the first is selected.
    void setCategories(std::vector<std::string> names);
    /// Shows the window modally with `defaultName` all selected in the
    /// focused name field; returns at once. `endAction` runs once when the
    /// window closes, whichever way.
    void show(const EndAction& endAction, const std::string& defaultName);
    /// The typed name and the selected category (`category` is left alone
    /// when no row is selected); true when OK closed the dialog. A row
    /// still being edited takes its typed text first.
    bool getResult(std::string& name, std::string& category);

    /// OK: accepted, then closes.
    void onOk(VY::ControlEventInfo* info);
    /// Cancel: closes, not accepted.
    void onCancel(VY::ControlEventInfo* info);
    /// "+": appends "New Category" and starts editing it.
    void addNewCategory(VY::ControlEventInfo* info);

    VY::ControlsWindow& window() noexcept { return window_; }
    CategoryDialogTopPane* rootPane() const noexcept { return root_; }
    TextEditor* nameField() const noexcept { return nameField_; }
    VY::ListControl* categoryList() const noexcept { return categoryList_; }
    VY::TextListDataSource* listSource() const noexcept { return listSource_; }
    VY::Button* okButton() const noexcept { return okButton_; }
    VY::Button* cancelButton() const noexcept { return cancelButton_; }
    VY::Button* addButton() const noexcept { return addButton_; }
    bool accepted() const noexcept { return accepted_; }

private:
    /// Commits a row edit that is still running into the list's strings.
    void endRowEditing();

    VY::ControlsWindow window_;
    CategoryDialogTopPane* root_;
    TextEditor* nameField_ = nullptr;
    bool accepted_ = false;
    VY::ListControl* categoryList_ = nullptr;
    VY::TextListDataSource* listSource_ = nullptr;
    VY::Button* okButton_ = nullptr;
    VY::Button* cancelButton_ = nullptr;
    VY::Button* addButton_ = nullptr;
};

} // namespace ORV
