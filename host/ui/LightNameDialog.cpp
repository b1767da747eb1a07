/*
 * Asks for a light name in a modal GTK dialog and writes it back only when the dialog ends with
 * OK. The display is opened first, then the widgets are put at fixed places computed from dialog
 * units, with a picture decoded from embedded bytes. The button handlers turn clicks into dialog
 * responses, which end the modal loop; the entry is then read before the dialog is destroyed. The
 * style sheet is installed once and shared by later dialogs.
 */
#include "host/ui/LightNameDialog.h"

#include "host/params/LightNameData.h"
#include "render/pixels/QFFreeImageInit.h"
#include "toolkit/window/NativeDisplay.h"

#include <FreeImage.h>
#include <gtk/gtk.h>

// Defined by the assembler file that embeds the generated bitmap.
extern "C" const std::uint8_t orvLightNameDialogArt[];
extern "C" const std::uint64_t orvLightNameDialogArtSize;

std::span<const std::uint8_t> lightNameDialogArt() noexcept
{
    // The array is declared without a bound, so its length has to come from the separate size
    // symbol.
    return {orvLightNameDialogArt, static_cast<std::size_t>(orvLightNameDialogArtSize)};
}

namespace {

// The dialog is laid out in dialog units of its 8-point font: a character
// cell of 6 x 13 pixels is 4 units wide and 8 units high (rounded as the
// system's MulDiv rounds).
int unitsX(int units)
{
    // Adding half the divisor rounds to nearest for the non-negative units used here: the dialog's
    // 413 units give 2480 / 4 = 620 pixels.
    return (units * 6 + 2) / 4;
}
int unitsY(int units)
{
    // The same rounding with 8 as divisor: 151 units give 1967 / 8 = 245 pixels.
    return (units * 13 + 4) / 8;
}

// A position within the fixed container and a size, both in dialog units until place converts
// them.
struct Placement {
    int x;
    int y;
    int width;
    int height;
};

// Where the parts lie, in dialog units.
constexpr Placement kDialog{0, 0, 413, 151};
// OK ends at unit 350 and Cancel starts at 357, a gap of 7; moving or widening one means checking
// the other.
constexpr Placement kOkButton{300, 123, 50, 14};
constexpr Placement kCancelButton{357, 123, 50, 14};
constexpr Placement kNameField{82, 100, 324, 14};
// Ends at unit 78, four short of the name field at 82; the label's text is right-aligned towards
// it.
constexpr Placement kNameLabel{7, 102, 71, 12};

// Must stay equal to the #orv-light-name selectors in the style sheet, or none of the rules apply.
constexpr const char* kStyleName = "orv-light-name";
// Light grey on near black for the dialog, its buttons and its texts; the
// name field keeps the system's colours.
constexpr const char* kStyle = "#orv-light-name, #orv-light-name fixed, #orv-light-name label {"
                               " background-color: #161616; color: #D9D9D9; }"
                               "#orv-light-name button { background-image: none; background-color: #161616;"
                               " color: #D9D9D9; }"
                               "#orv-light-name button label { color: #D9D9D9; }";

void installStyleOnce(GtkWidget* dialog)
{
    // The provider is attached to the screen, not to one dialog, so without this flag every dialog
    // opened would add another copy.
    static bool installed = false;
    if (installed) {
        return;
    }
    GtkCssProvider* const provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kStyle, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(dialog), GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen's style list holds its own reference, so the local one can go.
    g_object_unref(provider);
    installed = true;
}

/// The picture as a pixbuf: the embedded 24-bit bitmap, rows top-down.
/// Null when the bytes are not that bitmap.
GdkPixbuf* artPixbuf()
{
    initFreeImageOnce();
    const std::span<const std::uint8_t> bytes = lightNameDialogArt();
    // FreeImage takes a non-const pointer, but loading only reads from the bytes.
    FIMEMORY* const memory = FreeImage_OpenMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    FIBITMAP* const bitmap = memory != nullptr ? FreeImage_LoadFromMemory(FIF_BMP, memory, 0) : nullptr;
    if (memory != nullptr) {
        // The bitmap is a decoded copy, so the memory stream can be closed before the pixels are
        // used.
        FreeImage_CloseMemory(memory);
    }
    if (bitmap == nullptr) {
        return nullptr;
    }
    GdkPixbuf* pixbuf = nullptr;
    // The copy loop reads exactly this many rows and 3 bytes per pixel, so a bitmap of another
    // size or depth must not reach it; the result then stays null.
    if (FreeImage_GetWidth(bitmap) == kLightNameArtWidth && FreeImage_GetHeight(bitmap) == kLightNameArtHeight &&
        FreeImage_GetBPP(bitmap) == 24) {
        pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, kLightNameArtWidth, kLightNameArtHeight);
    }
    if (pixbuf != nullptr) {
        guchar* const pixels = gdk_pixbuf_get_pixels(pixbuf);
        // Rows may be padded beyond width * 3 bytes, so each target row is found from the stride
        // and not by running on from the last.
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        for (int y = 0; y < kLightNameArtHeight; ++y) {
            // FreeImage keeps the bottom row first, in B, G, R order.
            const BYTE* source = FreeImage_GetScanLine(bitmap, kLightNameArtHeight - 1 - y);
            guchar* target = pixels + static_cast<std::ptrdiff_t>(y) * stride;
            for (int x = 0; x < kLightNameArtWidth; ++x, source += 3, target += 3) {
                target[0] = source[FI_RGBA_RED];
                target[1] = source[FI_RGBA_GREEN];
                target[2] = source[FI_RGBA_BLUE];
            }
        }
    }
    // Reached with or without a pixbuf. The caller owns the reference returned and has to drop it.
    FreeImage_Unload(bitmap);
    return pixbuf;
}

