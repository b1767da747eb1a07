/*
 * Keys, pointer events, clipboard commands and a bound parameter all end in a few text operations
 * (insertText, erase, setTitle) that change the UTF-8 bytes, settle caret and selection, and only
 * then fire the change action. That action runs synchronously and may delete the editor, so
 * methods with work left afterwards hold a PaneRef and test it. The selection is a signed byte
 * count from the caret, which stays put as the anchor while the other end moves; selectionRange
 * turns it into an ordered range. Idle calls drive both the caret's blinking and the long press
 * that opens a field in display mode.
 */
#include "toolkit/controls/text/TextEditor.h"

#include "platform/Clock.h"
#include "toolkit/controls/common/DrawMapping.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/params/Parameter.h"
#include "toolkit/text/BuiltinLabelFont.h"
#include "toolkit/text/Clipboard.h"
#include "toolkit/text/Labeler.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace {

// All these codes but 127 lie below 32, so the first test in isInsertable already refuses them as
// text.
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyLeft = 28;
constexpr int kKeyRight = 29;
constexpr int kKeyDelete = 127;
/// Text starts this far right of the field's left edge.
constexpr int kTextInset = 2;
constexpr int kLargestCodePoint = 0x10FFFF;

bool isContinuationByte(char c) noexcept
{
    // Continuation bytes have the form 10xxxxxx: 0xA9 masks to 0x80 and matches, while the lead
    // byte 0xC3 masks to 0xC0 and does not.
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

/// How many bytes the UTF-8 character that `lead` starts has; 0 for a byte
/// that starts none (a continuation byte or one UTF-8 never uses).
std::size_t utf8SequenceLength(int lead) noexcept
{
    // 0xC0 and 0xC1 could only start overlong forms, and bytes above 0xF4 only values past the
    // last code point. ASCII gives 0 as well, but typeUtf8Byte gets bytes from 0x80 up only.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

/// The UTF-8 bytes of a code point (single bytes below 128).
std::string encodeUtf8(int code)
{
    const auto c = static_cast<std::uint32_t>(code);
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Example: 0x20AC becomes E2 82 AC, from its top 4, middle 6 and low 6 bits. Surrogates
        // are not refused here; keyDown asks isInsertable first.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

/// The longest prefix of `text` of at most `room` bytes that does not end
/// inside a character.
std::size_t prefixFitting(const std::string& text, std::size_t room) noexcept
{
    if (text.size() <= room) {
        return text.size();
    }
    // text[cut] is the first byte left out; if it is a continuation byte, the cut splits a
    // character. For bytes 61 C3 A9 and room 2, text[2] is A9, so the cut moves back to 1 and the
    // whole character is dropped.
    std::size_t cut = room;
    while (cut > 0 && isContinuationByte(text[cut])) {
        --cut;
    }
    return cut;
}

/// Control bytes (line breaks, tabs, escapes, DEL) have no glyph and no place
/// in a one-line field: typing refuses them, so pasted text drops them too.
bool isControlByte(char c) noexcept
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20u || byte == 0x7Fu;
}

// The labeler is shared by the whole program, so its font is set again before each use here. The
// setting remains afterwards, and the reference sees any later change to it.
const Labeler& labelerWithBuiltinFont()
{
    Labeler& labeler = globalLabeler();
    labeler.font = builtinLabelFont();
    return labeler;
}

} // namespace

TextEditor::TextEditor(ControlPane* parent, const Rect& frame) : ControlPane(parent, frame)
{
    // During construction this virtual call reaches this class's own version, so a derived class
    // that overrides resetColours has to apply its colours itself.
    resetColours();
}

TextEditor::~TextEditor() = default;

void TextEditor::resetColours()
{
    disabledColours = {0xFF808080u, 0xFFFFFFFFu};
    displayColours = {0xFFCCCCCCu, 0xFF000000u};
    selectedColours = {0xFF000000u, 0xFFFFBB24u};
    // Also used for an unfocused field outside display mode; see the choice of pair in draw.
    focusedColours = {0xFF000000u, 0xFFFFFFFFu};
    caretColour = kCaretColour;
}

// Text and selection.

int TextEditor::previousBoundary(int index) const noexcept
{
    // Clamping lets callers pass an index outside the text. In the bytes 61 C3 A9, index 3 steps
    // back over A9 to 1, where the character starts.
    int i = std::clamp(index, 0, length());
    if (i == 0) {
        return 0;
    }
    --i;
    while (i > 0 && isContinuationByte(text_[static_cast<std::size_t>(i)])) {
        --i;
    }
    return i;
}

int TextEditor::nextBoundary(int index) const noexcept
{
    int i = std::clamp(index, 0, length());
    if (i == length()) {
        return i;
    }
    // The counterpart of previousBoundary: in the bytes 61 C3 A9, index 1 moves past A9 to 3, the
    // text's end.
    ++i;
    while (i < length() && isContinuationByte(text_[static_cast<std::size_t>(i)])) {
        ++i;
    }
    return i;
}

void TextEditor::selectionRange(int& first, int& last) const
{
    // The sum is made in 64 bits so that it cannot overflow, and both ends are clamped to the
    // text. Caret 5 with selection -3 gives [2, 5), or [2, 4) if the text is only 4 bytes long.
    const std::int64_t a = caret_;
    const std::int64_t b = std::int64_t{caret_} + selection_;
    first = static_cast<int>(std::clamp<std::int64_t>(std::min(a, b), 0, length()));
    last = static_cast<int>(std::clamp<std::int64_t>(std::max(a, b), 0, length()));
}

void TextEditor::setSelection(int caret, int length)
{
    caret_ = std::clamp(caret, 0, this->length());
    // The selection may reach back to byte 0 and forward to the end: with 10 bytes and the caret
    // at 4, a length of 20 becomes 6 and one of -9 becomes -4.
    selection_ = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{length}, -std::int64_t{caret_}, std::int64_t{this->length()} - caret_));
}

