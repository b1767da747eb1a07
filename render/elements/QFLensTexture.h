#pragma once

struct QFElementRecord;
struct QFRenderContext;

/// Shows the context's lens texture through the current profile's red
/// channel as a mask around (x, y), on the CPU whatever the GPU flags say.
/// The texture is tied to the frame (tiled from the clip rectangle's
/// corner), so moving the centre moves only the revealed patch. Each texel
/// times the block's `noiseAmount` (limited to the depth's white, negative
/// products to 0) is screened onto the colour channels with the mask as
/// coverage; alpha is never written. Nothing happens without a texture block
/// (`texture` is the element whose textureId, textureScale, noiseAmount and
/// noisePosition form it) or without usable texture pixels. False only when
/// the context cannot be drawn into.
bool drawLensTexture(float x, float y, float radius, QFRenderContext& context, const QFElementRecord* texture);

/// Writes the element's texture block as the Lens Texture renderer uses it:
/// texture id count + 4, texture scale max(0.1, 2 − ext[0] / 5), noise
/// amount = brightness, noise position 0. Fields that already hold their
/// value are not written.
void writeLensTextureBlock(QFElementRecord& element) noexcept;
