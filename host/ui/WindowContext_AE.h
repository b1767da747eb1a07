#pragma once

#include "toolkit/base/WindowContext.h"

#include <cstdint>

/// The window context of the effect's panel: no window and no drawing
/// surface, so what the panel paints is collected as the dirty rectangle and
/// handed to the host's own drawing.
class WindowContext_AE : public WindowContext {
public:
    WindowContext_AE() = default;

    /// Keeps a host drawing mode for the event; nothing reads it.
    virtual void setDrawMode(std::int32_t mode);

    std::int32_t drawMode() const noexcept { return drawMode_; }

private:
    std::int32_t drawMode_ = 0;
};
