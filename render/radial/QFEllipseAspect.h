#pragma once

/// The limit that keeps an ellipse's aspect away from 0, shared by its CPU
/// sweep and its GPU mesh: values in (−0.1, 0.1) become −0.1 or 0.1 by
/// their sign (0 becomes 0.1).
inline float limitAspect(float aspect) noexcept
{
    if (aspect > -0.1f && aspect < 0.1f) {
        return aspect < 0.0f ? -0.1f : 0.1f;
    }
    return aspect;
}
