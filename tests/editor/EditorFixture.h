#pragma once

#include "editor/EditorTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "toolkit/PaneTestSupport.h"

#include "editor/app/controllers/AppController.h"
#include "editor/app/controllers/ApplicationFrame.h"
#include "editor/app/controllers/EditorPanels.h"
#include "editor/app/controllers/FlareController.h"
#include "editor/app/controllers/FlareElementListItem.h"
#include "toolkit/panes/Menu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace editortest {

/// A preview that records what the controller asks of it.
class FakePreview final : public ORV::PreviewPanel {
public:
    ControlPane* rootPane() override { return nullptr; }
    void refresh() override { calls.push_back("refresh"); }
    void onIdle() override { calls.push_back("idle"); }
    void savePrefs() override { calls.push_back("savePrefs"); }
    void showPlainBackground() override { calls.push_back("plain"); }
    bool clipboardToggleEnabled() override { return clipboardEnabled; }
    void pressClipboardToggle() override { calls.push_back("clipboard"); }
    void flipImageToggle() override { calls.push_back("image"); }
    void showHostFrame(const SharedRef<ImageBuffer>& image) override { hostFrame = image; }
    void placeCentreFromPrefs() override { calls.push_back("centre"); }

    std::vector<std::string> calls;
    bool clipboardEnabled = false;
    SharedRef<ImageBuffer> hostFrame;
};

/// A property editor that records the element it shows.
class FakePropertyEditor final : public ORV::PropertyEditorPanel {
public:
    ControlPane* rootPane() override { return nullptr; }
    void setElement(ORV::FlareElement* active, ORV::FlareElement*) override { shown = active; }
    void clearElement() override { shown = nullptr; }

    ORV::FlareElement* shown = nullptr;
};

/// The editor's controllers on a root pane without a window, over a flare
/// of numbered Glow Balls (brightness 0, 1, 2, ...), with preferences in a
/// folder of their own.
class EditorFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Makes the controllers; `flare` null opens without a flare.
    void open(std::unique_ptr<QFFlareRecord> flare);
    std::vector<float> active() const { return brightnesses(*controller->activeFlare()); }
    std::vector<float> reference() const { return brightnesses(*controller->referenceFlare()); }
    int selected() const { return flares().selectedRowIndex(); }
    ORV::FlareController& flares() const { return *controller->flareController(); }
    std::vector<ORV::FlareElementListItem*> rows() const { return flares().rows(); }
    /// Presses a row's toggle as the pointer does: it flips, then fires.
    void pressToggle(VY::Button* toggle);
    /// The menu item with that shortcut runs; false when there is none.
    bool shortcut(int key, bool shift);
    /// The visible bytes of the active flare's elements, or of `flare`'s.
    std::vector<std::uint8_t> visibleBytes() const;
    static std::vector<std::uint8_t> visibleBytes(const QFFlareRecord& flare);

    testing_support::TempDir config;
    std::unique_ptr<testing_support::ScopedEnv> configHome;
    pane_testing::TestContext tc;
    std::unique_ptr<ORV::ApplicationFrame> root;
    std::unique_ptr<ORV::AppController> controller;
    /// Set before open: the editor's own preview and property editor (the
    /// preview rendering on the UI thread) instead of the fakes.
    bool realPanels = false;
    FakePreview* preview = nullptr;
    FakePropertyEditor* properties = nullptr;
    SharedRef<VY::Menu> menu;
};

} // namespace editortest
