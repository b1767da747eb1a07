// Include circle with EditorDialogs: the editor's dialogs default to the GTK ones, which implement their interface.
#pragma once

#include "editor/library/EditorDialogs.h"

namespace ORV {

/// The desktop's message boxes and file dialogs (GTK), each modal over the
/// window that is active when it opens. Without a display every dialog
/// answers as if cancelled and a message box writes its text to the
/// standard error stream.
class GtkDialogs final : public EditorDialogs {
public:
    void showErrorMessage(const std::string& text) override;
    bool confirmOkCancel(const std::string& text) override;
    bool openFiles(std::vector<std::string>& out, const std::string& filter, bool multiSelect) override;
    bool saveFile(std::string& out, const std::string& defaultName, const std::string& filter,
                  const std::string& extension) override;
    bool chooseFolder(std::string& out) override;
};

} // namespace ORV
