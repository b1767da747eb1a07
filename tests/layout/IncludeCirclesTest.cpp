// Reads every source file's project includes and looks for circles between
// the code's units (a header and its source file together): unit A needs
// unit B when either of A's files includes B's header. A circle binds its
// units into one piece that can be neither understood nor tested apart. The
// circles the code keeps on purpose are listed below, each with its reason;
// any other circle fails, and so does a listed one that is gone (the list
// must shrink with the code).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

/// A unit: its path without the extension, relative to the source root.
using Unit = std::string;
/// Each unit and the units it needs.
using UnitGraph = std::map<Unit, std::set<Unit>>;

struct KnownCircle {
    /// The file names of its units (without folders, so that a unit may move
    /// between folders without the entry going stale).
    std::set<std::string> names;
    const char* reason;
};

const std::vector<KnownCircle>& knownCircles()
{
    static const std::vector<KnownCircle> circles = {
        {{"QFConvexFiller", "QFLine", "QFLineBatch", "QFLineGradient"},
         "the convex filler keeps a fill made for the line gradient (its colour inlined in the pixel loop), and lines "
         "are drawn through the filler"},
        {{"QFPolygon", "QFPolygonRows"},
         "the polygon's row helpers (a header alone) build on the polygon record and serve the polygon's own fills"},
        {{"Param", "ParamChangedNotification"},
         "a parameter sends the notification on every change, and the notification carries a copy of the parameter"},
        {{"Control", "ControlPane", "Menu", "MenuItem"},
         "a control is a pane, and the pane base runs the drag of a control and shows its context menu, whose items "
         "act on controls"},
        {{"ControlsWindow", "ControlsWindowInputHelper", "WTLControlsFrame", "WTLControlsView"},
         "the native window, its frame and its view are one GTK binding: the window owns the frame, the frame the "
         "view, and the view's input goes back through the window"},
        {{"ScrollBar", "ScrollPane"}, "a scroll pane makes its bars, and a bar scrolls its pane"},
        {{"GridContentHolder", "GridPane", "GridPaneItem"},
         "the grid makes its content holder and items, which ask the grid for its layout and selection"},
        {{"EditorDialogs", "GtkDialogs"},
         "the editor's dialogs default to the GTK ones, which implement the editor's dialog interface"},
        {{"LibraryFolders", "PresetFiles"}, "the library's folders hold preset files, which are found through them"},
        {{"AppController", "FlareController"},
         "the application controller owns the current-flare controller, which reports back to it"},
        {{"ElementParamFactory", "ElementPropertiesController"},
         "the property editor builds its parameters through the factory, which wires them to the editor"},
        {{"Composition", "HostSession", "PanelHost"},
         "the stand-in host's session owns the composition and the panel, whose suite functions (plain callbacks "
         "with no context of their own) reach them through the active session"},
    };
    return circles;
}

/// The quoted target of an #include line, or empty.
std::string includedPath(const std::string& line)
{
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::smatch match;
    if (line.find("include") == std::string::npos || !std::regex_search(line, match, include)) {
        return {};
    }
    return match[1].str();
}

bool isSourceFile(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".inc";
}

Unit unitOf(const std::string& path)
{
    return fs::path(path).replace_extension().generic_string();
}

/// The units below `root`'s folders `tops` and what each needs among them.
UnitGraph readUnits(const fs::path& root, const std::vector<std::string>& tops)
{
    UnitGraph graph;
    for (const std::string& top : tops) {
        if (!fs::exists(root / top)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !isSourceFile(entry.path())) {
                continue;
            }
            const Unit unit = unitOf(fs::relative(entry.path(), root).generic_string());
            std::set<Unit>& needs = graph[unit];
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                const std::string target = includedPath(line);
                if (!target.empty() && fs::exists(root / target) && unitOf(target) != unit) {
                    needs.insert(unitOf(target));
                }
            }
        }
    }
    return graph;
}

/// The strongly connected parts of more than one unit (Tarjan's method).
std::vector<std::set<Unit>> findCircles(const UnitGraph& graph)
{
    std::map<Unit, int> index;
    std::map<Unit, int> low;
    std::vector<Unit> stack;
    std::set<Unit> onStack;
    std::vector<std::set<Unit>> circles;
    int next = 0;
    std::function<void(const Unit&)> visit = [&](const Unit& unit) {
        index[unit] = low[unit] = next++;
        stack.push_back(unit);
        onStack.insert(unit);
        if (const auto needs = graph.find(unit); needs != graph.end()) {
            for (const Unit& other : needs->second) {
                if (!graph.contains(other)) {
                    continue;
                }
                if (!index.contains(other)) {
                    visit(other);
                    low[unit] = std::min(low[unit], low[other]);
                } else if (onStack.contains(other)) {
                    low[unit] = std::min(low[unit], index[other]);
                }
            }
        }
        if (low[unit] != index[unit]) {
            return;
        }
        std::set<Unit> part;
        Unit member;
        do {
            member = stack.back();
            stack.pop_back();
            onStack.erase(member);
            part.insert(member);
        } while (member != unit);
        if (part.size() > 1) {
            circles.push_back(std::move(part));
        }
    };
    for (const auto& [unit, needs] : graph) {
        if (!index.contains(unit)) {
            visit(unit);
        }
    }
    return circles;
}

