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
