#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/panes/ControlPane.h"
#include "toolkit/text/TitleString.h"

#include <cstdint>
#include <string>

/// The toolkit's single-line text field: text in the built-in bitmap font,
/// a blinking caret, a selection, caret keys, and the Edit commands through
/// the clipboard. Two actions report to the owner: the change action after
/// every change of the text, and the end action when editing ends with a
/// commit (Enter, or a click elsewhere).
///
/// In display mode (the default) an unfocused field shows only its text and
/// is entered by a double click or by holding the button 0.6 s; entering
/// selects all.
///
/// The text is UTF-8; the caret, the selection and the maximum length count
/// bytes, and the caret never stops inside a multi-byte character.
class TextEditor : public ControlPane, public TitleString {
public:
    using EditorAction = SharedRef<VY::ActionType<TextEditor>>;

    /// A text colour with the background it is drawn on.
    struct ColourPair {
        std::uint32_t text = 0;
        std::uint32_t background = 0;
    };

    static constexpr int kDefaultMaxLength = 200;
    static constexpr std::uint32_t kCaretPeriodMs = 400;
    static constexpr std::uint32_t kLongPressMs = 600;
    static constexpr std::uint32_t kCaretColour = 0xFF081864u;

    /// Edit command ids of the pane tree.
    enum Command : int { kCut = 0, kCopy = 1, kPaste = 2, kDelete = 3, kDuplicate = 4, kSelectAll = 5 };

    /// An empty field, caret 0, display mode, maximum length 200, no
    /// actions. `parent` is stored; the caller adds the field to it.
    TextEditor(ControlPane* parent, const Rect& frame);
    ~TextEditor() override;

    /// Restores the colour pairs and the caret colour.
    virtual void resetColours();
    /// Replaces the selection by `text` at the caret, less its control
    /// bytes and cut to what the maximum length leaves room for (never
    /// inside a character); fires the change action for each change.
    virtual void insertText(const std::string& text);
    /// The selected text, when there is a selection; `out` is left alone
    /// otherwise.
    virtual void copySelection(std::string& out);
    /// Keys that type a character: everything but 8, 13, 27, 28, 29, 127,
    /// codes below 32 and values that are no character.
    virtual bool isInsertable(int key);
    /// Drops the keyboard focus (when the field has it), committing or not.
    virtual void endEditing(bool commit);

    /// Erases a non-empty selection and fires the change action; the caret
    /// goes to its left end.
    void deleteSelection();
    /// The caret index nearest to a local x: the first character whose
    /// glyph middle lies at or right of x, else the text's length.
    int charIndexAt(int x) const;

    /// Replaces the text (caret and selection kept inside it) and fires the
    /// change action.
    void setTitle(const char* title) override;
    void getTitle(std::string& out) override;

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    void mouseDown(WindowContext* ctx, Point local) override;
    void mouseDragged(WindowContext* ctx, Point local) override;
    void mouseUp(WindowContext* ctx, Point local) override;
    /// Blinks the caret while focused; feeds the long press otherwise.
    void idle(WindowContext* ctx) override;
    /// 1 (the text cursor) inside a focused field, else 0.
    int mouseHover(WindowContext* ctx, Point local, const Modifiers& mods) override;
    void focusGained() override;
    void focusLost(bool commit) override;
    /// Typing, deleting and the caret keys; Enter and Escape are taken too
    /// (they act on release), so neither reaches the window's own keys.
    bool keyDown(WindowContext* ctx, int key, const Modifiers& mods) override;
    /// Enter ends editing with a commit, Escape without one.
    bool keyUp(WindowContext* ctx, int key, const Modifiers& mods) override;
    void performCommand(int command) override;
    bool canPerformCommand(int command) override;
    /// Takes the bound parameter's text when it differs.
    bool syncFromParameters() override;

    const std::string& text() const noexcept { return text_; }
    int caret() const noexcept { return caret_; }
    /// Signed: the selection runs from the caret over this many bytes, to
    /// the right when positive.
    int selectionLength() const noexcept { return selection_; }
    /// Places the caret and the selection (held inside the text).
    void setSelection(int caret, int length);
    void selectAll();
    int maxLength() const noexcept { return maxLength_; }
    /// 0 means unlimited.
    void setMaxLength(int length) noexcept { maxLength_ = length; }
    bool displayMode() const noexcept { return displayMode_; }
    void setDisplayMode(bool on) noexcept { displayMode_ = on; }
    bool caretVisible() const noexcept { return caretVisible_; }
    bool pressPending() const noexcept { return pressPending_; }
    /// The root's focus is this field.
    bool isFocused();

    /// Fired after every change of the text.
    EditorAction changeAction;
    /// Fired when a committing loss of focus ends editing.
    EditorAction endAction;

    ColourPair disabledColours;
    ColourPair displayColours;
    ColourPair selectedColours;
    ColourPair focusedColours;
    std::uint32_t caretColour = kCaretColour;

private:
    /// The selection as [first, last) byte indices inside the text.
    void selectionRange(int& first, int& last) const;
    void fireChange();
    /// Erases [first, last) and fires the change action.
    void erase(int first, int last);
    /// Toggles the caret when a period has passed; true when it did.
    bool blinkStep();
    /// Shows the caret now and starts a new period.
    void resetCaret();
    void takeFocus();
    int length() const noexcept { return static_cast<int>(text_.size()); }
    /// The start of the character before / after byte `index`.
    int previousBoundary(int index) const noexcept;
    int nextBoundary(int index) const noexcept;
    /// Collects a typed character the window delivers as its UTF-8 bytes,
    /// one key each; inserts it once its last byte has come.
    void typeUtf8Byte(int byte);

    std::string text_;
    /// The bytes of a typed character still waiting for the rest of it.
    std::string pendingBytes_;
    int caret_ = 0;
    int selection_ = 0;
    std::uint32_t lastToggle_ = 0;
    bool caretVisible_ = true;
    bool longPressRunning_ = false;
    std::uint32_t longPressStart_ = 0;
    bool pressPending_ = false;
    int maxLength_ = kDefaultMaxLength;
    bool displayMode_ = true;
};
