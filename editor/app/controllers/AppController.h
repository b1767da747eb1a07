// Include circle with FlareController: the application owns the current-flare controller, which reports back to it.
#pragma once

#include "core/SharedRef.h"
#include "editor/library/FlareElement.h"
#include "editor/library/PresetFiles.h"
#include "flare/QFFlareRecord.h"
#include "toolkit/base/Modifiers.h"
#include "toolkit/graphics/ImageBuffer.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/TopControlPane.h"
#include "toolkit/window/ApplicationDelegate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ORVBufferDesc;

namespace VY {
class Button;
class Control;
class ControlsWindow;
class Menu;
} // namespace VY

namespace ORV {

class ApplicationFrame;
class FlareController;
class LibraryPanel;
class PreviewPanel;

/// The editor's application object, one per editor run: owns the panel
/// controllers, lays the window out, answers the root pane's key, idle and
/// command callbacks, holds the run's three flares (active, reference,
/// initial), performs the structural edits of the active flare with undo
/// snapshots and ends the run with OK or Cancel (Reset with Ctrl held).
class AppController final : public VY::ApplicationDelegate, public FileDropHandler {
public:
    /// Sets the editor's guide switch, the toolkit's singletons and the
    /// preference defaults, installs the root's callbacks and makes the
    /// current-flare controller.
    explicit AppController(ApplicationFrame* root);
    /// Destroys the panels (the preview's worker is stopped and joined),
    /// the thumbnail loader and the log channel, then the flares.
    ~AppController() override;

    /// The panels other than the current-flare controller, before init.
    void setPreviewPanel(std::unique_ptr<PreviewPanel> preview);
    void setPresetsPanel(std::unique_ptr<LibraryPanel> presets);
    void setElementsPanel(std::unique_ptr<LibraryPanel> elements);

    /// Builds the window's panes (`asyncPreview`: the preview renders on its
    /// worker thread) and applies the stored preferences.
    void init(bool asyncPreview);
    /// The editor window and its native frame (not owned).
    void setWindow(VY::ControlsWindow* window) noexcept { window_ = window; }

    /// Makes `flare` the active flare (shared) with a private reference
    /// copy; the first non-empty flare is also kept as the initial flare,
    /// every later one first takes an undo snapshot.
    void setActiveFlare(SharedRef<QFFlareRecord> flare);
    /// Undo and redo: `flare` becomes the active flare, a copy of
    /// `reference` the reference flare; no snapshot.
    void updateActiveFlareTo(SharedRef<QFFlareRecord> flare, const SharedRef<QFFlareRecord>& reference);

    /// Inserts `element` before `index` (appends for a negative index or
    /// one at or past the end). A Glow Ball without extra values gets ones;
    /// an Image Sprite without an image asks for an image file. False
    /// (nothing changed, no snapshot) without an active flare, when the
    /// flare holds 100 elements or the sprite's image cannot be had.
    bool addElement(FlareElement& element, std::int32_t index);
    /// Appends an exact copy of `element`; false as addElement. With
    /// `reference` (the element's entry in the reference list) the copy
    /// keeps that entry's own visibility there, whatever a solo hides.
    bool duplicateElement(const FlareElement& element, const FlareElement* reference = nullptr);
    /// Removes the element at `index`; false, with no undo step taken, when
    /// there is none.
    bool removeElement(std::int32_t index);
    /// Moves the element at `from` before what was at `to`; a move to
    /// `from` or `from + 1` changes nothing and takes no undo step.
    bool moveElement(std::int32_t from, std::int32_t to);
    void dropLastUndoSnapshot();

    /// The element library opened (`peek`: only over the preview) or closed:
    /// the element list (and, unless peeking, the preview) make or take
    /// back its room, placed at once.
    void onBrowserPaneOpened(bool peek);
    void onBrowserPaneClosed();
    void toggleToolTips();

    /// The host's frame becomes the preview's image background.
    void setPreviewFrame(const ORVBufferDesc* frame, bool hostPixels16);

    /// The application menu (used for its shortcuts); always true.
    bool buildMenu(SharedRef<VY::Menu>& menu);
    /// Writes flares as preset files (the save dialog or a folder).
    void exportFlares(const std::vector<NamedFlare>& flares);

