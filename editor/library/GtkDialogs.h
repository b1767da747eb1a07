// Include circle with EditorDialogs: the editor's dialogs default to the GTK ones, which implement their interface.
#pragma once

#include "editor/library/EditorDialogs.h"

#include <string>

namespace ORV {

/// The desktop's message boxes and file dialogs (GTK), each modal over the
/// window that is active when it opens. The file and folder dialogs open on
/// a folder, as the system's common dialogs do: the folder of the last
/// choice made in one of them, else the user's documents folder. Without a
/// display every dialog answers as if cancelled and a message box writes
/// its text to the standard error stream.
class GtkDialogs final : public EditorDialogs {
public:
    void showErrorMessage(const std::string& text) override;
    bool confirmOkCancel(const std::string& text) override;
    bool openFiles(std::vector<std::string>& out, const std::string& filter, bool multiSelect) override;
    bool saveFile(std::string& out, const std::string& defaultName, const std::string& filter,
                  const std::string& extension) override;
    bool chooseFolder(std::string& out) override;

    /// The folder the next file or folder dialog opens on; empty when not
    /// even the home folder exists.
    std::string startFolder() const;

private:
    std::string lastFolder_;
};

} // namespace ORV
