#pragma once

/// Initialises FreeImage (without loading plug-ins from a folder) the first
/// time it is called, and quiets libtiff's reports of metadata tags it does
/// not know (other libtiff messages still go to the handler in place);
/// later calls, from any thread, do nothing.
void initFreeImageOnce() noexcept;

/// How many errors libtiff has reported on the calling thread since
/// initFreeImageOnce (the quieted metadata reports not counted). FreeImage
/// hands back a TIFF bitmap even when libtiff could not read its pixels; a
/// reader compares the count before and after a load to tell.
unsigned tiffErrorCount() noexcept;