void TextEditor::selectAll()
{
    caret_ = 0;
    selection_ = length();
}

void TextEditor::fireChange()
{
    // The copy holds the action while it runs, since the callback may replace changeAction or
    // delete the editor. Callers must not touch members afterwards without a liveness check.
    const EditorAction action = changeAction;
    VY::invokeAction(action, this);
}

// Expects 0 <= first <= last <= length, as selectionRange delivers. Caret and selection are
// settled before the action fires, so the callback sees a consistent editor.
void TextEditor::erase(int first, int last)
{
    text_.erase(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
    caret_ = first;
    selection_ = 0;
    fireChange();
}

void TextEditor::deleteSelection()
{
    int first = 0;
    int last = 0;
    selectionRange(first, last);
    // An empty range changes no text, so no change action fires.
    if (first == last) {
        selection_ = 0;
        return;
    }
    erase(first, last);
}

void TextEditor::insertText(const std::string& given)
{
    std::string text = given;
    std::erase_if(text, isControlByte);
    // An empty `given` passes this test and still deletes the selection.
    if (text.empty() && !given.empty()) {
        return; // nothing insertable: the selection stays
    }
    const PaneRef<TextEditor> self(this);
    // Replacing a selection fires the change action twice, once here and once after the insertion.
    // The first callback may delete the editor or alter the text, hence the check and the renewed
    // clamping of the caret below.
    deleteSelection();
    if (!self.alive()) {
        return;
    }
    caret_ = std::clamp(caret_, 0, length());
    // Pastes are cut to what the maximum length leaves room for.
    const std::size_t room = maxLength_ > 0 ? static_cast<std::size_t>(std::max(0, maxLength_ - length()))
                                            : text.size();
    // With a maximum of 200 and 195 bytes present, 5 bytes of a paste may go in, or fewer if the
    // fifth would split a character. Text already over the maximum leaves room 0, and nothing is
    // inserted.
    const std::size_t count = prefixFitting(text, room);
    if (count == 0) {
        return;
    }
    text_.insert(static_cast<std::size_t>(caret_), text, 0, count);
    caret_ += static_cast<int>(count);
    selection_ = 0;
    fireChange();
}

void TextEditor::copySelection(std::string& out)
{
    int first = 0;
    int last = 0;
    selectionRange(first, last);
    if (first != last) {
        out = text_.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first));
    }
}

