#pragma once

#include <cstdint>
#include <vector>

struct HostProgress;
struct QFRenderContext;
struct QFRenderer;

// Motion blur: the flare is rendered several times between the light's state
// at shutter open and at shutter close into an alpha-less tile (red, green,
// blue; 3, 6 or 12 bytes per pixel) that starts black; the sub-frames are
// summed, averaged and screened over the host layer. Large frames are done
// in tiles of at most 256 × 256 pixels so the working block stays near
// 1 MB. For a pass into a tile the context has pixels = frameTile, rowBytes
// = frameRowBytes, bytesPerPixel = 3, 6 or 12 and the clip rectangle = the
// tile's place in the frame, so the renderers draw in frame coordinates.

/// The working block of a motion-blurred pass, filled by
/// allocMotionBlurBuffers. One block holds the sums (first, twice a tile's
/// size: 16-bit sums for 8-bit sub-frames, 32-bit for 16-bit ones, floats
/// for float ones, one per sub-frame value) and then the frame tile.
struct QFMotionBlurBuffers {
    std::uint8_t* frameTile;     ///< sub-frame of one tile: tileRows rows of frameRowBytes
    std::uint8_t* accumulation;  ///< running sums; also the block to release
    std::int32_t tileRows;
    std::int32_t tileWidth;      ///< pixels per tile row
    std::int32_t bytesPerPixel;  ///< of a sub-frame pixel: 3 (8-bit), 6 (16-bit) or 12 (float)
    std::int32_t accumRowBytes;  ///< bytesPerPixel × tileWidth × 2
    std::int32_t frameRowBytes;  ///< bytesPerPixel × tileWidth
};

/// Allocates the zero-filled block through the renderer's zero-fill hook
/// (the process-wide one when the renderer has none) for a frame of `rows`
/// × `width` pixels: one tile of the whole frame when rows × width ×
/// bytesPerPixel × 3 is at most 0xFFFFF bytes, else tiles of at most 256 ×
/// 256. False, with `buffers` zeroed, for a size that is not positive, a
/// pixel size other than 3, 6 or 12, or when the block cannot be had.
bool allocMotionBlurBuffers(QFRenderer& renderer, QFMotionBlurBuffers& buffers, int rows, int width,
                            int bytesPerPixel) noexcept;

/// Releases the block through the renderer's free hook (the process-wide
/// one when the renderer has none) and zeroes `buffers`.
void freeMotionBlurBuffers(QFRenderer& renderer, QFMotionBlurBuffers& buffers) noexcept;

/// Tiles across and down a frame.
struct QFMotionBlurTiles {
    int columns;
    int rows;
};

/// ceil(frameWidth / tileWidth) × ceil(frameHeight / tileRows); none for
/// empty buffers or frame.
QFMotionBlurTiles motionBlurTiles(const QFMotionBlurBuffers& buffers, int frameWidth, int frameHeight) noexcept;

/// The tiles across and down of a frame of `rows` × `width` pixels whose
/// buffers allocMotionBlurBuffers would make with `bytesPerPixel`; none
/// for the sizes it refuses.
QFMotionBlurTiles motionBlurTiling(int rows, int width, int bytesPerPixel) noexcept;

/// Clips the context to tile (column, row) of its frame (`width` ×
/// `height`), the last tiles cut at the frame edge, and points it at the
/// frame tile: pixels, rowBytes and bytesPerPixel.
void clipToMotionBlurTile(QFRenderContext& context, const QFMotionBlurBuffers& buffers, int column, int row) noexcept;

/// Zeroes the sums of the whole tile.
void clearAccumulation(QFRenderer& renderer, QFMotionBlurBuffers& buffers) noexcept;

/// Zeroes the frame tile.
void clearFrameTile(QFMotionBlurBuffers& buffers) noexcept;

/// The sub-frame context at `t` between the open and the close shutter:
/// a copy of `open` whose light position, angle, scale, brightness, colour
/// and base colour are open + (close − open) × t. While the GPU path is on
/// (OGLFlag 1003), `out` keeps its own GPU profile width and scratch.
void interpolateContext(const QFRenderContext& open, const QFRenderContext& close, QFRenderContext& out,
                        float t) noexcept;

/// Adds the rendered tile (the clip rectangle's part of it) into the sums.
/// The context's bit depth must be that of the buffers' pixel size;
/// otherwise nothing happens.
void accumulateFrame(QFRenderer& renderer, QFMotionBlurBuffers& buffers, const QFRenderContext& tileContext) noexcept;

/// Replaces the frame tile by the average of `samples` sub-frames: sum /
/// samples, integer division at 8 and 16 bits. Nothing happens for fewer
/// than one sample or a depth that does not fit the buffers.
void resolveAccumulation(QFMotionBlurBuffers& buffers, std::int16_t samples, const QFRenderContext& tileContext) noexcept;

/// Screens the averaged tile (the context's pixels, rows rowBytes apart)
/// over the host layer's pixels of the clip rectangle (alpha, red, green,
/// blue; 4, 8 or 16 bytes by the context's bit depth): 8-bit through the
/// context's screen table, 16-bit on the engine's scale as 65535 −
/// (((65535 − layer) × (65535 − tile)) >> 16), float as 1 − (1 − layer)(1 −
/// tile) without clamping. The layer's alpha is not changed.
void compositeFlareScreen(QFRenderer& renderer, void* layerPixels, int layerRowBytes,
                          const QFRenderContext& tileContext) noexcept;

/// A whole motion-blurred pass of one light, as the calling order above
/// draws it: for every tile, `positions.size()` sub-frames at the given
/// positions between `open` (whose clip rectangle is the whole frame and
/// whose pixels are the host layer's: 4, 8 or 16 bytes a pixel) and `close`,
/// summed, averaged and screened over the layer. The tiles are spread over
/// the renderer's threads (QFRenderer::workers), each with a working block
/// of its own; each tile's pixels are those of the tiles drawn one after the
/// other. The host hears of every element of every sub-frame pass on the
/// calling thread, before it is drawn, its progress climbing one step an
/// element from 0 (to element count × samples × tiles) in the order the
/// passes come; a non-zero answer stops every tile and is returned. A failing element ends
/// only its own sub-frame pass, as in the calling order. The renderer's
/// `noUpload` is set for the sub-frames; its context is the caller's again
/// afterwards.
struct QFMotionBlurResult {
    bool allocated = true;       ///< false: a working block could not be had; nothing was drawn
    std::int32_t hostAnswer = 0; ///< the host's answer that stopped the pass, or 0
};
QFMotionBlurResult renderMotionBlurred(QFRenderer& renderer, const QFRenderContext& open,
                                       const QFRenderContext& close, const std::vector<float>& positions,
                                       HostProgress* progress);
