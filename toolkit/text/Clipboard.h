#pragma once

#include <cstddef>
#include <memory>
#include <string>

class ImageBuffer;

// The system clipboard's text and images, through GTK on the display the toolkit's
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

/// Reads the clipboard's image straight into `out` (B, G, R, A, straight
/// alpha; opaque when the image has no alpha), whatever format its owner
/// offers it in. False when there is no display, the clipboard holds no
/// image or its owner does not deliver it (`out` left as it was), or when
/// the image is too large to hold (`out` released).
bool getClipboardImage(ImageBuffer& out);

/// Whether the clipboard offers an image, learnt without blocking: each
/// poll asks the clipboard's owner for its formats unless a question is
/// still open, and answers with the latest reply (false before the first).
/// Replies arrive through the main loop. UI thread only.
class ClipboardImageWatch {
public:
    ClipboardImageWatch();
    ClipboardImageWatch(const ClipboardImageWatch&) = delete;
    ClipboardImageWatch& operator=(const ClipboardImageWatch&) = delete;
    ~ClipboardImageWatch();

    bool poll();

    /// What an open question shares with the watch.
    struct State;

private:
    /// Shared with a question still open, which may outlive the watch.
    std::shared_ptr<State> state_;
};
