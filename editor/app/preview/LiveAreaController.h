#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/app/controllers/EditorPanels.h"
#include "editor/app/preview/PreviewBackground.h"
#include "editor/app/preview/PreviewGeometry.h"
#include "editor/app/preview/PreviewSettings.h"
#include "editor/library/FlareElement.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/ControlPane.h"
#include "toolkit/params/Notification.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class ClipboardImageWatch;

namespace VY {
class Button;
class HeaderPane;
class ImagePanel;
class ParamGroup;
class ParamRow;
class SimplePane;
class TextRenderer;
struct ControlRenderInfo;
} // namespace VY

namespace ORV {

class AppController;
class FlareRenderer;
class HeaderParamRow;

/// The editor's live preview: the active flare rendered over a background
/// (the host's frame, a picture from the clipboard, or black) in an image
/// panel, under a header "Preview" with the background toggles, one row of
/// preview parameters (brightness, scale, light colour, flare centre) and
/// "Reset All". The user drags the flare centre with the pointer. The
/// preview parameters and the centre persist in the editor's preferences.
///
/// Renders go through its own FlareRenderer, normally on the renderer's
/// worker thread: the newest request replaces one still waiting, so a drag
/// never queues more than one. The worker hands a finished image to the
/// panel under the panel's lock and only raises a flag; the idle tick on
/// the UI thread marks the panel for redraw, so painting stays there.
///
/// It also carries the editor's idle work: the clipboard poll, a deferred
/// layout and one queued thumbnail per tick. UI thread, except
/// onRenderDone.
class LiveAreaController final : public PreviewPanel, public VY::NotificationVisitor, public VY::NotificationListener {
public:
    /// Registers the preview preferences' defaults and makes the parameters.
    explicit LiveAreaController(AppController* owner);
    /// Stops the renderer's worker first, leaves the notification centre,
    /// closes a floating colour picker and removes the log channel. The
    /// panes belong to the pane tree (a root pane never added is deleted).
    ~LiveAreaController() override;

    /// Builds the panes and starts listening to parameter changes.
    void init();

    /// True (the default): renders on the worker thread; false: at once on
    /// the UI thread. Set before the first render.
    bool asynchronous = true;

    // ---- PreviewPanel ------------------------------------------------------------

    ControlPane* rootPane() override;
    /// Renders the owner's active flare at the render size; nothing before
    /// the first layout or while a layout suspends it.
    void refresh() override;
    void onIdle() override;
    void savePrefs() override;
    void showPlainBackground() override;
    bool clipboardToggleEnabled() override;
    void pressClipboardToggle() override;
    void flipImageToggle() override;
    void showHostFrame(const SharedRef<ImageBuffer>& image) override;
    void placeCentreFromPrefs() override;

    // ---- Parameter changes ---------------------------------------------------------

    void visit(VY::ParamChangedNotification& notification) override;
    void onNotification(VY::Notification& notification) override;

    // ---- Layout and backgrounds ------------------------------------------------------

    /// Fits the background to the panel, sets the render size and the
    /// centre, then renders. Nothing while the panel has no pixels.
    void updateLayout();
    void loadPrefs();
    /// The picture becomes the background; false for an empty reference.
    bool setBackgroundImage(const SharedRef<ImageBuffer>& image);
    /// No background, plain black.
    void clearBackground();
    /// Press the Image toggle, release the Clipboard toggle.
    void selectImageToggle();
    void onImageToggle();
    void onClipboardToggle();
    /// The clipboard's picture as the background; false when it holds none
    /// the preview can show.
    bool loadClipboardBackground();

    // ---- Actions ----------------------------------------------------------------

    void onRenderDone(FlareRenderer* renderer);
    void onResetAll(VY::ControlEventInfo* event);
    void savePreviewImage(VY::ControlEventInfo* event);
    void showPreviewMenu(VY::ControlEventInfo* event);
    void toggleFitBackground(VY::ControlEventInfo* event);
    void onPanelLayoutChanged(VY::ControlEventInfo* event);
    void moveFlareCentre(VY::ControlEventInfo* event);
    void drawHeader(VY::ControlRenderInfo* info);

    // ---- For the owner and tests ---------------------------------------------------

    PreviewSettings& settings() noexcept { return settings_; }
    VY::ImagePanel* imagePanel() const noexcept { return imagePanel_; }
    VY::Button* imageToggle() const noexcept { return imageToggle_; }
    VY::Button* clipboardToggle() const noexcept { return clipboardToggle_; }
    VY::Button* resetButton() const noexcept { return resetButton_; }
    VY::ParamGroup* paramGroup() const noexcept { return group_; }
    VY::HeaderPane* header() const noexcept { return header_; }
    HeaderParamRow* headerRow() const noexcept { return row_; }
    FlareRenderer* renderer() const noexcept { return renderer_.get(); }
    std::int32_t toggleX() const noexcept { return toggleX_; }
    PixelSize renderSize() const noexcept { return renderSize_; }
    const PreviewBackground& background() const noexcept { return background_; }
    bool fitsBackground() const noexcept { return fitBackground_; }
    bool isLayoutPending() const noexcept { return layoutPending_; }
    /// Renders asked of the renderer so far.
    std::uint64_t renderCount() const noexcept { return renderCount_; }

private:
    void resetParams();
    void setRootColour(std::uint32_t colour);
    /// The panel's size, or none while it has no pixels.
    std::optional<PixelSize> panelSize() const;
    /// Fills the renderer's context from the preview parameters.
    void fillRenderContext();
    /// Shows a finished render, when the worker left one.
    void showFinishedRender();
    void imageToggleClicked(VY::ControlEventInfo* event);
    void clipboardTogglePressed(VY::ControlEventInfo* event);
    void savePreset(VY::ControlEventInfo* event);
    void togglePresetsPane(VY::ControlEventInfo* event);
    void toggleElementsPane(VY::ControlEventInfo* event);

    using EventAction = SharedRef<VY::ActionType<VY::ControlEventInfo>>;

    AppController* owner_;
    std::unique_ptr<FlareRenderer> renderer_;
    PreviewSettings settings_;
    PaneRef<VY::SimplePane> rootRef_;
    VY::SimplePane* root_ = nullptr;
    VY::HeaderPane* header_ = nullptr;
    VY::Button* imageToggle_ = nullptr;
    VY::Button* clipboardToggle_ = nullptr;
    VY::Button* resetButton_ = nullptr;
    VY::ImagePanel* imagePanel_ = nullptr;
    VY::ParamGroup* group_ = nullptr;
    SharedRef<VY::ParamRow> rowRef_;
    HeaderParamRow* row_ = nullptr;
    std::unique_ptr<VY::TextRenderer> textRenderer_;
    std::unique_ptr<ClipboardImageWatch> clipboardWatch_;
    std::int32_t toggleX_ = 0;
    ElementList elements_;
    PreviewBackground background_;
    bool centrePlaced_ = false;
    bool refreshSuspended_ = false;
    PixelSize renderSize_{-1, -1};
    RelativeCentre centreRelative_;
    bool fitBackground_ = false;
    bool layoutPending_ = false;
    bool listening_ = false;
    /// Set by the worker when the panel holds a new render.
    std::atomic<bool> renderShown_{false};
    std::uint64_t renderCount_ = 0;
    EventAction fitAction_;
    EventAction saveImageAction_;
    EventAction savePresetAction_;
    EventAction presetsPaneAction_;
    EventAction elementsPaneAction_;
};

} // namespace ORV
