#pragma once

#include "ControlsTestSupport.h"

#include "platform/KeyState.h"
#include "toolkit/controls/groups/ElementParamRow.h"
#include "toolkit/controls/groups/ParamCell.h"
#include "toolkit/controls/groups/ParamGroup.h"
#include "toolkit/controls/groups/ParamGroupDelegate.h"
#include "toolkit/params/Param.h"

#include <algorithm>
#include <string>
#include <vector>

namespace param_testing {

using controls_testing::RootFixture;

/// The lowest and the highest value of one channel (red) over a rectangle:
/// thin anti-aliased text never quite reaches its colour, but bounds it.
struct ChannelRange {
    int low = 255;
    int high = 0;
};

inline ChannelRange redRange(const ImageBuffer& image, const Rect& r)
{
    ChannelRange range;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const int red = static_cast<int>((image.pixel(x, y) >> 16) & 0xFFu);
            range.low = std::min(range.low, red);
            range.high = std::max(range.high, red);
        }
    }
    return range;
}

/// Journals the group's edit brackets as "began:key" and "ended:key".
struct RecordingDelegate : VY::ParamGroupDelegate {
    void onEditBegan(VY::ParamGroup*, VY::Param* param, VY::ParamCell*) override
    {
        events.push_back(std::string("began:") + (param != nullptr ? param->id() : "null"));
    }
    void onEditEnded(VY::ParamGroup*, VY::Param* param, VY::ParamCell*) override
    {
        events.push_back(std::string("ended:") + (param != nullptr ? param->id() : "null"));
    }
    int count(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }));
    }

    std::vector<std::string> events;
};

/// Holds the keys the test names down for its lifetime.
class HeldKeys {
public:
    explicit HeldKeys(std::vector<int> keys)
    {
        platform::setKeyStateSource(
            [keys](int key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); });
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
    ~HeldKeys() { platform::setKeyStateSource({}); }
};

/// A root with one parameter group at (10, 20), 250 wide, margin 0, with a
/// recording delegate; the shared label and reset cells are cleared before
/// and after each test.
class GroupFixture {
public:
    static constexpr Point kGroupAt{10, 20};

    explicit GroupFixture(int margin = 0) : fixture(Rect{0, 0, 500, 400})
    {
        ORV::ElementParamRow::labelCell.reset();
        ORV::ElementParamRow::resetCell.reset();
        group->margin = margin;
        group->delegate = &delegate;
        fixture.root.addChild(group, false);
    }
    GroupFixture(const GroupFixture&) = delete;
    GroupFixture& operator=(const GroupFixture&) = delete;
    ~GroupFixture()
    {
        ORV::ElementParamRow::labelCell.reset();
        ORV::ElementParamRow::resetCell.reset();
    }

    /// Appends an element row showing `param` in `cell` and lays out.
    SharedRef<VY::ParamRow> addRow(const SharedRef<VY::Param>& param, const SharedRef<VY::ParamCell>& cell)
    {
        auto* const row = new ORV::ElementParamRow(cell);
        const SharedRef<VY::ParamRow> ref(row);
        row->param = param;
        group->addRow(ref);
        group->layoutRows();
        return ref;
    }

    /// The window point of a row-local x in row `index` (rows 20 high, one
    /// pixel apart, no editor open above).
    Point at(int index, int x, int y = 10) const
    {
        return Point{kGroupAt.x + group->margin + x, kGroupAt.y + group->margin + index * 21 + y};
    }

    void click(Point window, const Modifiers& mods = {}) { fixture.click(window, mods); }
    void doubleClick(Point window)
    {
        fixture.click(window);
        fixture.press(window, Modifiers{}, true);
        fixture.release(window);
    }
    bool key(int code, const Modifiers& mods = {}) { return fixture.root.keyDown(code, mods); }
    void type(const std::string& text)
    {
        for (const char c : text) {
            key(c);
        }
    }

    RootFixture fixture;
    RecordingDelegate delegate;
    VY::ParamGroup* group = new VY::ParamGroup(Rect{kGroupAt.x, kGroupAt.y, kGroupAt.x + 250, kGroupAt.y + 1});
};

/// A cell that journals the calls it gets, with the row-local points, and
/// answers as told.
class JournalCell : public VY::ParamCell {
public:
    explicit JournalCell(std::string name, std::vector<std::string>* journal) : name_(std::move(name)), journal_(journal)
    {
    }

    bool canToggleEditor(VY::ParamGroup*, VY::ParamCell*, VY::Param*) override { return togglesEditor; }
    int cursorAt(VY::ParamGroup*, VY::Param*, VY::ParamRow*, WindowContext*, Point, const Modifiers&) override
    {
        return cursor;
    }
    void draw(VY::ParamGroup*, VY::Param*, VY::ParamRow*, std::uint8_t state, const Rect& r, ImageBuffer&,
              const Rect*) override
    {
        drawn.push_back(r);
        states.push_back(state);
    }
    int extendedEditorHeight() const override { return editorHeight; }
    bool mouseDown(VY::ParamGroup*, VY::Param*, WindowContext*, const Point& p, int clicks) override
    {
        note("down", p, clicks);
        return handlesPress;
    }
    bool mouseUp(VY::ParamGroup*, VY::Param*, WindowContext*, const Point& p) override
    {
        note("up", p, 0);
        return handlesPress;
    }
    bool mouseDragged(VY::ParamGroup*, VY::Param*, WindowContext*, const Point& p) override
    {
        note("dragged", p, 0);
        return handlesPress;
    }
    bool getTooltip(VY::ParamGroup*, VY::Param*, const Point&, std::string& out) override
    {
        out = name_ + " tip";
        return true;
    }

    bool handlesPress = true;
    bool togglesEditor = false;
    int cursor = 0;
    int editorHeight = 50;
    std::vector<Rect> drawn;
    std::vector<std::uint8_t> states;

private:
    void note(const char* what, const Point& p, int clicks)
    {
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a
        // chain of string additions here.
        std::string line = name_;
        line += ':';
        line += what;
        line += '(';
        line += std::to_string(p.x);
        line += ',';
        line += std::to_string(p.y);
        line += ')';
        if (clicks != 0) {
            line += 'x';
            line += std::to_string(clicks);
        }
        journal_->push_back(line);
    }

    std::string name_;
    std::vector<std::string>* journal_;
};

} // namespace param_testing
