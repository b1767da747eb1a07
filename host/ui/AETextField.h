#pragma once

#include "host/ui/CustomPanel.h"
#include "toolkit/panes/TextLabel.h"

#include <cstdint>
#include <string>

/// The "Light Source Naming" control of the effect controls: the light name
/// in the toolkit's bitmap font, underlined with a dotted line.
class AETextField : public CustomPanel {
public:
    /// The colour of the name and its underline: (191, 140, 0).
    static constexpr std::uint32_t kTextColour = 0xFFBF8C00;

    AETextField(const Rect& frame, std::int32_t paramIndex);

    void draw(const Rect& localRect, ImageBuffer* buffer, const Point& at) override;

private:
    /// The name the current event's parameter holds, "??" when it cannot be
    /// read.
    std::string currentName() const;

    /// Made once and handed each name as it is drawn.
    TextLabel label_;
};

/// The process's field for a parameter index: made on first use for the
/// light-naming parameter (5), with the frame (0, 0, 100, 18); null for
/// every other index. It lives until the module unloads.
AETextField* lightNameField(std::int32_t paramIndex);
