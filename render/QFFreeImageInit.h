#pragma once

/// Initialises FreeImage (without loading plug-ins from a folder) the first
/// time it is called, and quiets libtiff's reports of metadata tags it does
/// not know (other libtiff messages still go to the handler in place);
/// later calls, from any thread, do nothing.
void initFreeImageOnce() noexcept;
