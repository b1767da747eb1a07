#pragma once

/// Initialises FreeImage (without loading plug-ins from a folder) the first
/// time it is called, and silences libtiff's process-wide warning and error
/// handlers: the image files users hand in are read through libtiff with
/// handlers of their own (platform::TiffFile), and the TIFF files FreeImage
/// writes report failure by their result. Later calls, from any thread, do
/// nothing.
void initFreeImageOnce() noexcept;