bool TextEditor::isInsertable(int key)
{
    if (key < 32 || key == kKeyLeft || key == kKeyRight || key == kKeyBackspace || key == kKeyDelete ||
        key == kKeyEnter || key == kKeyEscape) {
        return false;
    }
    // Characters only: no surrogate halves, nothing beyond Unicode.
    return key <= kLargestCodePoint && !(key >= 0xD800 && key <= 0xDFFF);
}

int TextEditor::charIndexAt(int x) const
{
    const Labeler& labeler = labelerWithBuiltinFont();
    // Example with glyphs 6 wide: the first one's middle is at 2 + 3 = 5, so x = 5 gives index 0,
    // while x = 6 goes on to the second, whose middle is at 11, and gives 1.
    std::int64_t start = kTextInset;
    for (int i = 0; i < length(); ++i) {
        const char c = text_[static_cast<std::size_t>(i)];
        if (isContinuationByte(c)) {
            continue; // the caret never stops inside a character
        }
        const int advance = labeler.advance(c);
        if (start + advance / 2 >= x) {
            return i;
        }
        start += advance;
    }
    return length();
}

void TextEditor::setTitle(const char* title)
{
    // Null counts as empty text. Neither the maximum length nor the control byte filter of
    // insertText applies here, and the change action fires even if the text is the same.
    text_ = title != nullptr ? title : "";
    caret_ = std::min(caret_, length());
    selection_ = 0;
    fireChange();
}

void TextEditor::getTitle(std::string& out)
{
    out = text_;
}

// Focus and caret.

bool TextEditor::isFocused()
{
    TopControlPane* const root = topPane();
    return root != nullptr && root->getFocus() == this;
}

void TextEditor::takeFocus()
{
    if (TopControlPane* const root = topPane(); root != nullptr && root->getFocus() != this) {
        root->setFocus(this, true);
    }
}

void TextEditor::endEditing(bool commit)
{
    // Only the field's own focus: ending an edit never takes another
    // pane's focus away.
    if (TopControlPane* const root = topPane(); root != nullptr && root->getFocus() == this) {
        root->clearFocus(commit);
    }
}

bool TextEditor::blinkStep()
{
    const std::uint32_t now = timeGetTime();
    // Unsigned: a clock that wrapped still counts as a full period.
    if (now - lastToggle_ < kCaretPeriodMs) {
        return false;
    }
    // One toggle however many periods have passed, so a long pause between idle calls does not
    // cause a burst of blinking.
    caretVisible_ = !caretVisible_;
    lastToggle_ = now;
    return true;
}

void TextEditor::resetCaret()
{
    caretVisible_ = true;
    lastToggle_ = timeGetTime();
}

void TextEditor::focusGained()
{
    // Outside display mode the caret and selection stay as they were; a click then places the
    // caret in mouseDown.
    if (displayMode_) {
        selectAll();
    }
    resetCaret();
    setNeedsRedraw(true);
}

