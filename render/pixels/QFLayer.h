#pragma once

#include "render/base/QFRenderContext.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

/// A temporary layer without alpha that an element draws into before it is
/// screened onto the output. It is a whole copy of the render context it was
/// made from (size, clip rectangle, depth, colours, profile arrays, tables,
/// texture), so every drawing routine draws into it unchanged; only the
/// pixels differ: three channels R, G, B of the context's depth, all zero,
/// in a buffer the layer owns.
struct QFLayer : QFRenderContext {
    /// An empty layer: every context field zero, no pixels.
    QFLayer() noexcept : QFRenderContext{} {}

    struct FreeBlock {
        void operator()(std::uint8_t* block) const noexcept { std::free(block); }
    };
    std::unique_ptr<std::uint8_t, FreeBlock> buffer;
};

/// Makes `layer` a copy of `context` with its own zeroed three-channel
/// pixels (height × width × 3 channels), allocated from the C heap. False
/// when either pointer is null, the context's depth is not 8, 16 or 32, its
/// size is empty, its clip rectangle does not fit in its size, or the
/// pixels cannot be allocated; the caller then skips its layer work.
bool createLayer(const QFRenderContext* context, QFLayer* layer) noexcept;

/// Screens the layer's colour channels onto the context's output over the
/// layer's clip rectangle (at most the layer's size), walking both buffers
/// from their first pixel. Three- and four-channel buffers mix freely; the
/// output's alpha is never written. Nothing happens when the depths differ.
void compositeLayerScreen(const QFLayer& layer, QFRenderContext& context) noexcept;

/// Frees the layer's pixels when `layer` is not null and the low byte of
/// `release` is not zero; the layer's pixels become null.
void freeLayer(QFLayer* layer, int release) noexcept;
