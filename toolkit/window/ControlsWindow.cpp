/*
 * Joins a pane tree to a native frame and carries it through creation, placement, modal run,
 * closing and teardown. The window owns the root pane and the delegate, the delegate owns the
 * frame, and frame and view hold plain pointers back. Closing a modal window hides it and then
 * goes through the delegate, which frees the main frame for input before the end action runs.
 */
#include "toolkit/window/ControlsWindow.h"

#include "toolkit/panes/Menu.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/window/NativeDisplay.h"
#include "toolkit/window/WTLControlsFrame.h"

namespace VY {

namespace {

/// The root a window makes when it is given none.
constexpr Rect kDefaultRootFrame{0, 0, 700, 400};
/// Where a new frame's client area starts, and how much larger than the
/// root it is (the view's edge on each side).
constexpr Point kFrameOrigin{200, 200};
constexpr int kFrameMargin = 2 * WTLControlsFrame::kClientEdge;

} // namespace

ControlsWindowDelegate::~ControlsWindowDelegate()
{
    frame.reset();
}

void ControlsWindowDelegate::createFrame()
{
    Rect r;
    if (root != nullptr) {
        root->getFrame(r);
    }
    // The default 700 x 400 root gives {200, 200, 906, 606}.
    const Rect client{kFrameOrigin.x, kFrameOrigin.y, kFrameOrigin.x + kFrameMargin + r.width(),
                      kFrameOrigin.y + kFrameMargin + r.height()};
    frame = std::make_unique<WTLControlsFrame>();
    // The back pointers are in place before the native frame is created; the view gets its root
    // only afterwards.
    frame->delegate = this;
    frame->view.delegate = this;
    frame->create(client, style);
    frame->view.root = root;
    if (root != nullptr) {
        root->showMenuCallback = {&WTLControlsView::contextMenuCallback, &frame->view};
    }
}

void ControlsWindowDelegate::endModal()
{
    if (!modal) {
        return;
    }
    // Cleared before the action runs, so a nested call from it returns at once.
    modal = false;
    WTLControlsFrame* const main = mainFrame();
    if (main != nullptr && main != frame.get()) {
        main->setEnabled(true);
    }
    // A reference of its own: the action may delete the window, and with it
    // the window's reference.
    ControlsWindow* const owner = window;
    const ControlsWindow::EndAction action = owner->endAction;
    invokeAction(action, owner);
}

ControlsWindow::ControlsWindow(TopControlPane* root, std::int32_t style) : root(nullptr), delegate(nullptr)
{
    // Checked before the root is adopted: on this throw the root still belongs to the caller,
    // whereas a failure further down deletes it.
    if (!openNativeDisplay()) {
        throw "No display";
    }
    this->root = root != nullptr ? root : new TopControlPane(kDefaultRootFrame);
    try {
        delegate = new ControlsWindowDelegate(this, style, this->root);
        delegate->createFrame();
    } catch (...) {
        // The destructor does not run for a constructor that throws, so both objects are deleted
        // by hand. The delegate is still null if making it failed.
        delete delegate;
        delete this->root;
        throw;
    }
}

ControlsWindow::~ControlsWindow()
{
    // The delegate goes first, because its frame's view still points to the root.
    delete delegate;
    delegate = nullptr;
    delete root;
    root = nullptr;
}

WTLControlsFrame* ControlsWindow::frame() const noexcept
{
    return delegate != nullptr ? delegate->frame.get() : nullptr;
}

bool ControlsWindow::restorePlacement(const std::string& name)
{
    WTLControlsFrame* const f = frame();
    if (f == nullptr) {
        return false;
    }
    // The name is kept even when no placement is stored or applied.
    f->placementName = name;
    if (name.empty()) {
        return false;
    }
    const std::optional<WindowPlacement> stored = readStoredPlacement();
    if (!stored) {
        return false;
    }
    f->applyPlacement(*stored);
    return true;
}

void ControlsWindow::showModal(const EndAction& action)
{
    endAction = action;
    WTLControlsFrame* const f = frame();
    if (f == nullptr) {
        return;
    }
    WTLControlsFrame* const main = mainFrame();
    const bool overMain = main != nullptr && main != f;
    if (overMain) {
        f->setOwner(main);
    }
    f->show();
    // Two flags mark the run: close reads the frame's, and endModal checks the delegate's.
    f->modal = true;
    delegate->modal = true;
    if (overMain) {
        main->setEnabled(false);
    }
}

void ControlsWindow::close()
{
    WTLControlsFrame* const f = frame();
    if (f == nullptr) {
        return;
    }
    // Hidden and out of its modal state first: the end action comes last,
    // since it may delete this window.
    const bool wasModal = f->modal;
    f->modal = false;
    f->hide();
    if (wasModal) {
        delegate->endModal();
    }
}

bool ControlsWindow::handleShortcut(const KeyShortcut& shortcut)
{
    // A reference of its own keeps the menu alive while the item runs, even if the action replaces
    // the menu or deletes this window. No member is touched after invoke.
    const SharedRef<Menu> held = menu;
    SharedRef<MenuItem> item;
    if (!held || !held->findByShortcut(shortcut, item)) {
        return false;
    }
    item->invoke();
    return true;
}

void ControlsWindow::setMinTrackSize(int width, int height)
{
    if (WTLControlsFrame* const f = frame()) {
        f->minTrackWidth = width;
        f->minTrackHeight = height;
    }
}

} // namespace VY