void TextEditor::focusLost(bool commit)
{
    const PaneRef<TextEditor> self(this);
    if (commit) {
        // The parameter takes the value before the end action runs, so the owner's callback finds
        // it already updated.
        if (Parameter* const parameter = boundParameter(0)) {
            parameter->acceptValue(parameter->parse(text_));
        }
        const EditorAction action = endAction;
        VY::invokeAction(action, this);
        if (!self.alive()) {
            return;
        }
    }
    // Outside display mode draw shows the selection even without focus, so it has to be cleared
    // here.
    if (!displayMode_) {
        caret_ = 0;
        selection_ = 0;
        resetCaret();
    }
    // Shows the parameter's own text again: after a commit, the value as it accepted it; without
    // one, the old value in place of the typed text. With no bound parameter the typed text stays.
    // Syncing can fire the change action, hence the check below.
    syncFromParameters();
    if (self.alive()) {
        setNeedsRedraw(true);
    }
}

void TextEditor::idle(WindowContext*)
{
    const std::uint32_t now = timeGetTime();
    if (isFocused()) {
        longPressRunning_ = false;
        if (isVisible() && isEnabled() && blinkStep()) {
            setNeedsRedraw(true);
        }
        return;
    }
    if (!pressPending_) {
        longPressRunning_ = false;
        return;
    }
    // The first idle call after the press starts the clock, so the hold is measured from there and
    // not from mouseDown. A drag or release clears pressPending_ and ends the wait.
    if (!longPressRunning_) {
        longPressRunning_ = true;
        longPressStart_ = now;
        return;
    }
    if (now - longPressStart_ >= kLongPressMs) {
        longPressRunning_ = false;
        pressPending_ = false;
        takeFocus();
        selectAll();
        setNeedsRedraw(true);
    }
}

// Pointer.

void TextEditor::mouseDown(WindowContext*, Point local)
{
    // In display mode a plain press does not take focus yet; it only arms the long press that idle
    // completes.
    if (!isFocused() && displayMode_) {
        if (wasDoubleClick()) {
            takeFocus();
        } else if (ctrlWasDown() || commandWasDown()) {
            endTracking();
            refresh();
        } else {
            pressPending_ = true;
        }
        return;
    }
    const PaneRef<TextEditor> self(this);
    // Taking focus can run other panes' code, which may delete this editor. It comes before the
    // caret is placed because focusGained may select all, which would undo the click.
    takeFocus();
    if (!self.alive()) {
        return;
    }
    if (wasDoubleClick()) {
        selectAll();
    } else {
        const int index = charIndexAt(local.x);
        if (shiftWasDown()) {
            // The caret is the fixed end: with the caret at 8, a shift click at index 3 gives -5,
            // which selects [3, 8).
            selection_ = index - caret_;
        } else {
            caret_ = index;
            selection_ = 0;
        }
        resetCaret();
    }
    setNeedsRedraw(true);
}

void TextEditor::mouseDragged(WindowContext*, Point local)
{
    pressPending_ = false;
    if (isFocused()) {
        selection_ = charIndexAt(local.x) - caret_;
        setNeedsRedraw(true);
    }
}

void TextEditor::mouseUp(WindowContext*, Point)
{
    pressPending_ = false;
}

int TextEditor::mouseHover(WindowContext*, Point local, const Modifiers&)
{
    return isFocused() && containsPoint(local) ? 1 : 0;
}

// Keys and commands.

void TextEditor::typeUtf8Byte(int byte)
{
    const auto c = static_cast<char>(byte);
    // A new lead byte drops whatever unfinished character was waiting.
    if (utf8SequenceLength(byte) > 0) {
        pendingBytes_.assign(1, c);
        return;
    }
    if (pendingBytes_.empty() || !isContinuationByte(c)) {
        pendingBytes_.clear(); // a byte of no character
        return;
    }
    pendingBytes_ += c;
    // The stored lead byte tells how many bytes are due: after C3 the single byte A9 completes the
    // pair, while E2 needs two more.
    if (pendingBytes_.size() < utf8SequenceLength(static_cast<unsigned char>(pendingBytes_.front()))) {
        return;
    }
    // Emptied before insertText, whose change action may run other code or delete the editor.
    const std::string character = std::exchange(pendingBytes_, std::string());
    // GLib takes only a character's shortest form, and no surrogate halves
    // or code points beyond Unicode (it answers a negative value then).
    const gunichar code =
        g_utf8_get_char_validated(character.data(), static_cast<gssize>(character.size()));
    // GLib's negative results become huge values as unsigned gunichar, so the upper bound refuses
    // them too, for instance for the overlong E0 80 80.
    if (code < 0x110000u && isInsertable(static_cast<int>(code))) {
        insertText(character);
    }
}

