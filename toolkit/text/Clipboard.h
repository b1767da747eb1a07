#pragma once

#include <cstddef>
#include <string>

// The system clipboard's text, through GTK on the display the toolkit's
// windows use. UI thread only; GTK must have been initialised (the window
// binding does that). Text is UTF-8 on both sides.

/// The most bytes of clipboard text a read keeps: pasting a huge text cuts
/// it here (at a character boundary) instead of holding all of it.
inline constexpr std::size_t kMaxClipboardTextBytes = std::size_t{1} << 20;

/// Reads the clipboard's text into `out`, made valid UTF-8 and cut to at
/// most kMaxClipboardTextBytes. False, with `out` emptied, when there is no
/// display, the clipboard holds no text or its owner does not deliver it.
bool getClipboardText(std::string& out);

/// Puts `text` (invalid UTF-8 sequences replaced) on the clipboard. False
/// when there is no display or the clipboard cannot be taken.
bool setClipboardText(const std::string& text);

/// True when the clipboard offers text; false without a display.
bool clipboardHasText();