void place(GtkWidget* fixed, GtkWidget* child, const Placement& p)
{
    // GTK treats the request as a minimum: a widget whose theme needs more room grows past its
    // placement.
    gtk_widget_set_size_request(child, unitsX(p.width), unitsY(p.height));
    gtk_fixed_put(GTK_FIXED(fixed), child, unitsX(p.x), unitsY(p.y));
}

void respondOk(GtkButton*, gpointer dialog)
{
    // The buttons sit in the fixed container, not in the dialog's action area, so their clicks
    // must be turned into responses by hand.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
}

void respondCancel(GtkButton*, gpointer dialog)
{
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
}

/// Once shown: the name field has the focus with all of its text selected.
void focusField(GtkWidget*, gpointer entry)
{
    gtk_widget_grab_focus(GTK_WIDGET(entry));
    // An end of -1 means up to the end of the text, so typing replaces the old name.
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
}

} // namespace

bool runLightNameDialog(void* parent, std::string& name)
{
    // GTK needs an open display before any widget is made. Failure returns the same as Cancel,
    // with the name untouched.
    if (!VY::openNativeDisplay()) {
        return false;
    }
    GtkWindow* const owner = parent != nullptr ? GTK_WINDOW(parent) : nullptr;
    GtkWidget* const dialog = gtk_dialog_new();
    gtk_widget_set_name(dialog, kStyleName);
    installStyleOnce(dialog);
    gtk_window_set_title(GTK_WINDOW(dialog), kLightNameDialogTitle);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    if (owner != nullptr) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), owner);
    }
    gtk_window_set_position(GTK_WINDOW(dialog), owner != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);

    GtkWidget* const fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, unitsX(kDialog.width), unitsY(kDialog.height));
    // Without the picture the dialog still opens and works.
    if (GdkPixbuf* const art = artPixbuf()) {
        GtkWidget* const picture = gtk_image_new_from_pixbuf(art);
        // The image widget keeps its own reference to the pixbuf.
        g_object_unref(art);
        gtk_fixed_put(GTK_FIXED(fixed), picture, 0, 0);
    }
    GtkWidget* const label = gtk_label_new("Name to match:");
    gtk_label_set_xalign(GTK_LABEL(label), 1.0f);
    place(fixed, label, kNameLabel);
    GtkWidget* const entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(entry), name.c_str());
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    place(fixed, entry, kNameField);
    GtkWidget* const ok = gtk_button_new_with_label("OK");
    place(fixed, ok, kOkButton);
    GtkWidget* const cancel = gtk_button_new_with_label("Cancel");
    place(fixed, cancel, kCancelButton);
    g_signal_connect(ok, "clicked", G_CALLBACK(&respondOk), dialog);
    g_signal_connect(cancel, "clicked", G_CALLBACK(&respondCancel), dialog);

    GtkWidget* const content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 0);
    gtk_box_pack_start(GTK_BOX(content), fixed, FALSE, FALSE, 0);
    // A widget must be allowed to be the default before it is made so. With activates-default set
    // on the entry, Enter there then presses OK.
    gtk_widget_set_can_default(ok, TRUE);
    gtk_window_set_default(GTK_WINDOW(dialog), ok);
    gtk_widget_show_all(fixed);
    // Connected while the dialog is still hidden: only its contents have been shown so far, and
    // gtk_dialog_run shows the dialog itself.
    g_signal_connect(dialog, "show", G_CALLBACK(&focusField), entry);

    // Closing the window or pressing Escape gives another response than OK and so counts as
    // Cancel.
    const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (accepted) {
        // The text belongs to the entry, so it is copied out before the dialog is destroyed.
        name = std::string(fittedLightName(gtk_entry_get_text(GTK_ENTRY(entry))));
    }
    gtk_widget_destroy(dialog);
    return accepted;
}
