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

/// True when the element's renderer may make set-ups of its own (work that
/// does not depend on the band it draws into) in this context. Such an
/// element is drawn once into an empty band before the bands of a pass
/// start, which makes its set-ups for all of them.
bool hasElementSetup(const QFElementRecord& element, const QFRenderContext& context) noexcept;

/// True when the element's set-up depends neither on the band nor on the
/// clip rectangle (a sprite's picture, a star's layer): one made for the
/// whole frame serves every tile of a motion-blurred sub-frame.
bool hasClipFreeSetup(const QFElementRecord& element) noexcept;

/// True when the element draws only into the GL frame, never into the
/// output buffer: while the GPU path (OGLFlag 1003) is on and the software
/// fall-back (1004) off, the radial types other than Disc, and a Disc
/// without a noise texture. Every other element draws on the CPU.
bool drawsOnlyOnGpu(const QFElementRecord& element) noexcept;
