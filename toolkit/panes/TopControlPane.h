#pragma once

#include "toolkit/panes/ControlPane.h"
#include "toolkit/panes/PaneRoot.h"
#include "toolkit/panes/ToolkitFlags.h"
#include "toolkit/panes/ValueTween.h"
#include "toolkit/params/ParameterOwner.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NativeImageBuffer;

/// Receives files dropped on a window.
class FileDropHandler {
public:
    FileDropHandler() = default;
    FileDropHandler(const FileDropHandler&) = delete;
    FileDropHandler& operator=(const FileDropHandler&) = delete;
    virtual ~FileDropHandler() = default;
    virtual bool canAcceptFiles(const std::vector<std::string>& paths) = 0;
    virtual void filesDropped(const std::vector<std::string>& paths) = 0;
};

/// The root of a pane tree: the content of one window or of the host's
/// effect panel. It owns the back buffer every repaint renders into, paints
/// the window background, and dispatches the input that the window binding
/// hands it between setWindowContext and clearWindowContext: presses to the
/// pane under the pointer, drags and the release to the tracking pane, hover
/// to the hover pane, keys to the focus pane. It keeps the Tab focus chain,
/// deletes its children marked for removal, shows tooltips with a delay and
/// a fade, runs drag and drop, and forwards what no pane handles to the
/// callbacks the application installs.
///
/// Removing or deleting a pane clears every reference the root holds into
/// that pane's subtree (focus, tracking, hover, drag source and target,
/// focus-chain entries).
class TopControlPane : public ControlPane, public PaneRoot, public ParameterOwner, public FileDropHandler {
public:
    /// A function the application installs, with the user data it is called
    /// with. Empty (null function) by default.
    template <typename Function>
    struct Callback {
        Function* function = nullptr;
        void* userData = nullptr;
    };
    using IdleFunction = void(TopControlPane* root, void* userData);
    using KeyFunction = bool(TopControlPane* root, void* userData, int key, const Modifiers* mods);
    using ModifiersFunction = void(TopControlPane* root, void* userData, const Modifiers* mods);
    using CanPerformCommandFunction = bool(TopControlPane* root, void* userData, int command);
    using PerformCommandFunction = void(TopControlPane* root, void* userData, int command);
    /// `at` null means at the pointer.
    using ShowMenuFunction = void(TopControlPane* root, const SharedRef<VY::Menu>* menu, const Point* at,
                                  void* userData);

    /// Background of every window.
    static constexpr std::uint32_t kBackgroundColour = 0xFF232A2C;
    /// Colours of the tooltip's box and text.
    static constexpr std::uint32_t kTooltipBackground = 0xFFFFFFC8;
    static constexpr std::uint32_t kTooltipText = 0xFF000000;
    /// Delay before a tooltip shows, the pause before it fades and the fade.
    static constexpr double kTooltipDelaySeconds = 1.0;
    static constexpr double kTooltipPauseSeconds = 0.3;
    static constexpr double kTooltipFadeSeconds = 0.3;
    /// The idle walk runs at most once per this many milliseconds.
    static constexpr std::uint32_t kIdleIntervalMs = 25;
    /// Key code of Tab, which moves the focus along the chain.
    static constexpr int kTabKey = 9;

    /// A root without parent, with that frame and a back buffer of its size.
    /// Throws App::ExceptionInfo -108 when the buffer cannot be made.
    explicit TopControlPane(const Rect& frame);
    /// Removes (without deleting) the popup, deletes the children, the back
    /// buffer and the tooltip image, then the parameters.
    ~TopControlPane() override;

    /// Replaces the back buffer's pixels by a buffer of that size (creating
    /// the buffer first when there is none). Throws App::ExceptionInfo -108.
    void createBackBuffer(int width, int height);
    /// The tooltip image of a text, owned by the caller: the text in black
    /// at (5, 2), in a renderer of size 12 with the default font, on a
    /// 0xFFFFFFC8 box 10 pixels wider and 4 pixels taller than the text.
    std::unique_ptr<ImageBuffer> makeTooltipImage(const std::string& text);

