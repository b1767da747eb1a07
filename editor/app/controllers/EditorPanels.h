#pragma once

#include "core/SharedRef.h"
#include "editor/library/FlareElement.h"
#include "flare/QFFlareRecord.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <string>

class ControlPane;

namespace VY {
class Control;
}

namespace ORV {

// The editor's panels as the application and current-flare controllers
// drive them: the live preview, the two libraries and the element property
// editor. A controller without one of them does without (keys that need it
// are not handled, nothing is laid out for it).

/// The live preview of the active flare over its background.
class PreviewPanel {
public:
    virtual ~PreviewPanel() = default;
    /// The panel's root pane; the application controller adds and anchors it.
    virtual ControlPane* rootPane() = 0;
    /// Renders the active flare again.
    virtual void refresh() = 0;
    /// The editor's idle work, at every timer tick.
    virtual void onIdle() = 0;
    /// Stores the preview's settings (OK, Cancel, Exit).
    virtual void savePrefs() = 0;
    /// Key B: no background.
    virtual void showPlainBackground() = 0;
    /// Key C: whether the clipboard background can be chosen now.
    virtual bool clipboardToggleEnabled() = 0;
    /// Key C: the clipboard's image as the background (its toggle pressed).
    virtual void pressClipboardToggle() = 0;
    /// Key I: the host's frame as the background, or none.
    virtual void flipImageToggle() = 0;
    /// The host's frame became `image`: it is now the background.
    virtual void showHostFrame(const SharedRef<ImageBuffer>& image) = 0;
    /// The next layout places the flare centre from the stored preferences.
    virtual void placeCentreFromPrefs() = 0;
};

/// A library pane (flare presets or element presets) with its toggle.
class LibraryPanel {
public:
    virtual ~LibraryPanel() = default;
    virtual ControlPane* rootPane() = 0;
    /// The toggle button (owned by the pane tree) that opens the pane.
    virtual void setToggle(VY::Control* toggle) = 0;
    virtual void togglePane() = 0;
    /// Opens or closes the pane as its toggle says.
    virtual void syncPaneWithButton() = 0;
    virtual bool isPaneOpen() const = 0;
    virtual void setPaneExpanded(bool expanded) = 0;
    /// "New Lens Flare Preset..." with the flare to save.
    virtual void showNewPresetDialog(const SharedRef<QFFlareRecord>& flare) = 0;
    /// "Import Lens Flare Preset...".
    virtual void importPresets() = 0;
    /// Whether `item` is one of the library's items that can be dropped on
    /// the element list.
    virtual bool acceptsDrop(ControlPane* item) = 0;
    /// Adds a dropped item's element to the flare before `index`.
    virtual bool addPresetToFlare(ControlPane* item, int index) = 0;
    /// Fills `record` with an Image Sprite showing the image file at `path`;
    /// false (the user told why) when it cannot be loaded.
    virtual bool embedImageAsSprite(const std::string& path, QFElementRecord& record) = 0;
    /// The property editor's "Save": asks for a name and category and saves
    /// `element` as a new element preset. Only the element library does.
    virtual void showNewElementDialog(const FlareElement&) {}
};

/// The property editor of the selected element, below the element list.
class PropertyEditorPanel {
public:
    virtual ~PropertyEditorPanel() = default;
    virtual ControlPane* rootPane() = 0;
    /// Shows the element (its reference twin gives the reference values).
    virtual void setElement(FlareElement* active, FlareElement* reference) = 0;
    /// Shows no element: rows removed, Save and Reset All disabled.
    virtual void clearElement() = 0;
};

} // namespace ORV
