/*
 * Holds the process-wide objects as function-local statics, so the globals are built on first use,
 * once even when several threads arrive together.
 */
#include "host/state/EffectGlobals.h"

#include "render/pixels/QFTextureCache.h"

#include <new>

EffectGlobals::EffectGlobals() noexcept
{
    effectRenderer.textureCache = createTextureCache();
    spareRenderer.textureCache = createTextureCache();
}

EffectGlobals::~EffectGlobals()
{
    destroyTextureCache(effectRenderer.textureCache);
    destroyTextureCache(spareRenderer.textureCache);
}

EffectGlobals& effectGlobals() noexcept
{
    static EffectGlobals globals;
    return globals;
}

void*& moduleInstance() noexcept
{
    static void* instance = nullptr;
    return instance;
}

std::recursive_mutex& renderLock() noexcept
{
    static std::recursive_mutex lock;
    return lock;
}

void* engineAlloc(std::size_t size) noexcept
{
    return new (std::nothrow) std::uint8_t[size];
}

void engineFree(void* block) noexcept
{
    // Array delete matches the array new in engineAlloc; a null block is a no-op.
    delete[] static_cast<std::uint8_t*>(block);
}
