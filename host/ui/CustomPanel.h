#pragma once

#include "toolkit/panes/TopControlPane.h"

#include <cstdint>

class ImageBuffer;
class PluginContext;

/// The colour a new panel fills itself with: the grey of the host's panels.
inline std::uint32_t defaultPanelBackground = 0x585858;

/// A root pane shown in the host's effect controls. What it paints goes to
/// the host's panel through the host's drawing suites, while a plug-in
/// context (the event being handled) is set.
class CustomPanel : public TopControlPane {
public:
    /// A panel with that frame; `paramIndex` becomes its id.
    CustomPanel(const Rect& frame, std::int32_t paramIndex);

    /// Fills the pane's part of the rectangle with the background colour.
    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;
    /// True when both are non-empty and the frame holds the rectangle.
    bool coversRect(const Rect& localRect) const override;
    /// Hands the tile to the host (while a context is set), then adds its
    /// area to the window context's dirty rectangle.
    void blitToWindow(ImageBuffer* buffer, int srcX, int srcY, int width, int height, int dstX, int dstY,
                      WindowContext* ctx) override;

    /// Keeps the event's context (not owned; null when no event is being
    /// handled) and, when it is one, tells pluginContextSet.
    virtual void setPluginContext(PluginContext* context);
    virtual PluginContext* pluginContext() const;
    /// Called when a context has been set; nothing by default.
    virtual void pluginContextSet();

    /// Draws `width` x `height` pixels of `buffer` from (srcX, srcY) at
    /// (dstX, dstY) of the host's panel, through the drawing suites of the
    /// current draw event. Silent when anything is missing: the host draws
    /// the panel again at its next draw event.
    void blitToHost(const ImageBuffer& buffer, int srcX, int srcY, int width, int height, int dstX, int dstY);

    std::uint32_t backgroundColour() const noexcept { return background_; }
    void setBackgroundColour(std::uint32_t colour) noexcept { background_ = colour; }

private:
    PluginContext* context_ = nullptr;
    std::uint32_t background_;
};
