#pragma once

// Operations of the GL frame layer that the renderer's passes call while the
// GPU path is on.

/// Clears the GL colour buffer to black (a pass that draws on a black frame
/// instead of the uploaded layer).
void oglClear();

/// Puts the texture environment back to GL_REPLACE after an element; true
/// when GL reports no error. Its result is the element's result while the
/// GPU path is on, so a GL error raised by any element fails the pass.
bool oglResetTexEnv();
