/*
 * Answers the editor's dialog calls from values a test sets beforehand, so no window opens and
 * nothing waits for a user. Each call logs its question before it looks at its answer, which is
 * why cancelled dialogs are logged too. Answers are not used up: they serve later calls until the
 * test changes them. Registration does not nest, since destruction leaves no dialogs registered,
 * so two lifetimes should not overlap.
 */
#pragma once

#include "editor/library/EditorDialogs.h"

#include <optional>
#include <string>
#include <vector>

namespace editortest {

/// Dialogs that answer from a script and record what they were asked;
/// installed for its lifetime. An answer left empty means "cancelled".
class ScriptedDialogs final : public ORV::EditorDialogs {
public:
    ScriptedDialogs() { ORV::setEditorDialogs(this); }
    ~ScriptedDialogs() override { ORV::setEditorDialogs(nullptr); }

    void showErrorMessage(const std::string& text) override { messages.push_back(text); }
    bool confirmOkCancel(const std::string& text) override
    {
        questions.push_back(text);
        return confirmAnswer;
    }
    bool openFiles(std::vector<std::string>& out, const std::string& filter, bool multiSelect) override
    {
        filters.push_back(filter);
        lastMultiSelect = multiSelect;
        // Paths are added behind whatever the caller's list already holds.
        out.insert(out.end(), openAnswer.begin(), openAnswer.end());
        return !openAnswer.empty();
    }
    bool saveFile(std::string& out, const std::string& defaultName, const std::string& filter,
                  const std::string&) override
    {
        defaultNames.push_back(defaultName);
        filters.push_back(filter);
        // A set but empty string still counts as accepted.
        if (!saveAnswer) {
            return false;
        }
        out = *saveAnswer;
        return true;
    }
    bool chooseFolder(std::string& out) override
    {
        ++folderQuestions;
        if (!folderAnswer) {
            return false;
        }
        out = *folderAnswer;
        return true;
    }

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> filters;
    std::vector<std::string> defaultNames;
    int folderQuestions = 0;
    bool lastMultiSelect = false;

    bool confirmAnswer = true;
    std::vector<std::string> openAnswer;
    std::optional<std::string> saveAnswer;
    std::optional<std::string> folderAnswer;
};

} // namespace editortest
