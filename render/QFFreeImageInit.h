#pragma once

/// Initialises FreeImage (without loading plug-ins from a folder) the first
/// time it is called; later calls, from any thread, do nothing.
void initFreeImageOnce() noexcept;
