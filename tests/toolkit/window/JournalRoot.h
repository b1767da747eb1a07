/*
 * Turns each input call on a root pane into a line of text, so a test can compare what arrived and
 * in which order. The mouse, key and modifier overrides write their entry first and then hand the
 * call to TopControlPane, whose result they return. Command calls differ: they are answered from
 * `performs` and end here.
 */
#pragma once

#include "toolkit/panes/TopControlPane.h"

#include <functional>
#include <string>
#include <vector>

namespace window_testing {

/// A root pane that writes what the window binding calls into a journal
/// ("down(x,y)", "key28", "mods:ctrl+command", ...) and then does what a root
/// does.
class JournalRoot : public TopControlPane {
public:
    explicit JournalRoot(const Rect& frame = Rect{0, 0, 700, 400}) : TopControlPane(frame) {}

    bool mouseDown(Point p, const Modifiers& mods, bool doubleClick, int button) override
    {
        note(std::string(doubleClick ? "double" : "down") + at(p));
        // The entry is already written, so a hook that throws leaves the press in the journal but
        // keeps it from the base class.
        if (onMouseDown) {
            onMouseDown();
        }
        return TopControlPane::mouseDown(p, mods, doubleClick, button);
    }
    void mouseUp(Point p) override
    {
        note("up" + at(p));
        TopControlPane::mouseUp(p);
    }
    void mouseDragged(Point p, float dx, float dy) override
    {
        note("dragged" + at(p));
        // The casts drop fractions toward zero; only the latest drag's delta is kept.
        lastDrag = {static_cast<int>(dx), static_cast<int>(dy)};
        TopControlPane::mouseDragged(p, dx, dy);
    }
    bool rightMouseDown(Point p, const Modifiers& mods, bool doubleClick) override
    {
        note("right" + at(p));
        return TopControlPane::rightMouseDown(p, mods, doubleClick);
    }
    void mouseWheel(Point p, const Modifiers& mods, double delta, int count) override
    {
        note("wheel" + std::to_string(delta));
        TopControlPane::mouseWheel(p, mods, delta, count);
    }
    bool keyDown(int key, const Modifiers& mods) override
    {
        note("key" + std::to_string(key));
        return TopControlPane::keyDown(key, mods);
    }
    bool keyUp(int key, const Modifiers& mods) override
    {
        note("keyUp" + std::to_string(key));
        return TopControlPane::keyUp(key, mods);
    }
    void modifiersChanged(const Modifiers& mods) override
    {
        // Five fixed positions, a dash for each modifier that is up: ctrl and command together
        // give "mods:-c-m-".
        std::string text = "mods:";
        text += mods.shift ? "s" : "-";
        text += mods.ctrl ? "c" : "-";
        text += mods.alt ? "a" : "-";
        text += mods.command ? "m" : "-";
        text += mods.space ? "p" : "-";
        note(text);
        TopControlPane::modifiersChanged(mods);
    }
    bool canPerformCommand(int command) override { return command == performs; }
    void performCommand(int command) override { note("command" + std::to_string(command)); }

    /// Journal entries that start with `prefix`.
    std::vector<std::string> entries(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& e : journal) {
            // Matches at position 0 only. "key" therefore also finds "keyUp17", and "key1" finds
            // "key127"; an empty prefix returns the whole journal.
            if (e.rfind(prefix, 0) == 0) {
                found.push_back(e);
            }
        }
        return found;
    }

    std::vector<std::string> journal;
    // The one command this root claims it can perform.
    int performs = -1;
    Point lastDrag;
    std::function<void()> onMouseDown;

private:
    static std::string at(Point p)
    {
        std::string text = "(";
        text += std::to_string(p.x);
        text += ',';
        text += std::to_string(p.y);
        text += ')';
        return text;
    }
    void note(const std::string& what) { journal.push_back(what); }
};

} // namespace window_testing