bool TextEditor::keyDown(WindowContext*, int key, const Modifiers& mods)
{
    const PaneRef<TextEditor> self(this);
    if (key >= 0x80 && key <= 0xFF) {
        // Typed characters beyond ASCII arrive as their UTF-8 bytes.
        typeUtf8Byte(key);
        if (self.alive()) {
            setNeedsRedraw(true);
        }
        return true;
    }
    // A key outside 0x80 to 0xFF abandons a half-received character, so its bytes cannot join a
    // later one.
    pendingBytes_.clear();
    if (key == kKeyEnter || key == kKeyEscape) {
        // They act on release (keyUp); their press is the field's too, so
        // that a key typed into the field never reaches the window's keys.
        return true;
    }
    int first = 0;
    int last = 0;
    selectionRange(first, last);
    if (isInsertable(key)) {
        insertText(encodeUtf8(key));
    } else if (key == kKeyBackspace || key == kKeyDelete) {
        // Both keys remove the character before the caret.
        if (first != last) {
            erase(first, last);
        } else if (caret_ > 0) {
            // Removes a whole character: with bytes 61 C3 A9 and the caret at 3 it erases [1, 3).
            erase(previousBoundary(caret_), std::min(caret_, length()));
        }
        if (self.alive()) {
            resetCaret();
        }
    } else if (key == kKeyLeft) {
        if (mods.shift) {
            if (first > 0) {
                // The caret stays and the far end moves by one character: in ASCII text, caret 5
                // with selection -2 has its far end at 3, which goes to 2, giving -3.
                selection_ = previousBoundary(caret_ + selection_) - caret_;
            }
        } else if (first == last) {
            caret_ = previousBoundary(caret_);
        } else {
            // Without shift an existing selection collapses to its left end, with no further step;
            // the right key does the same at the right end.
            caret_ = first;
            selection_ = 0;
        }
        resetCaret();
    } else if (key == kKeyRight) {
        if (mods.shift) {
            if (last < length()) {
                selection_ = nextBoundary(caret_ + selection_) - caret_;
            }
        } else if (first == last) {
            caret_ = nextBoundary(caret_);
        } else {
            caret_ = last;
            selection_ = 0;
        }
        resetCaret();
    } else {
        // A key with no use here, such as code 9, is reported as not handled.
        return false;
    }
    if (self.alive()) {
        setNeedsRedraw(true);
    }
    return true;
}

bool TextEditor::keyUp(WindowContext*, int key, const Modifiers&)
{
    if (key == kKeyEnter) {
        endEditing(true);
        return true;
    }
    if (key == kKeyEscape) {
        endEditing(false);
        return true;
    }
    return false;
}

bool TextEditor::canPerformCommand(int command)
{
    if (!isFocused() || !isVisible() || !isEnabled()) {
        return false;
    }
    switch (command) {
    case kCut:
    case kCopy:
    case kDelete: {
        int first = 0;
        int last = 0;
        selectionRange(first, last);
        return first != last;
    }
    case kPaste:
        return clipboardHasText();
    case kSelectAll:
        return true;
    default:
        return false;
    }
}