std::set<std::string> fileNames(const std::set<Unit>& circle)
{
    std::set<std::string> names;
    for (const Unit& unit : circle) {
        names.insert(fs::path(unit).filename().string());
    }
    return names;
}

/// The circle's units and which of them each needs, for a failure message.
std::string describe(const std::set<Unit>& circle, const UnitGraph& graph)
{
    std::ostringstream text;
    for (const Unit& unit : circle) {
        text << "\n  " << unit << " needs";
        for (const Unit& other : graph.at(unit)) {
            if (circle.contains(other)) {
                text << ' ' << other;
            }
        }
    }
    return text.str();
}

const std::vector<std::string> kCodeRoots = {"platform", "core", "flare", "render", "toolkit", "host", "editor", "tools"};

TEST(IncludeCircles, EveryCircleBetweenUnitsIsAKnownOne)
{
    const UnitGraph graph = readUnits(ORV_SOURCE_DIR, kCodeRoots);
    ASSERT_GT(graph.size(), 100u) << "the sources were not found under " << ORV_SOURCE_DIR;
    std::set<std::set<std::string>> found;
    for (const std::set<Unit>& circle : findCircles(graph)) {
        found.insert(fileNames(circle));
        const bool known = std::any_of(knownCircles().begin(), knownCircles().end(),
                                       [&](const KnownCircle& entry) { return entry.names == fileNames(circle); });
        EXPECT_TRUE(known) << "a new include circle: open it with a lower file or a small interface both sides "
                              "use, or say here why it must stay:"
                           << describe(circle, graph);
    }
    for (const KnownCircle& entry : knownCircles()) {
        EXPECT_TRUE(found.contains(entry.names))
            << "a listed circle is gone or has changed its members: update the list (" << entry.reason << ")";
    }
}

/// Writes `files` (path, content) below a fresh folder and returns it.
class IncludeCircleFinder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() /
                ("orv-circles-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& path, const std::string& content)
    {
        fs::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / path) << content;
    }

    std::vector<std::set<std::string>> circleNames()
    {
        std::vector<std::set<std::string>> names;
        for (const std::set<Unit>& circle : findCircles(readUnits(root_, {"core"}))) {
            names.push_back(fileNames(circle));
        }
        return names;
    }

    fs::path root_;
};

using Names = std::vector<std::set<std::string>>;

TEST_F(IncludeCircleFinder, ASourceFileThatIncludesBackClosesACircle)
{
    // a.h needs b.h, and b's source file needs a.h.
    write("core/a.h", "#pragma once\n#include \"core/b.h\"\n");
    write("core/b.h", "#pragma once\n");
    write("core/b.cpp", "#include \"core/b.h\"\n  #  include \"core/a.h\"\n");
    write("core/c.h", "#pragma once\n#include \"core/a.h\"\n");
    EXPECT_EQ(circleNames(), (Names{{"a", "b"}}));
}

TEST_F(IncludeCircleFinder, AChainThroughSeveralUnitsIsOneCircle)
{
    write("core/x/a.cpp", "#include \"core/y/b.h\"\n");
    write("core/y/b.h", "#pragma once\n");
    write("core/y/b.cpp", "#include \"core/y/b.h\"\n#include \"core/c.h\"\n");
    write("core/c.h", "#pragma once\n");
    write("core/c.cpp", "#include \"core/x/a.h\"\n");
    write("core/x/a.h", "#pragma once\n");
    EXPECT_EQ(circleNames(), (Names{{"a", "b", "c"}}));
}

TEST_F(IncludeCircleFinder, OneWayIncludesAndOutsideHeadersMakeNoCircle)
{
    write("core/a.h", "#pragma once\n#include <vector>\n#include \"core/b.h\"\n");
    write("core/a.cpp", "#include \"core/a.h\"\n#include \"core/b.h\"\n#include \"gtest/gtest.h\"\n");
    write("core/b.h", "#pragma once\n// #include \"core/a.h\"\n");
    write("core/b.cpp", "#include \"core/b.h\"\n");
    EXPECT_TRUE(circleNames().empty());
}

} // namespace
