// Include circle with ElementParamFactory: the editor builds its rows there, wired back to it.
#pragma once

#include "core/SharedRef.h"
#include "editor/app/controllers/EditorPanels.h"
#include "toolkit/controls/groups/ParamGroupDelegate.h"
#include "toolkit/panes/ControlEventInfo.h"
#include "toolkit/panes/ControlPane.h"
#include "toolkit/params/Notification.h"

#include <memory>
#include <utility>

class ScrollPane;

namespace VY {
class Button;
class HeaderPane;
class Param;
class ParamCell;
class ParamGroup;
class SimplePane;
class TextRenderer;
struct ControlRenderInfo;
struct ParamEventInfo;
} // namespace VY

namespace ORV {

class AppController;
class ElementParamFactory;
class FlareController;

/// The element property editor, the lower pane of the current-flare panel:
/// one row per parameter of the selected element (which rows, labels,
/// ranges and cells the per-type table decides), edited in place. The rows'
/// parameters are bound to the element's record in the current-flare
/// controller's element list, so an edit changes the element at once and
/// travels on as a parameter-changed notification.
///
/// It takes one undo snapshot per edit a cell brackets (a drag, a check
/// box, a drop-down choice) and drops it again when the edit changed
/// nothing; resets one parameter or all of them; keeps an Image Sprite's
/// two scales in step while "Maintain Aspect Ratio" is on; hands the
/// element to the element library ("Save"); imports an Image Sprite's
/// picture. UI thread only.
class ElementPropertiesController final : public PropertyEditorPanel,
                                          public VY::ParamGroupDelegate,
                                          public VY::NotificationVisitor,
                                          public VY::NotificationListener {
public:
    /// Nothing is built yet.
    explicit ElementPropertiesController(AppController* owner);
    /// Leaves the notification centre and lets the rows and the shared row
    /// cells go (their actions call this controller); the panes belong to
    /// the pane tree.
    ~ElementPropertiesController() override;

    /// Builds the panes and starts listening to parameter changes.
    void init();

    // ---- PropertyEditorPanel ---------------------------------------------------------

    ControlPane* rootPane() override;
    /// Shows `element` (nothing when it is shown already); `reference`
    /// gives the parameters' defaults. Binding the rows changes nothing.
    void setElement(FlareElement* element, FlareElement* reference) override;
    void clearElement() override;

    // ---- Parameter changes -----------------------------------------------------------

    void visit(VY::ParamChangedNotification& notification) override;
    void onNotification(VY::Notification& notification) override;

    // ---- Edits of the group's cells ----------------------------------------------------

    /// Keeps a copy of the value before the edit and takes an undo snapshot.
    void onEditBegan(VY::ParamGroup* group, VY::Param* param, VY::ParamCell* cell) override;
    /// Drops the edit's snapshot when the value did not change.
    void onEditEnded(VY::ParamGroup* group, VY::Param* param, VY::ParamCell* cell) override;

    // ---- Actions ----------------------------------------------------------------------

    void drawHeader(VY::ControlRenderInfo* info);
    void saveAsElement(VY::ControlEventInfo* event);
    void resetAll(VY::ControlEventInfo* event);
    void resetParam(VY::ParamEventInfo* info);
    void chooseSpriteImage(VY::ParamEventInfo* info);

    /// Enables Save when a row differs from its default or the element is an
    /// Image Sprite, and Reset All when a row differs.
    void refreshResetButtons();

    // ---- For tests ---------------------------------------------------------------------

    FlareElement* element() const noexcept { return element_; }
    VY::ParamGroup* group() const noexcept { return group_.get(); }
    ScrollPane* scrollPane() const noexcept { return scrollPane_; }
    VY::Button* saveButton() const noexcept { return saveButton_; }
    VY::Button* resetAllButton() const noexcept { return resetAllButton_; }
    VY::HeaderPane* header() const noexcept { return header_; }

private:
    /// An Image Sprite whose "Maintain Aspect Ratio" is on.
    bool keepsSpriteAspect() const;
    /// After a reset or an import: the element goes back into the flare and
    /// the preview renders it.
    void applyChanges();
    FlareController* flareController() const;
    /// The rows' shared reset cell (acting on this controller) and label cell.
    std::pair<SharedRef<VY::ParamCell>, SharedRef<VY::ParamCell>> makeSharedCells();
    void setButtons(bool save, bool resetAll);
    /// Lays the rows out again and marks the header, group and scroll pane.
    void redrawRows();

    AppController* owner_;
    PaneRef<VY::SimplePane> root_;
    ScrollPane* scrollPane_ = nullptr;
    VY::HeaderPane* header_ = nullptr;
    VY::Button* saveButton_ = nullptr;
    VY::Button* resetAllButton_ = nullptr;
    PaneRef<VY::ParamGroup> group_;
    FlareElement* element_ = nullptr;
    std::unique_ptr<ElementParamFactory> factory_;
    std::unique_ptr<VY::TextRenderer> textRenderer_;
    /// The value before the edit in progress; null between edits.
    std::unique_ptr<VY::Param> editCopy_;
    /// Whether the edit in progress took a snapshot (only then may its end
    /// drop one).
    bool editSnapshot_ = false;
    /// Set while the rows are bound: their notifications change nothing.
    bool bindingRows_ = false;
    bool listening_ = false;
    SharedRef<VY::ParamCell> labelCell_;
    SharedRef<VY::ParamCell> resetCell_;
};

} // namespace ORV
