/*
 * Moves text and images between the GTK clipboard and the program's own types, cleaning up text to
 * valid UTF-8 in both directions. Each operation first looks up the clipboard of the default
 * display and gives up when there is none. Reads wait for the clipboard's owner to answer, whereas
 * setting text only registers callbacks that hand out a stored copy on request.
 * ClipboardImageWatch asks without waiting and shares its state with the pending callback.
 */
#include "toolkit/text/Clipboard.h"

#include "core/ExceptionInfo.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Strings returned by GLib have to go back through g_free, not delete.
struct GFreeDeleter {
    void operator()(gchar* p) const noexcept { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

/// The clipboard of the default display, or null when GTK has none open.
GtkClipboard* systemClipboard()
{
    GdkDisplay* const display = gdk_display_get_default();
    if (display == nullptr) {
        return nullptr;
    }
    return gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
}

/// Valid UTF-8 of at most `limit` bytes of `text`, cut before a character
/// that would straddle the limit.
std::string boundedUtf8(const char* text, std::size_t length, std::size_t limit)
{
    const GCharPtr valid(g_utf8_make_valid(text, static_cast<gssize>(length)));
    // Measured again after the repair, because a replacement character takes three bytes and can
    // make the text longer than the input.
    const std::size_t validLength = std::strlen(valid.get());
    if (validLength <= limit) {
        return std::string(valid.get(), validLength);
    }
    const char* const start = valid.get();
    // The first byte of the character that would straddle the limit (a
    // continuation byte never starts one).
    const char* cut = start + limit;
    // Steps back over continuation bytes (10xxxxxx) to the start of their character. With limit 4
    // and "abc" followed by a two-byte character, byte 4 is a continuation byte, so the cut moves
    // to 3 and "abc" remains. A limit that already falls between characters stays put.
    while (cut > start && (static_cast<unsigned char>(*cut) & 0xC0u) == 0x80u) {
        --cut;
    }
    return std::string(start, static_cast<std::size_t>(cut - start));
}

// Runs each time someone requests the text, possibly long after setClipboardText returned, so it
// reads the heap copy and leaves it alive for further requests.
void provideText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer owner)
{
    const auto* text = static_cast<const std::string*>(owner);
    gtk_selection_data_set_text(selection, text->c_str(), static_cast<gint>(text->size()));
}

// Called once the clipboard drops this content, for instance when another program takes over; this
// ends the copy's life.
void forgetText(GtkClipboard*, gpointer owner)
{
    delete static_cast<std::string*>(owner);
}

struct PixbufDeleter {
    void operator()(GdkPixbuf* p) const noexcept { g_object_unref(p); }
};
using PixbufPtr = std::unique_ptr<GdkPixbuf, PixbufDeleter>;

/// Copies an 8-bit RGB or RGBA pixbuf into `out` as B, G, R, A. False for
/// any other layout, or when the buffer cannot be had.
bool copyPixbuf(GdkPixbuf* pixbuf, ImageBuffer& out)
{
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool rgb = gdk_pixbuf_get_colorspace(pixbuf) == GDK_COLORSPACE_RGB;
    // Everything the copy loop relies on is checked before the buffer is touched, so a rejected
    // layout leaves the output as it was.
    if (!rgb || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4) || width < 1 ||
        height < 1 || stride < width * channels) {
        return false;
    }
    try {
        out.allocate(width, height, false);
    } catch (const App::ExceptionInfo&) {
        return false;
    }
    const guint8* const pixels = gdk_pixbuf_read_pixels(pixbuf);
    for (int y = 0; y < height; ++y) {
        // Rows may be padded, so each one starts at a multiple of the stride, not of width *
        // channels. The product is widened before multiplying to keep a large image from
        // overflowing int.
        const guint8* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        std::uint8_t* outRow = out.pixelAt(0, y);
        for (int x = 0; x < width; ++x, in += channels, outRow += 4) {
            // Swaps red and blue: an RGB pixel 10, 20, 30 is stored as 30, 20, 10, 255.
            outRow[0] = in[2];
            outRow[1] = in[1];
            outRow[2] = in[0];
            outRow[3] = channels == 4 ? in[3] : 0xFF;
        }
    }
    return true;
}

} // namespace

bool getClipboardText(std::string& out)
{
    out.clear();
    GtkClipboard* const clipboard = systemClipboard();
    if (clipboard == nullptr) {
        return false;
    }
    // GTK runs the main loop while it waits, so other events and timers may be handled before this
    // returns.
    const GCharPtr text(gtk_clipboard_wait_for_text(clipboard));
    if (text == nullptr) {
        return false;
    }
    out = boundedUtf8(text.get(), std::strlen(text.get()), kMaxClipboardTextBytes);
    return true;
}

bool setClipboardText(const std::string& text)
{
    GtkClipboard* const clipboard = systemClipboard();
    if (clipboard == nullptr) {
        return false;
    }
    const GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    // The copy must outlive this call, because GTK asks for the text later.
    auto owned = std::make_unique<std::string>(valid.get());
    GtkTargetList* const list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, 0);
    gint count = 0;
    GtkTargetEntry* const targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    // On success the clipboard owns the copy and frees it through forgetText.
    const gboolean taken = gtk_clipboard_set_with_data(clipboard, targets, static_cast<guint>(count), provideText,
                                                       forgetText, owned.get());
    gtk_target_table_free(targets, count);
    // A refused clipboard never calls forgetText, so the copy is still ours and the unique_ptr
    // frees it on return.
    if (!taken) {
        return false;
    }
    // Gives up ownership without deleting; otherwise both this function and forgetText would free
    // the string.
    owned.release();
    return true;
}

bool clipboardHasText()
{
    GtkClipboard* const clipboard = systemClipboard();
    return clipboard != nullptr && gtk_clipboard_wait_is_text_available(clipboard) != FALSE;
}

bool getClipboardImage(ImageBuffer& out)
{
    GtkClipboard* const clipboard = systemClipboard();
    if (clipboard == nullptr) {
        return false;
    }
    const PixbufPtr pixbuf(gtk_clipboard_wait_for_image(clipboard));
    return pixbuf != nullptr && copyPixbuf(pixbuf.get(), out);
}

// `asking` is true while a request awaits its reply; `available` holds the answer of the latest
// reply.
struct ClipboardImageWatch::State {
    bool asking = false;
    bool available = false;
};

namespace {

void receiveTargets(GtkClipboard*, GdkAtom* atoms, gint count, gpointer data)
{
    // Takes over the heap-allocated shared_ptr that poll passed along, so it is freed on return.
    // It keeps the state alive even if the watch has been destroyed meanwhile. A null target list
    // counts as no image.
    const std::unique_ptr<std::shared_ptr<ClipboardImageWatch::State>> state(
        static_cast<std::shared_ptr<ClipboardImageWatch::State>*>(data));
    (*state)->asking = false;
    (*state)->available = atoms != nullptr && gtk_targets_include_image(atoms, count, FALSE) != FALSE;
}

} // namespace

ClipboardImageWatch::ClipboardImageWatch() : state_(std::make_shared<State>()) {}

ClipboardImageWatch::~ClipboardImageWatch() = default;

bool ClipboardImageWatch::poll()
{
    if (!state_->asking) {
        if (GtkClipboard* const clipboard = systemClipboard()) {
            // Set before the request, so that a reply delivered before the call returns is not
            // overwritten and later polls can ask again.
            state_->asking = true;
            gtk_clipboard_request_targets(clipboard, receiveTargets, new std::shared_ptr<State>(state_));
        } else {
            state_->available = false;
        }
    }
    return state_->available;
}
