#pragma once

#include <FreeImage.h>

#include <memory>

namespace platform {

/// Unloads a FreeImage bitmap when its owner goes.
struct FreeImageUnload {
    void operator()(FIBITMAP* bitmap) const noexcept { FreeImage_Unload(bitmap); }
};

/// An owned FreeImage bitmap (null when loading or converting failed).
using FreeImageBitmap = std::unique_ptr<FIBITMAP, FreeImageUnload>;

} // namespace platform