    // ---- Root-pane callbacks and button actions ----------------------------------

    void onIdle();
    /// The window's own keys, for keys no focused pane took: Delete and
    /// Backspace delete the selected element (reported as not handled),
    /// space and L, B, C, E and I act on the panels. Every other key, Return
    /// and Escape among them, does nothing: only the buttons end the run.
    bool onKey(int key);
    void onModifiersChanged(const Modifiers& modifiers);
    bool canPerformCommand(int command);
    void performCommand(int command);
    void onOk(VY::ControlEventInfo* event);
    void onCancel(VY::ControlEventInfo* event);
    /// The library toggles' presses.
    void onPresetsToggle(VY::ControlEventInfo* event);
    void onElementsToggle(VY::ControlEventInfo* event);
    /// The menu's "Exit": closes like Cancel, leaving the accepted flag.
    void exit();

    // FileDropHandler: nothing is dropped on the editor window.
    bool canAcceptFiles(const std::vector<std::string>& paths) override;
    void filesDropped(const std::vector<std::string>& paths) override;

    // ---- For the panels, the run and tests ---------------------------------------

    /// Whether OK ended the run.
    bool accepted() const noexcept { return accepted_; }
    /// The flare to hand back: the active flare with every element's own
    /// visibility (not a solo's); empty without one.
    SharedRef<QFFlareRecord> handBackFlare() const;
    const SharedRef<QFFlareRecord>& activeFlare() const noexcept { return activeFlare_; }
    const SharedRef<QFFlareRecord>& referenceFlare() const noexcept { return referenceFlare_; }
    const SharedRef<QFFlareRecord>& initialFlare() const noexcept { return initialFlare_; }
    const SharedRef<ImageBuffer>& hostFrameImage() const noexcept { return hostFrame_; }
    FlareController* flareController() const noexcept { return flareController_.get(); }
    PreviewPanel* preview() const noexcept { return preview_.get(); }
    LibraryPanel* presets() const noexcept { return presets_.get(); }
    LibraryPanel* elements() const noexcept { return elements_.get(); }
    ApplicationFrame* root() const noexcept { return root_; }
    VY::Button* okButton() const noexcept { return okButton_; }
    VY::Button* cancelButton() const noexcept { return cancelButton_; }
    /// The vertical tab that opens the element library pane.
    VY::Button* elementsToggle() const noexcept { return elementsToggle_; }
    bool toolTipsShown() const noexcept { return toolTipsShown_; }
    /// Renders the active flare again in the preview, when there is one.
    void refreshPreview();
    /// "Save Preset...": the new-preset dialog with the flare to hand back.
    void saveAsPreset();
    /// An element preset dropped on the element list at `index`.
    bool addPresetToFlare(ControlPane* item, std::int32_t index);
    bool acceptsPresetDrop(ControlPane* item);

private:
    /// Both flares as element lists, changed by `edit` and written back.
    template <typename Edit>
    bool editBothLists(Edit&& edit);
    /// Closes the window from the message loop (never inside the button's
    /// own event handling).
    void closeWindowSoon();
    void exportActiveFlare();
    void showNewPresetDialog();
    void showElementsFromMenu();

    ApplicationFrame* root_;
    std::unique_ptr<PreviewPanel> preview_;
    std::unique_ptr<LibraryPanel> presets_;
    std::unique_ptr<LibraryPanel> elements_;
    std::unique_ptr<FlareController> flareController_;
    VY::Button* elementsToggle_ = nullptr;
    VY::Button* presetsToggle_ = nullptr;
    VY::Button* okButton_ = nullptr;
    VY::Button* cancelButton_ = nullptr;
    SharedRef<QFFlareRecord> activeFlare_;
    SharedRef<QFFlareRecord> referenceFlare_;
    SharedRef<QFFlareRecord> initialFlare_;
    SharedRef<ImageBuffer> hostFrame_;
    bool accepted_ = false;
    bool toolTipsShown_ = true;
    bool logging_ = false;
    VY::ControlsWindow* window_ = nullptr;
    unsigned closeSource_ = 0;
};

} // namespace ORV
