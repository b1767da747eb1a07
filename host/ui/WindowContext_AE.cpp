/*
 * Stores the mode given last, unchecked, for drawMode() to return.
 */
#include "host/ui/WindowContext_AE.h"

void WindowContext_AE::setDrawMode(std::int32_t mode)
{
    drawMode_ = mode;
}
