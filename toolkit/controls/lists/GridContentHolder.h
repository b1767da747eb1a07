// Include circle with GridPane, GridPaneItem: the grid makes its holder and items, which ask it for layout.
#pragma once

#include "toolkit/panes/Control.h"
#include "toolkit/text/TextRenderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Twirly;

namespace VY {

class GridPane;
class GridPaneItem;

/// A section of a GridPane: its items in order, laid out in rows. The items
/// are the section's children and die with it; the list only orders them.
class GridContentHolder : public Control {
public:
    explicit GridContentHolder(const Rect& frame);
    ~GridContentHolder() override;

    /// A press outside the items: a single press clears the grid's
    /// selection.
    void mouseDown(WindowContext* ctx, Point local) override;

    /// Makes the section's fixed parts and an empty list, then lays out.
    virtual void createContent() = 0;
    /// Places the items in rows at the current width and sets the height.
    virtual void layoutItems() = 0;

    /// Appends the item to the list and adds it as a child.
    void addItem(GridPaneItem* item);
    /// Takes the item out of the list (it stays a child). False when it was
    /// not in the list.
    bool forgetItem(const GridPaneItem* item);
    const std::vector<GridPaneItem*>& items() const { return *items_; }

    /// The nearest grid above, or null.
    GridPane* owningGrid() const;

protected:
    /// A new empty list in place of the old one.
    void resetItems();

private:
    std::unique_ptr<std::vector<GridPaneItem*>> items_;
};

/// A titled section: a 21-pixel header with a disclosure triangle and the
/// title, folding its items away when closed (a closed section stays 24
/// high; its items keep their places below it).
class CategorizedContentHolder : public GridContentHolder {
public:
    static constexpr const char* kClassId = "com.vy.grid.holder";
    static constexpr int kHeaderHeight = 21;
    static constexpr int kClosedHeight = 24;

    /// No twirly before createContent; index 0; no title.
    explicit CategorizedContentHolder(const Rect& frame, std::int32_t sectionIndex = 0);

    const char* getClassId() const override;
    /// The header's gradient and the title; nothing for a negative index.
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// In the header a double press toggles the twirly; below it as a
    /// section.
    void mouseDown(WindowContext* ctx, Point local) override;
    /// The twirly's press: the grid reports the section toggled.
    void childActivated(ControlPane* sender, int code) override;
    /// Deletes the children and the list, then makes a closed twirly.
    void createContent() override;
    /// Columns (W + 12 - 12 floor(W / w)) / w, at least one; pitch w + 12;
    /// the first row 9 below the header.
    void layoutItems() override;

    Twirly* twirly() const noexcept { return twirly_; }

    std::int32_t sectionIndex;
    std::string title;

private:
    Twirly* twirly_ = nullptr; ///< child
    std::unique_ptr<TextRenderer> renderer_;
};

/// The one section of a grid without titles.
class FlatContentHolder : public GridContentHolder {
public:
    static constexpr const char* kClassId = "com.vy.grid.flat.holder";

    using GridContentHolder::GridContentHolder;

    const char* getClassId() const override;
    void createContent() override;
    /// Columns floor(W / w), at least one; pitch floor((W + 8) / columns);
    /// items centred in their pitch; the first row at 7.
    void layoutItems() override;
};

} // namespace VY
