#pragma once

#include "platform/FreeImageBitmap.h"

/// The engine's names for the owned FreeImage bitmap.
using FreeImageUnload = platform::FreeImageUnload;
using FreeImageBitmap = platform::FreeImageBitmap;
