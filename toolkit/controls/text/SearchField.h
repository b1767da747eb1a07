#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "toolkit/graphics/ImageResource.h"
#include "toolkit/panes/Control.h"

#include <cstdint>
#include <memory>
#include <string>

class TextEditor;

namespace VY {

class ImagePushButton;

/// A search box: a white pill holding a text field (not in display mode),
/// an optional magnifier icon at the left and a clear button at the right
/// that shows while there is text. It reports the text through the search
/// action once the typing has paused for the search delay (200 ms): a
/// burst of keystrokes gives one search.
class SearchField : public Control {
public:
    static constexpr const char* kClassId = "com.vy.searchfield";
    static constexpr int kDefaultSearchDelayMs = 200;
    /// The text field leaves this much room at either side.
    static constexpr int kSideMargin = 24;

    using SearchAction = SharedRef<ActionType<SearchField>>;

    /// A field with that frame, its text field anchored inside it.
    explicit SearchField(const Rect& frame);
    /// Deletes the clear button when it is not shown (the tree deletes it
    /// otherwise) and the icon.
    ~SearchField() override;

    const char* getClassId() const override;
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// Sends the search once the delay has passed since the last change.
    void idle(WindowContext* ctx) override;

    /// A copy of the text.
    std::string text() const;
    /// Replaces the clear button by one showing these images (the button
    /// owns them; one image may serve several states). Its click empties
    /// the text.
    void setClearButtonImages(ImageResource* normal, ImageResource* hover, ImageResource* pressed);
    /// The magnifier drawn at the left; the field owns it.
    void setIcon(std::unique_ptr<ImageResource> icon);

    TextEditor* editor() const noexcept { return editor_; }
    /// The clear button, shown or not; null before setClearButtonImages.
    ImagePushButton* clearButton() const noexcept { return clearButton_; }
    ImageResource* icon() const noexcept { return icon_.get(); }
    int searchDelay() const noexcept { return searchDelay_; }
    /// 0 searches at every change.
    void setSearchDelay(int milliseconds) noexcept { searchDelay_ = milliseconds; }
    /// A search is waiting for the delay to pass.
    bool searchPending() const noexcept { return searchPending_; }

    /// Invoked with the field to search for its text; the owner sets it.
    SearchAction searchAction;

private:
    void textChanged(TextEditor* editor);
    void clearClicked(ControlEventInfo* info);
    void fireSearch();

    TextEditor* editor_ = nullptr;
    ImagePushButton* clearButton_ = nullptr;
    std::unique_ptr<ImageResource> icon_;
    int searchDelay_ = kDefaultSearchDelayMs;
    bool searchPending_ = false;
    std::uint32_t lastChange_ = 0;
};

} // namespace VY
