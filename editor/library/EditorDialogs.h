// Include circle with GtkDialogs: the editor's dialogs default to the GTK ones, which implement their interface.
#pragma once

#include <string>
#include <vector>

namespace ORV {

/// The editor window's title, which its message boxes carry too.
inline constexpr const char* kEditorWindowTitle = "Zarnel Orvane Vantorel";

/// What the editor asks of the user outside its own window: message boxes
/// and the common file and folder dialogs. Each call blocks until the user
/// answers. The process uses the desktop's dialogs unless a test puts its
/// own answers in their place.
class EditorDialogs {
public:
    EditorDialogs() = default;
    EditorDialogs(const EditorDialogs&) = delete;
    EditorDialogs& operator=(const EditorDialogs&) = delete;
    virtual ~EditorDialogs() = default;

    /// An error message with the editor's title and OK.
    virtual void showErrorMessage(const std::string& text) = 0;
    /// A question with OK and Cancel; true for OK.
    virtual bool confirmOkCancel(const std::string& text) = 0;
    /// The open dialog for `filter` (see dialogFilter; empty: no filter):
    /// appends the chosen paths to `out`; false when cancelled.
    virtual bool openFiles(std::vector<std::string>& out, const std::string& filter, bool multiSelect) = 0;
    /// The save dialog, which asks before replacing a file: the chosen path
    /// in `out`; false when cancelled.
    virtual bool saveFile(std::string& out, const std::string& defaultName, const std::string& filter,
                          const std::string& extension) = 0;
    /// The folder browser titled "Save": the chosen folder and a final "/"
    /// in `out`; false when cancelled.
    virtual bool chooseFolder(std::string& out) = 0;
};

/// The process's dialogs.
EditorDialogs& editorDialogs();
/// Puts `dialogs` (owned by the caller) in place of the desktop's; null
/// brings the desktop's back.
void setEditorDialogs(EditorDialogs* dialogs) noexcept;

/// The filter of the file dialogs for an extension list: "qfp" gives
/// "Lens Flare Presets (*.qfp)|*.qfp||", one other extension e gives
/// "e files (*.e)|*.e||", a ';'-separated list gives
/// "Vantorel Files (*.a;*.b)|*.a;*.b||"; null gives "".
std::string dialogFilter(const char* extensions);

/// The calls the panels make.
void showErrorMessage(const std::string& text);
bool confirmOkCancel(const std::string& text);
bool openFileDialog(std::vector<std::string>& out, const char* extensions, bool multiSelect);
bool saveFileDialog(std::string& out, const std::string& defaultName, const char* extension);
bool chooseFolderDialog(std::string& out);

} // namespace ORV