    // Overrides of the pane.

    /// Stores the frame and grows the back buffer to cover it.
    void setFrame(const Rect& frame) override;
    WindowContext* getWindowContext() override;
    ImageBuffer* getBackBuffer() override;
    /// Fills the rectangle (within the bounds) with the background colour.
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// Throttled idle walk: the tree's idle work, key repeat, the drag's drop
    /// target and the tooltip timing.
    void idleTree() override;
    /// Edit commands go to the first pane from the focus pane upwards that
    /// can perform them, else to the command callbacks.
    void performCommand(int command) override;
    bool canPerformCommand(int command) override;
    /// Announces changed parameters, runs the tree's update walk, commits the
    /// parameters and deletes the direct children marked for removal.
    void update() override;

    bool canAcceptFiles(const std::vector<std::string>& paths) override;
    void filesDropped(const std::vector<std::string>& paths) override;

    // The root's own operations.

    TopControlPane* topControlPane() noexcept override { return this; }
    /// Forgets every reference into the subtree of `pane`; called by
    /// removeChild.
    void paneRemoved(ControlPane* pane) override;
    /// A pane moved to the front of its siblings without leaving the tree:
    /// the root forgets the focus, tracking and hover only when they are that
    /// very pane (its descendants keep theirs, nothing of them dangles).
    void paneRaised(ControlPane* pane) override;
    virtual void setWindowContext(WindowContext* ctx);
    virtual void clearWindowContext();
    /// A left press: true when a pane took it.
    virtual bool mouseDown(Point window, const Modifiers& mods, bool doubleClick, int button);
    /// A pointer move with the button held.
    virtual void mouseDragged(Point window, float dx, float dy);
    virtual bool rightMouseDown(Point window, const Modifiers& mods, bool doubleClick);
    virtual void mouseUp(Point window);
    /// Hover at the cursor, once per tick; returns the hover result.
    virtual int mouseHover(Point window, const Modifiers& mods);
    virtual void mouseWheel(Point window, const Modifiers& mods, double delta, int count);
    /// Hook called before a pane starts tracking a press.
    virtual void willBeginTracking(ControlPane* pane);
    virtual void setTrackingPane(ControlPane* pane);
    virtual void clearTrackingPane();
    virtual ControlPane* getTrackingPane() const;
    virtual void getLastMousePoint(Point& p) const;
    virtual void getLastMouseDelta(float& dx, float& dy) const;
    /// Moves the focus: the old pane gets focusLost(commit), the new one
    /// focusGained. No change when the pane has the focus already.
    virtual void setFocus(ControlPane* pane, bool commit);
    virtual void clearFocus(bool commit);
    virtual ControlPane* getFocus() const;
    virtual bool focusDiffers(ControlPane* focus, ControlPane* pane);
    /// Tab moves the focus along the chain; other keys go to the focus pane,
    /// then to the key callback.
    virtual bool keyDown(int key, const Modifiers& mods);
    virtual bool keyUp(int key, const Modifiers& mods);
    virtual void modifiersChanged(const Modifiers& mods);
    /// A key sent to the focus pane again at the next idle walk.
    virtual void setRepeatKey(int key);
    virtual void clearRepeatKey();
    virtual void clearFocusChain();
    virtual void addToFocusChain(ControlPane* pane);
    /// Sets the entries of the pane to null (the chain keeps its length).
    virtual void removeFromFocusChain(ControlPane* pane);
    virtual int focusChainIndexOf(ControlPane* pane) const;
    void setDragSource(ControlPane* pane) override;
    ControlPane* getDragSource() const override;
    /// Calls showMenuCallback for `menu` at the pointer, when one is set.
    void showMenuAtPointer(const SharedRef<VY::Menu>& menu) override;
    /// Shows a popup (the caller keeps ownership): returns the popup already
    /// shown, if any, else adds the pane in front, paints it and returns null.
    virtual ControlPane* showPopup(ControlPane* pane);
    virtual void closePopup();
    /// The front child when it is a popup.
    virtual ControlPane* getPopup();
    virtual ControlPane* removePopup();
    /// True unless `pane` is `container` or lies inside it.
    virtual bool isOutside(ControlPane* container, ControlPane* pane);
    virtual void startTooltipDelay();
    virtual void hideTooltip(bool fade);
    /// Called whenever the hover point moves.
    virtual void tooltipFollow();
    virtual void showTooltip();
    virtual void removeTooltip();

