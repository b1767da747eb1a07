// Reads every source file's project includes and checks them against the
// layers of the code: a folder may include its own files and those of the
// layers below it, never those of a layer above. A new folder must be given
// its place here before it can hold code.

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each folder and what it may include. "x/*" means x and every folder below
// it. Folders of other subsystems that a layer builds on come last.
const std::map<std::string, std::vector<std::string>>& layerRules()
{
    // The engine reports allocation failures with the toolkit core's error type.
    static const std::vector<std::string> engine = {"flare", "core", "platform"};
    static const std::vector<std::string> toolkitBase = {"core", "platform"};
    static const std::vector<std::string> belowHost = {"core", "platform", "flare", "render/*", "toolkit/*"};
    auto with = [](std::vector<std::string> own, const std::vector<std::string>& below) {
        own.insert(own.end(), below.begin(), below.end());
        return own;
    };
    // Every toolkit folder below the controls.
    static const std::vector<std::string> toolkitCore = {"toolkit/base",   "toolkit/graphics", "toolkit/text",
                                                         "toolkit/params", "toolkit/panes",    "toolkit/window"};
    auto controls = [&](std::initializer_list<const char*> kinds) {
        std::vector<std::string> own;
        for (const char* kind : kinds) {
            own.push_back(std::string("toolkit/controls/") + kind);
        }
        return with(with(own, toolkitCore), toolkitBase);
    };
    auto editorApp = [&](std::initializer_list<const char*> parts) {
        std::vector<std::string> own = {"editor/library", "host/*"};
        for (const char* part : parts) {
            own.push_back(std::string("editor/app/") + part);
        }
        return with(own, belowHost);
    };
    static const std::map<std::string, std::vector<std::string>> rules = {
        {"platform", {"platform"}},
        {"core", {"core", "platform"}},
        {"flare", {"flare", "platform"}},
        {"flare/default", {"flare", "platform"}},

        {"render/base", with({"render/base"}, engine)},
        {"render/pixels", with({"render/base", "render/pixels"}, engine)},
        {"render/raster", with({"render/base", "render/pixels", "render/raster"}, engine)},
        // The radial routines hand their primitives to the GPU back end.
        {"render/radial", with({"render/base", "render/pixels", "render/radial", "render/gl"}, engine)},
        {"render/elements",
         with({"render/base", "render/pixels", "render/raster", "render/radial", "render/elements", "render/gl"},
              engine)},
        // The renderer and its passes, and the GPU back end that brackets them.
        {"render", with({"render/*"}, engine)},
        {"render/gl", with({"render", "render/base", "render/pixels", "render/raster", "render/radial", "render/gl"},
                           engine)},

        {"toolkit/base", with({"toolkit/base"}, toolkitBase)},
        {"toolkit/graphics", with({"toolkit/base", "toolkit/graphics"}, toolkitBase)},
        {"toolkit/text", with({"toolkit/base", "toolkit/graphics", "toolkit/text"}, toolkitBase)},
        {"toolkit/params", with({"toolkit/base", "toolkit/params"}, toolkitBase)},
        {"toolkit/panes",
         with({"toolkit/base", "toolkit/graphics", "toolkit/text", "toolkit/params", "toolkit/panes"}, toolkitBase)},
        {"toolkit/window",
         with({"toolkit/base", "toolkit/graphics", "toolkit/text", "toolkit/params", "toolkit/panes",
               "toolkit/window"},
              toolkitBase)},
        // The concrete controls, by kind: each kind builds on the kinds below
        // it and on every lower toolkit folder.
        {"toolkit/controls/common", controls({"common"})},
        {"toolkit/controls/buttons", controls({"common", "buttons"})},
        {"toolkit/controls/panes", controls({"common", "panes"})},
        {"toolkit/controls/groups", controls({"common", "panes", "groups"})},
        {"toolkit/controls/slider", controls({"common", "panes", "groups", "slider"})},
        {"toolkit/controls/cells", controls({"common", "panes", "groups", "slider", "cells"})},
        {"toolkit/controls/lists", controls({"common", "buttons", "panes", "lists"})},
        {"toolkit/controls/factory",
         controls({"common", "buttons", "panes", "groups", "slider", "cells", "factory"})},
        {"toolkit/controls/text",
         controls({"common", "buttons", "panes", "groups", "slider", "cells", "lists", "factory", "text"})},
        {"toolkit/controls/color",
         controls({"common", "buttons", "panes", "groups", "slider", "cells", "factory", "color"})},

        {"host/api", {"host/api", "platform"}},
        {"host/abstraction", with({"host/api", "host/abstraction"}, belowHost)},
        {"host/state", with({"host/api", "host/abstraction", "host/state"}, belowHost)},
        {"host/params", with({"host/api", "host/abstraction", "host/state", "host/params"}, belowHost)},
        {"host/frame", with({"host/api", "host/abstraction", "host/state", "host/params", "host/frame"}, belowHost)},
        // The effect-controls field and the naming dialog.
        {"host/ui", with({"host/api", "host/abstraction", "host/state", "host/params", "host/ui"}, belowHost)},
        {"host", with({"host/*"}, belowHost)},
        {"host/module", with({"host/*"}, belowHost)},

        {"editor/library", with({"editor/library", "host/*"}, belowHost)},
        // The editor application: the controllers of the window, the flare and
        // its undo history below the preview, the property editor and the
        // library panes, which never include one another; the entry and the
        // panel set that joins them above all.
        {"editor/app/controllers", editorApp({"controllers"})},
        {"editor/app/preview", editorApp({"controllers", "preview"})},
        {"editor/app/properties", editorApp({"controllers", "properties"})},
        {"editor/app/panes", editorApp({"controllers", "panes"})},
        {"editor/app", with({"editor/*", "host/*"}, belowHost)},
        {"editor", with({"editor/*", "host/*"}, belowHost)},
    };
    return rules;
}

