/*
 * Routes the editor's message boxes and file dialogs to one EditorDialogs object: the replacement,
 * or else the GTK dialogs, built when first needed. The free functions look that object up on each
 * call, so a replacement counts from the next call on. Only its address is kept, so it must
 * outlive its use here.
 */
#include "editor/library/EditorDialogs.h"

#include "editor/library/GtkDialogs.h"

#include <algorithm>
#include <string_view>

namespace ORV {

namespace {

EditorDialogs*& replacement() noexcept
{
    static EditorDialogs* dialogs = nullptr;
    return dialogs;
}

} // namespace

EditorDialogs& editorDialogs()
{
    if (EditorDialogs* dialogs = replacement()) {
        return *dialogs;
    }
    static GtkDialogs desktop;
    return desktop;
}

void setEditorDialogs(EditorDialogs* dialogs) noexcept
{
    replacement() = dialogs;
}

std::string dialogFilter(const char* extensions)
{
    if (extensions == nullptr) {
        return {};
    }
    const std::string_view list(extensions);
    if (list == "qfp") {
        return "Lens Flare Presets (*.qfp)|*.qfp||";
    }
    if (list.find(';') == std::string_view::npos) {
        const std::string e(list);
        return e + " files (*." + e + ")|*." + e + "||";
    }
    std::string patterns;
    std::size_t start = 0;
    while (start <= list.size()) {
        // After the last ';' find gives npos, which min turns into the list's end; start then
        // passes the size and the loop stops. For "a;b" end is 1, then 3, and the patterns become
        // "*.a;*.b".
        const std::size_t end = std::min(list.find(';', start), list.size());
        if (!patterns.empty()) {
            patterns += ';';
        }
        patterns += "*.";
        patterns += list.substr(start, end - start);
        start = end + 1;
    }
    return "Vantorel Files (" + patterns + ")|" + patterns + "||";
}

void showErrorMessage(const std::string& text)
{
    editorDialogs().showErrorMessage(text);
}

bool confirmOkCancel(const std::string& text)
{
    return editorDialogs().confirmOkCancel(text);
}

bool openFileDialog(std::vector<std::string>& out, const char* extensions, bool multiSelect)
{
    editorDialogs().openFiles(out, dialogFilter(extensions), multiSelect);
    return !out.empty();
}

bool saveFileDialog(std::string& out, const std::string& defaultName, const char* extension)
{
    return editorDialogs().saveFile(out, defaultName, dialogFilter(extension), extension != nullptr ? extension : "");
}

bool chooseFolderDialog(std::string& out)
{
    return editorDialogs().chooseFolder(out);
}

} // namespace ORV