void TextEditor::performCommand(int command)
{
    // Repeats the state test of canPerformCommand, so a command sent without asking first has no
    // effect on an unfocused, hidden or disabled field.
    if (!isFocused() || !isVisible() || !isEnabled()) {
        return;
    }
    const PaneRef<TextEditor> self(this);
    switch (command) {
    case kCut:
    case kCopy: {
        std::string selected;
        copySelection(selected);
        // With nothing selected the clipboard keeps its content, and the deletion for a cut then
        // does nothing either.
        if (!selected.empty()) {
            setClipboardText(selected);
        }
        if (command == kCut) {
            deleteSelection();
        }
        break;
    }
    case kPaste: {
        std::string pasted;
        if (getClipboardText(pasted) && !pasted.empty()) {
            insertText(pasted);
        }
        break;
    }
    case kDelete:
        deleteSelection();
        break;
    case kSelectAll:
        selectAll();
        break;
    default:
        return;
    }
    if (self.alive()) {
        setNeedsRedraw(true);
    }
}

bool TextEditor::syncFromParameters()
{
    const Parameter* const parameter = boundParameter(0);
    if (parameter == nullptr) {
        return false;
    }
    std::string text;
    parameter->getText(text);
    // Equal text ends here, so repeated syncs neither fire the change action nor drop the
    // selection.
    if (text == text_) {
        return false;
    }
    setTitle(text.c_str());
    // setTitle may have led to the editor's deletion, so only a constant is returned.
    return true;
}

// Drawing.

void TextEditor::draw(const Rect& localRect, ImageBuffer* buffer, const Point& at)
{
    if (buffer == nullptr) {
        return;
    }
    const VY::DrawMapping map(localRect, at);
    Rect local;
    getBounds(local);
    const Rect b = map.toBuffer(local);
    const bool enabled = isEnabled();
    const bool focused = isFocused();
    const int alpha = enabled ? 256 : 128;
    const ColourPair& pair = !enabled ? disabledColours : (focused || !displayMode_ ? focusedColours : displayColours);
    const Labeler& labeler = labelerWithBuiltinFont();
    const int glyphHeight = LabelFont(labeler.font).glyphHeight();
    // The shift rounds down for negative differences too. A glyph height of 8 in a field 16 high
    // gives an offset of 4 + 1 = 5. For editing, y below never rises above the field's top.
    const int centredY = b.top + ((b.height() - glyphHeight) >> 1) + 1;

    if (!focused && displayMode_) {
        buffer->drawLabelText(text_.c_str(), b.left + kTextInset, centredY, false, pair.text, pair.background,
                              &map.clip, alpha);
        return;
    }
    Rect background = b;
    buffer->fillRect(background, pair.background, 256, &map.clip);
    int first = 0;
    int last = 0;
    selectionRange(first, last);
    const int y = std::max(b.top, centredY);
    // Positions add up in 64 bits because a long text may run past the int range; drawGlyph gets
    // the value capped at INT32_MAX.
    std::int64_t x = std::int64_t{b.left} + kTextInset;
    std::int64_t caretX = x;
    for (int i = 0; i < length(); ++i) {
        if (i == caret_) {
            caretX = x;
        }
        const char c = text_[static_cast<std::size_t>(i)];
        const ColourPair& glyph = i >= first && i < last ? selectedColours : pair;
        buffer->drawGlyph(static_cast<signed char>(c), static_cast<int>(std::min<std::int64_t>(x, INT32_MAX)), y,
                          glyph.text, glyph.background, false, &map.clip, alpha);
        x += labeler.advance(c);
    }
    // The loop meets the caret only in front of a byte, so a caret at the end, or in an empty
    // text, is placed here.
    if (caret_ >= length()) {
        caretX = x;
    }
    // Over the glyphs, which paint their whole cells.
    if (focused && caretVisible_ && first == last && caretX < INT32_MAX) {
        // One pixel wide and one row shorter than the glyph at top and bottom: y = 5 with glyph
        // height 10 gives 6 to 14. The INT32_MAX test above keeps caretX + 1 from overflowing.
        Rect caret{static_cast<int>(caretX), y + 1, static_cast<int>(caretX) + 1, y + glyphHeight - 1};
        buffer->fillRect(caret, caretColour, 256, &map.clip);
    }
}
