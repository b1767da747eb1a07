#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/library/FlareElement.h"
#include "editor/library/FlareRenderer.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace ORV {

/// Width and height of a thumbnail in pixels.
struct ThumbnailSize {
    std::int32_t width = 0;
    std::int32_t height = 0;

    friend bool operator==(const ThumbnailSize&, const ThumbnailSize&) = default;
};

/// A thumbnail handed to whoever asked. The receiver copies the references
/// it keeps; `requester` and `path` come back exactly as they were asked
/// with, so a receiver can check that the result is still the one it
/// wants.
class FlareThumbnailInfo {
public:
    virtual ~FlareThumbnailInfo() = default;

    const void* requester = nullptr;
    std::string path;                ///< the preset file; empty for element thumbnails
    SharedRef<ImageBuffer> image;    ///< possibly empty
    SharedRef<QFFlareRecord> flare;  ///< the file's flare; empty for element thumbnails
};

using ThumbnailAction = SharedRef<VY::ActionType<FlareThumbnailInfo>>;

/// Light position of a one-element thumbnail or list preview, as fractions
/// of the image's width and height.
struct ThumbnailLight {
    float x;
    float y;

    friend bool operator==(const ThumbnailLight&, const ThumbnailLight&) = default;
};

/// Flare scale of a one-element thumbnail of `type` (1 for every code not
/// listed, unknown codes included).
float thumbnailScale(int type) noexcept;
/// Light position for element type code `typeMinus3` + 3; asked only for
/// codes 3 to 27 (any other gives the centre).
ThumbnailLight thumbnailLightPosition(int typeMinus3) noexcept;

/// Reads a preset file; an empty reference when it cannot be read ("Error
/// reading file " + path on "Flare").
SharedRef<QFFlareRecord> loadFlareFile(const std::string& path);

/// The library's thumbnails: preset files read and rendered small, and
/// built-in elements, cached per path and size (presets) and per type code
/// and size (elements). Preset requests made while a grid fills are queued
/// and worked off one per idle tick. Everything runs on the UI thread and
/// renders synchronously on the loader's own renderer.
class FlareThumbnailLoader {
public:
    /// The one loader, made when missing.
    static FlareThumbnailLoader& ensureInstance();
    /// The loader, or null before the first use of an editor run.
    static FlareThumbnailLoader* instance() noexcept;
    /// Destroys the loader (queued requests are dropped undelivered); the
    /// next use makes a new one with empty caches.
    static void destroyInstance() noexcept;

    FlareThumbnailLoader();
    FlareThumbnailLoader(const FlareThumbnailLoader&) = delete;
    FlareThumbnailLoader& operator=(const FlareThumbnailLoader&) = delete;
    virtual ~FlareThumbnailLoader();

    /// loadPresetThumbnail with the render deferred to an idle tick.
    void requestPresetThumbnail(const std::string& path, const ThumbnailAction& action, ThumbnailSize size,
                                const void* requester);
    /// Answers from the cache when it holds the path at exactly that size;
    /// otherwise queues the request (`defer`) or reads, renders and caches
    /// it at once. The action runs only for a flare that could be read (a
    /// file that cannot is cached blank and not read again at that size).
    void loadPresetThumbnail(const std::string& path, const ThumbnailAction& action, ThumbnailSize size,
                             const void* requester, bool defer);
    /// The thumbnail of one element, rendered or from the cache; the action
    /// always runs, at once.
    void elementThumbnail(const FlareElement& element, const ThumbnailAction& action, ThumbnailSize size,
                          const void* requester);
    /// Works off the oldest queued request, if any.
    void processNextRequest();

    /// Drops the queued requests of `requester`: an item going away calls
    /// it, so nothing is ever delivered to it (or to a new item that later
    /// gets its address).
    void cancelRequests(const void* requester);
    /// Forgets the cached thumbnail of a file that was saved, replaced or
    /// deleted, so the next request reads it again.
    void forgetThumbnail(const std::string& path);

    std::size_t queuedRequests() const noexcept { return queue_.size(); }
    /// The cached thumbnail of `path` (any size), or an empty reference.
    SharedRef<ImageBuffer> cachedPresetImage(const std::string& path) const;

    /// A new image of `size` holding the flare's thumbnail (blank without a
    /// flare or elements).
    SharedRef<ImageBuffer> renderPresetThumbnail(const SharedRef<QFFlareRecord>& flare, ThumbnailSize size);
    /// A new image of `size` holding the element's thumbnail.
    SharedRef<ImageBuffer> renderElementThumbnail(const FlareElement& element, ThumbnailSize size);

private:
    struct LoadItem {
        std::string path;
        ThumbnailSize size;
        const void* requester;
        ThumbnailAction action;
    };
    struct CacheEntry {
        SharedRef<QFFlareRecord> flare;
        SharedRef<ImageBuffer> image;
    };

    /// Draws the work list into `image` at `scale`; one element is lit and
    /// adjusted as its type's thumbnail wants.
    void renderThumbnail(ImageBuffer& image, ThumbnailSize size, float scale);

    FlareRenderer renderer_;
    ElementList workList_;
    std::map<std::string, CacheEntry> presetCache_;
    std::map<std::int32_t, SharedRef<ImageBuffer>> elementCache_;
    std::deque<LoadItem> queue_;
};

} // namespace ORV