const std::vector<std::string> kProjectRoots = {"platform", "core", "flare", "render", "toolkit",
                                                "host",     "editor", "tools"};

bool allows(const std::vector<std::string>& allowed, const std::string& folder)
{
    return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& rule) {
        if (rule.size() > 2 && rule.ends_with("/*")) {
            const std::string base = rule.substr(0, rule.size() - 2);
            return folder == base || folder.starts_with(base + "/");
        }
        return folder == rule;
    });
}

bool isSource(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".inc";
}

/// The quoted target of an include line (#include "x/y.h", blanks allowed
/// around the #), or nothing for any other line.
std::optional<std::string> quotedInclude(const std::string& line)
{
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return std::nullopt;
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return std::nullopt;
    }
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"') {
        return std::nullopt;
    }
    const std::size_t end = line.find('"', at + 1);
    if (end == std::string::npos || end == at + 1) {
        return std::nullopt;
    }
    return line.substr(at + 1, end - at - 1);
}

struct IncludeViolation {
    std::string file;
    std::string include;
};

std::vector<IncludeViolation> findViolations(const fs::path& root, std::vector<std::string>& unplaced)
{
    std::vector<IncludeViolation> found;
    for (const std::string_view top : {"platform", "core", "flare", "render", "toolkit", "host", "editor"}) {
        if (!fs::exists(root / top)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !isSource(entry.path())) {
                continue;
            }
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string folder = fs::path(file).parent_path().generic_string();
            const auto rule = layerRules().find(folder);
            if (rule == layerRules().end()) {
                unplaced.push_back(file);
                continue;
            }
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::optional<std::string> included = quotedInclude(line);
                if (!included) {
                    continue;
                }
                const std::string& target = *included;
                const std::string targetFolder = fs::path(target).parent_path().generic_string();
                const std::string targetRoot = target.substr(0, target.find('/'));
                const bool projectPath = std::find(kProjectRoots.begin(), kProjectRoots.end(), targetRoot) !=
                                         kProjectRoots.end();
                if (projectPath && !allows(rule->second, targetFolder)) {
                    found.push_back({file, target});
                }
            }
        }
    }
    return found;
}

TEST(IncludeLayers, NoFolderIncludesALayerAboveIt)
{
    std::vector<std::string> unplaced;
    const auto violations = findViolations(ORV_SOURCE_DIR, unplaced);
    for (const auto& v : violations) {
        ADD_FAILURE() << v.file << " includes " << v.include << " from a layer above it";
    }
    for (const auto& file : unplaced) {
        ADD_FAILURE() << file << " lies in a folder that has no place among the layers";
    }
}

TEST(IncludeLayers, RulesCatchAnUpwardInclude)
{
    const auto& rules = layerRules();
    EXPECT_FALSE(allows(rules.at("render/pixels"), "render/elements"));
    EXPECT_FALSE(allows(rules.at("render/raster"), "render"));
    EXPECT_FALSE(allows(rules.at("toolkit/panes"), "toolkit/controls"));
    EXPECT_FALSE(allows(rules.at("toolkit/graphics"), "host/frame"));
    EXPECT_FALSE(allows(rules.at("render/elements"), "toolkit/base"));
    EXPECT_TRUE(allows(rules.at("render"), "render/elements"));
    EXPECT_TRUE(allows(rules.at("toolkit/controls/buttons"), "toolkit/panes"));
}

// A small source tree of the control kinds and the editor's parts, each file
// with one include: the check must refuse exactly the includes that point to
// a higher kind or to a sibling part, and let the downward ones through.
TEST(IncludeLayers, AnUpwardIncludeBetweenControlKindsOrEditorPartsIsRefused)
{
    struct Case {
        const char* file;
        const char* include;
        bool refused;
    };
    const Case cases[] = {
        {"toolkit/controls/buttons/Up.h", "toolkit/controls/color/ColorPicker.h", true},
        {"toolkit/controls/panes/Up.h", "toolkit/controls/lists/ListControl.h", true},
        {"toolkit/controls/groups/Up.h", "toolkit/controls/cells/NumericParamCell.h", true},
        {"toolkit/controls/common/Up.h", "toolkit/controls/buttons/Button.h", true},
        {"toolkit/controls/color/Down.h", "toolkit/controls/buttons/RoundedPushButton.h", false},
        {"toolkit/controls/text/Down.h", "toolkit/controls/lists/ListControl.h", false},
        {"editor/app/controllers/Up.h", "editor/app/preview/LiveAreaController.h", true},
        {"editor/app/preview/Beside.h", "editor/app/properties/ElementParamTable.h", true},
        {"editor/app/panes/Down.h", "editor/app/controllers/AppController.h", false},
        {"editor/app/Down.h", "editor/app/panes/PresetsController.h", false},
    };
    const testing_support::TempDir root;
    for (const Case& c : cases) {
        const fs::path file = root.path() / c.file;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "#pragma once\n#include \"" << c.include << "\"\n";
    }

    std::vector<std::string> unplaced;
    const auto violations = findViolations(root.path(), unplaced);
    EXPECT_TRUE(unplaced.empty());
    for (const Case& c : cases) {
        const bool found = std::any_of(violations.begin(), violations.end(),
                                       [&](const IncludeViolation& v) { return v.file == c.file; });
        EXPECT_EQ(found, c.refused) << c.file << " including " << c.include;
    }
}

} // namespace
