#pragma once

#include "host/api/HostRecords.h"

struct ORVBufferDesc;
class PluginHost_AE_Impl;
class TempFrameBuffer;

/// Describes the pixels of a host world as a frame for the editor. On
/// Premiere Pro the format comes from its pixel-format suite (when that
/// cannot be had, 516 with the error message written), elsewhere from the
/// world's own format: 'ae32' → 12, 'ae16' → 6 (value scale 0.5, or 2 with
/// `hostRange`), 'bgra' → 3, anything else → 2. Rows stored bottom-up
/// (negative row bytes) are described from the row lowest in memory, and
/// `bottomUp` is set. A world whose rows are shorter than its width, or
/// that has no pixels, gets a descriptor without pixels.
hostapi::Error checkoutLayerBuffer(const PluginHost_AE_Impl& host, const hostapi::World& world, ORVBufferDesc& desc,
                                   bool hostRange, bool& bottomUp);

/// Premiere Pro: copies the frame of `world` into the process's cached host
/// frame, top row first however the host stores its rows, each row twice
/// for a field-rendered frame, so the editor can
/// show it later. The cache is emptied when the world has no pixels or the
/// cache cannot be allocated. Call under the render lock.
void cacheHostFrame(const PluginHost_AE_Impl& host, const hostapi::World& world);

/// The frame the editor gets on Premiere Pro: the cache itself, or, when it
/// holds doubled rows, every other row of it copied into `fields`.
const ORVBufferDesc& cachedFrameForEditor(TempFrameBuffer& fields);
