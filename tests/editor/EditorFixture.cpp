/*
 * Runs the editor's controllers on a root frame without a window, so tests can work menus and rows
 * directly. SetUp only redirects the preferences; the test then calls open, which makes the frame,
 * the controller on it, the panels and the menu, and sets the flare last. The fixture's preview
 * and properties pointers refer to fakes handed over to the controllers, so they are not to be
 * used once TearDown has begun.
 */
#include "editor/EditorFixture.h"

#include "editor/app/EditorPanelSet.h"
#include "toolkit/controls/buttons/Button.h"
#include "toolkit/panes/Menu.h"
#include "toolkit/window/MessageLoop.h"

namespace editortest {

void EditorFixture::SetUp()
{
    configHome = std::make_unique<testing_support::ScopedEnv>("XDG_CONFIG_HOME", config.string());
}

void EditorFixture::TearDown()
{
    // Goes before the frame, because the controller was given a raw pointer to it. The frame is
    // null when a test never called open.
    controller.reset();
    if (root) {
        root->clearWindowContext();
    }
    root.reset();
    // This state lives outside the fixture, so modifiers left set by one test would still be set
    // in the next.
    currentModifiers = Modifiers{};
    // Without an editor window a library pane's category dialog is the
    // process's main frame: destroyed with its controller, it leaves a quit
    // that would end the next test's message loop at once.
    VY::MessageLoop::discardQuitMessage();
}

void EditorFixture::open(std::unique_ptr<QFFlareRecord> flare)
{
    root = std::make_unique<ORV::ApplicationFrame>(Rect{0, 0, 1000, 800});
    root->setWindowContext(&tc.context);
    controller = std::make_unique<ORV::AppController>(root.get());
    if (realPanels) {
        ORV::installEditorPanels(*controller, false);
    } else {
        auto fakePreview = std::make_unique<FakePreview>();
        // Taken before the move, which leaves fakePreview null.
        preview = fakePreview.get();
        controller->setPreviewPanel(std::move(fakePreview));
        auto fakeProperties = std::make_unique<FakePropertyEditor>();
        properties = fakeProperties.get();
        controller->flareController()->setPropertyEditor(std::move(fakeProperties));
    }
    controller->buildMenu(menu);
    controller->init(false);
    if (flare) {
        // release() gives up the unique ownership, and the SharedRef then deletes the flare with
        // its last reference.
        controller->setActiveFlare(SharedRef<QFFlareRecord>(flare.release()));
    }
}

void EditorFixture::pressToggle(VY::Button* toggle)
{
    // On null this fails the test but returns only from this helper; the caller carries on.
    ASSERT_NE(toggle, nullptr);
    toggle->setSelected(!toggle->isSelected());
    VY::ControlEventInfo event;
    event.eventId = VY::kEventPressed;
    event.sender = toggle;
    toggle->fireEventIfBound(event);
}

bool EditorFixture::shortcut(int key, bool shift)
{
    Modifiers modifiers;
    modifiers.ctrl = true;
    modifiers.command = true;
    modifiers.shift = shift;
    SharedRef<VY::MenuItem> item;
    if (!menu->findByShortcut(KeyShortcut{key, modifiers}, item)) {
        return false;
    }
    item->invoke();
    return true;
}

std::vector<std::uint8_t> EditorFixture::visibleBytes() const
{
    // Needs an active flare, so not for use after open(nullptr) unless the test has set one since.
    return visibleBytes(*controller->activeFlare());
}

std::vector<std::uint8_t> EditorFixture::visibleBytes(const QFFlareRecord& flare)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < flare.count; ++i) {
        bytes.push_back(flare.elements[i].visible);
    }
    return bytes;
}

} // namespace editortest