    using ControlPane::keyDown;
    using ControlPane::keyUp;
    using ControlPane::mouseDown;
    using ControlPane::mouseDragged;
    using ControlPane::mouseHover;
    using ControlPane::mouseUp;
    using ControlPane::mouseWheel;
    using ControlPane::rightMouseDown;

    /// The absolute value of the last hover result, read by the window
    /// binding after each tick.
    int getCursorCode() const noexcept { return cursorCode_; }
    const std::vector<ControlPane*>& focusChain() const noexcept { return focusChain_; }

    Callback<IdleFunction> idleCallback;
    Callback<KeyFunction> keyDownCallback;
    Callback<KeyFunction> keyUpCallback;
    Callback<ModifiersFunction> modifiersCallback;
    Callback<CanPerformCommandFunction> canPerformCommandCallback;
    Callback<PerformCommandFunction> performCommandCallback;
    Callback<ShowMenuFunction> showMenuCallback;
    /// Not owned; null by default.
    FileDropHandler* fileDropDelegate = nullptr;

private:
    /// The pane a press at `window` lands on, once the tooltip is gone and
    /// the focus taken from another pane (which may rebuild panes: the
    /// reference is then empty); empty where no pane is.
    PaneRef<ControlPane> pressedPane(Point window);
    /// Tab's walk along the focus chain (`backwards` with Shift), wrapping
    /// at its ends: the first visible, enabled entry after the focus takes
    /// it. False when no entry can.
    bool moveFocusAlongChain(bool backwards);
    /// Hands a key press (`down`) or release to the focus pane when it is
    /// visible, enabled and in a window, and to the application's callback
    /// when the focus pane did not take it.
    bool offerKey(bool down, int key, const Modifiers& mods);
    /// Hands a key no pane took to the application's callback (false
    /// without one) and hides the tooltip, unless the callback deleted the
    /// root.
    bool offerKeyToCallback(const Callback<KeyFunction>& callback, int key, const Modifiers& mods);

    /// The tooltip step of the idle walk.
    void stepTooltip();
    void deleteTooltipImage();
    /// The tooltip text of the pane under the hover point (disabled panes
    /// count); false when no pane is there or it has none.
    bool tooltipAtHoverPoint(ControlPane*& pane, std::string& text);
    /// Offers an event to `pane` and then its ancestors in turn until one
    /// takes it; every pane gets the same point. Survives handlers that
    /// delete panes.
    template <typename Offer>
    bool offerUpwards(ControlPane* pane, Offer&& offer);

    std::unique_ptr<NativeImageBuffer> backBuffer_;
    WindowContext* windowContext_ = nullptr;
    ControlPane* trackingPane_ = nullptr;
    ControlPane* focusPane_ = nullptr;
    ControlPane* hoverPane_ = nullptr;
    Point lastMousePoint_;
    float lastMouseDeltaX_ = 0.0f;
    float lastMouseDeltaY_ = 0.0f;
    std::vector<ControlPane*> focusChain_;
    std::uint32_t lastIdleTime_ = 0;
    int repeatKey_ = 0;
    int cursorCode_ = 0;
    ControlPane* dragSource_ = nullptr;
    ValueTween tooltipTween_;
    Point lastHoverPoint_;
    std::string shownTooltipText_;
    std::unique_ptr<ImageBuffer> tooltipImage_;
};
