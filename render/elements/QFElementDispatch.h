#pragma once

#include "flare/QFElementRecord.h"

#include <cstdint>

struct QFRenderContext;

/// True for the type codes that have an element renderer: 0 to 29 except 7
/// and 8.
bool hasElementRenderer(std::int16_t type) noexcept;

/// Draws `element` with the renderer of its type; codes without one draw
/// nothing and succeed.
bool drawElementByType(QFElementRecord& element, QFRenderContext& context);

/// True when the element draws only into the GL frame, never into the
/// output buffer: while the GPU path (OGLFlag 1003) is on and the software
/// fall-back (1004) off, the radial types other than Disc, and a Disc
/// without a noise texture. Every other element draws on the CPU.
bool drawsOnlyOnGpu(const QFElementRecord& element) noexcept;
