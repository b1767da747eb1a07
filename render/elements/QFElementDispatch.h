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

struct QFFlareRecord;

/// Writes into elements 0 to count − 1 of the flare what their renderers
/// would write into them when drawn (the Lens Texture's texture block), so
/// that the threads drawing a pass in bands only read the records.
void prepareElementRecords(QFFlareRecord& flare, int count) noexcept;

/// True when the element's renderer makes a set-up of its own (work that
/// does not depend on the band it draws into) for this context.
bool hasElementSetup(const QFElementRecord& element, const QFRenderContext& context) noexcept;

/// Makes the element's set-up for the context's pass and leaves it in the
/// pass's set-up cache, without drawing.
void prepareElementSetup(const QFElementRecord& element, QFRenderContext& context);
