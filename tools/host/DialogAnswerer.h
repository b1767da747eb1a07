#pragma once

#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace standin {

/// What a dialog showed when it was answered.
struct SeenDialog {
    std::string title;
    /// The text of its field and whether all of it was selected, with the
    /// field holding the focus.
    std::string fieldText;
    bool fieldAllSelected = false;
    bool fieldFocused = false;
    bool modal = false;
    /// The window it was kept above (null: none).
    GtkWidget* transientFor = nullptr;
    /// The size of its picture (0 x 0 without one).
    int pictureWidth = 0;
    int pictureHeight = 0;
};

/// Answers the next dialog with a given title that the effect opens, as a
/// user would: OK with a text typed into its field, or Cancel. It watches
/// the program's windows from the GLib main loop, which the dialog's own
/// modal loop runs, and answers through the dialog's buttons. A dialog of
/// that title it cannot answer is closed after a while.
class DialogAnswerer {
public:
    /// OK with `text` in the field, or (no text) Cancel.
    DialogAnswerer(std::string title, std::optional<std::string> text);
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;
    ~DialogAnswerer();

    /// The dialog answered, once it has been.
    const std::optional<SeenDialog>& seen() const noexcept { return seen_; }

private:
    static int poll(void* self);
    bool answer(GtkWidget* dialog);

    std::string title_;
    std::optional<std::string> text_;
    std::optional<SeenDialog> seen_;
    unsigned source_ = 0;
    int attempts_ = 0;
};

} // namespace standin
