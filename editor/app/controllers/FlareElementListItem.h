#pragma once

#include "core/SharedRef.h"
#include "editor/library/FlareElement.h"
#include "editor/library/FlareThumbnailLoader.h"
#include "toolkit/controls/lists/ListControl.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <memory>

namespace VY {
class Button;
class TextRenderer;
} // namespace VY

namespace ORV {

/// Flare scale of an element row's preview by type code.
float listPreviewScale(int type) noexcept;

/// One row of the current flare's element list: a small rendered preview
/// of its element, the element's name and two toggles, "Hide" and "Solo",
/// whose presses fire the row's actions. The preview is drawn on the
/// thumbnail loader's worker, so that no element, however costly, holds up
/// the editor; it arrives at a later idle tick (at once when the loader
/// drew the same element before) and the row then redraws. Until the first
/// picture arrives the preview box says "Loading...".
class FlareElementListItem : public VY::ListControlItem {
public:
    static constexpr int kWidth = 261;
    static constexpr int kHeight = 65;
    static constexpr int kPreviewWidth = 60;
    static constexpr int kPreviewHeight = 49;

    /// A row for an entry of the active list and its twin in the reference
    /// list (neither owned); `names` draws the name.
    FlareElementListItem(FlareElement* active, FlareElement* reference,
                         std::shared_ptr<const VY::TextRenderer> names);
    /// Drops the previews asked for the row.
    ~FlareElementListItem() override;

    /// The two toggles (a Hide toggle starts on for a hidden element), the
    /// preview image and its first render.
    virtual void createControls();
    /// Asks for a picture of the element alone for the preview, shown even
    /// when it is hidden; the element itself is left as it was. Until it
    /// arrives the preview keeps what it holds.
    virtual void renderPreview();

    void prepareLayout() override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// Selects the row; the next pointer move starts dragging it.
    void mouseDown(WindowContext* ctx, Point local) override;
    void trackMove(WindowContext* ctx, Point local) override;

    FlareElement* activeElement() const noexcept { return active_; }
    FlareElement* referenceElement() const noexcept { return reference_; }
    VY::Button* hideToggle() const noexcept { return hide_; }
    VY::Button* soloToggle() const noexcept { return solo_; }
    const ImageBuffer& preview() const noexcept { return preview_; }
    /// Whether a picture of the element has arrived; until then the
    /// preview box says "Loading...".
    bool hasPicture() const noexcept { return pictured_; }

    EventAction hideAction;
    EventAction soloAction;

protected:
    /// Makes one toggle bound to `action`, not yet added.
    VY::Button* makeToggle(const char* title, const char* onTitle, int width, const EventAction& action,
                           const char* tooltip);
    struct HideAndSolo {
        std::unique_ptr<VY::Button> hide;
        std::unique_ptr<VY::Button> solo;
    };
    /// Makes the Hide and Solo toggles `width` wide, not yet added, and
    /// points hide_ and solo_ at them.
    HideAndSolo makeHideAndSolo(int width);
    /// Turns the Hide toggle on when the element is hidden.
    void showHiddenState();
    /// Steps 1, 2, 4 and 5 of both row kinds: background, selection frame
    /// (`selectionFrame`), insertion mark and bottom separator; then the
    /// name at `nameAt` (row coordinates).
    void drawRow(const Rect& localRect, ImageBuffer& buffer, const Point& at, const Rect& selectionFrame,
                 Point nameAt);
    /// A preview arrives: it is copied into the row's own.
    void onPreview(FlareThumbnailInfo* info);

    FlareElement* active_;
    FlareElement* reference_;
    std::shared_ptr<const VY::TextRenderer> names_;
    VY::Button* hide_ = nullptr;
    VY::Button* solo_ = nullptr;
    ImageBuffer preview_;
    bool pictured_ = false;
    ThumbnailAction previewAction_;
};

/// The compact row: no preview, 35 high, narrow toggles near its right edge.
class CompressedFlareElementListItem final : public FlareElementListItem {
public:
    static constexpr int kHeight = 35;
    static constexpr int kToggleWidth = 40;

    using FlareElementListItem::FlareElementListItem;

    void createControls() override;
    void renderPreview() override {}
    void prepareLayout() override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
};

/// The element list's data source: one row per entry of the active element
/// list, the reference list beside it entry for entry. The owner fills both
/// lists and sets the actions; every row made gets copies of them.
class FlareElementsList final : public VY::ListControlDataSource {
public:
    FlareElementsList();
    ~FlareElementsList() override;

    int getItemCountForListControl(VY::ListControl* list) override;
    /// A new row for `index`; false ("getItemAtIdxForListControl: index out
    /// of bounds ..." on "FlareElementsList") outside the active list.
    bool getItemAtIdxForListControl(VY::ListControl* list, int index, VY::ListControlItem*& out) override;

    VY::Control::EventAction hideAction;
    VY::Control::EventAction soloAction;
    SharedRef<QFFlareRecord> flare;
    ElementList activeElements;
    ElementList referenceElements;
    bool compactRows = false;

private:
    std::shared_ptr<const VY::TextRenderer> names_;
};

} // namespace ORV
