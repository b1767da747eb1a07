#pragma once

#include "core/Action.h"
#include "core/SharedRef.h"
#include "editor/library/FlareElement.h"
#include "editor/library/FlareFileReading.h"
#include "editor/library/FlareRenderer.h"
#include "editor/library/ThumbnailDrawing.h"
#include "editor/library/ThumbnailWorker.h"
#include "toolkit/graphics/ImageBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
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
    /// Why the preset file does not read whole (its flare and image are
    /// then empty); unset for a file that does.
    std::optional<FlareFileProblem> problem;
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

/// The library's thumbnails and the element list's previews: preset files
/// read and rendered small, single elements, and the built-in elements,
/// cached per path and size (presets), per element, size and light
/// (previews) and per type code and size (built-ins). Preset files are read
/// on a thread of their own and drawn, as the previews are, on the loader's
/// drawing thread, whatever they cost; results are handed over on the UI
/// thread at its idle ticks. Reading is cheap and drawing is not: every
/// file is read as soon as it is asked for, so that one that does not read
/// whole is answered at once, however many costly pictures wait to be
/// drawn. The built-in elements, at their defaults, are drawn at once on
/// the UI thread. Everything but the workers' jobs runs on the UI thread.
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

    /// loadPresetThumbnail with the file read and rendered on the worker.
    void requestPresetThumbnail(const std::string& path, const ThumbnailAction& action, ThumbnailSize size,
                                const void* requester);
    /// Answers from the cache when it holds the path at exactly that size
    /// (or holds its problem); otherwise queues the request for the worker
    /// (`defer`) or reads, renders and caches it at once on this thread.
    /// Every request is answered, with the flare and its picture or, for a
    /// file that does not read whole, with its problem; the problem is
    /// cached too, so the file is not read again until it is forgotten.
    void loadPresetThumbnail(const std::string& path, const ThumbnailAction& action, ThumbnailSize size,
                             const void* requester, bool defer);
    /// The thumbnail of one element, rendered or from the cache; the action
    /// always runs, at once.
    void elementThumbnail(const FlareElement& element, const ThumbnailAction& action, ThumbnailSize size,
                          const void* requester);
    /// Once per idle tick: hands over what the workers have read and drawn
    /// since (a file that does not read whole is answered now), gives the
    /// reader every queued file it has not read, and the drawing worker the
    /// oldest read one when it draws none (queued requests the cache
    /// answers are answered on the way).
    void processNextRequest();
    /// The picture of `element` alone at `size`, lit by `light`, for the
    /// element list: answered at once from the cache when the same element
    /// was drawn so before, else drawn on the worker ahead of the library
    /// thumbnails and answered at a later processNextRequest (image only).
    /// A newer request of the same requester replaces one still queued, and
    /// an older picture never arrives after a newer one.
    void requestElementPreview(const FlareElement& element, ThumbnailSize size, const PictureLight& light,
                               const ThumbnailAction& action, const void* requester);

    /// Drops the requests of `requester`: an item going away calls it, so
    /// nothing is ever delivered to it (or to a new item that later gets
    /// its address).
    void cancelRequests(const void* requester);
    /// Forgets the cached thumbnail of a file that was saved, replaced or
    /// deleted, so the next request reads it again.
    void forgetThumbnail(const std::string& path);
    /// Blocks until every request made so far is answered: the queue is
    /// worked off and the worker waited for.
    void finishAllRequests();

    /// Preset requests neither answered nor being drawn.
    std::size_t queuedRequests() const noexcept { return queue_.size(); }
    /// The worker that draws the thumbnails and the previews; a test may
    /// hold it with a job of its own.
    ThumbnailWorker& drawingWorker() noexcept { return worker_; }
    /// The cached thumbnail of `path` (any size), or an empty reference.
    SharedRef<ImageBuffer> cachedPresetImage(const std::string& path) const;

    /// A new image of `size` holding the flare's thumbnail (blank without a
    /// flare or elements), drawn on this thread.
    SharedRef<ImageBuffer> renderPresetThumbnail(const SharedRef<QFFlareRecord>& flare, ThumbnailSize size);
    /// A new image of `size` holding the element's thumbnail, drawn on this
    /// thread.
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
        std::optional<FlareFileProblem> problem;
    };
    using PreviewKey = std::array<std::uint64_t, 2>;
    class ReadJob;
    class DrawJob;
    class PreviewJob;

    /// The answer the cache holds for `path` at `size`, if any.
    const CacheEntry* cachedAnswer(const std::string& path, ThumbnailSize size) const;
    /// Answers `item` from the cache when it can; false when the file must
    /// be read.
    bool answerFromCache(const LoadItem& item);
    /// Reads `item`'s file and draws its thumbnail at its size, on this
    /// thread.
    CacheEntry readPresetThumbnail(const LoadItem& item);
    /// Caches what was read and drawn of `item`'s file and answers `item`
    /// when `answered`.
    void keepPresetResult(const LoadItem& item, CacheEntry entry, bool answered);
    /// Hands `entry` to whoever asked for `item`.
    void answer(const LoadItem& item, const CacheEntry& entry);
    /// Answers, oldest first, the queued requests the cache can answer.
    void answerQueuedFromCache();
    /// The flare read whole from `path`, when it is known; null otherwise.
    const SharedRef<QFFlareRecord>* flareReadFrom(const std::string& path) const;
    /// Gives the reader every queued file that is neither known nor read.
    void postReads();
    /// Gives the drawing worker the oldest queued request whose file was
    /// read whole, when it draws none.
    void postNextDraw();
    /// The reader has read `path` (as its read `serial`).
    void finishRead(const std::string& path, std::uint64_t serial, FlareFileReading reading);
    /// The drawing worker has drawn `item`'s file.
    void finishDraw(const LoadItem& item, CacheEntry result);
    /// Hands a preview to its requester unless a newer one was handed over.
    void deliverPreview(const void* requester, std::uint64_t serial, const SharedRef<ImageBuffer>& image,
                        const ThumbnailAction& action);
    void keepPreview(const PreviewKey& key, const SharedRef<ImageBuffer>& image);

    FlareRenderer renderer_;
    std::map<std::string, CacheEntry> presetCache_;
    std::map<std::int32_t, SharedRef<ImageBuffer>> elementCache_;
    std::deque<LoadItem> queue_;
    /// The files the reader has, each with the serial of its read: a file
    /// forgotten meanwhile is read again, and the older read is dropped.
    std::map<std::string, std::uint64_t> readsInWork_;
    std::uint64_t readSerial_ = 0;
    /// Files read whole whose pictures are still to be drawn.
    std::map<std::string, SharedRef<QFFlareRecord>> readFlares_;
    /// The preset request the drawing worker has; not wanted once its
    /// requester cancelled, dropped when its file was forgotten meanwhile.
    std::optional<LoadItem> presetInWork_;
    bool presetInWorkWanted_ = false;
    bool presetInWorkForgotten_ = false;
    std::map<PreviewKey, SharedRef<ImageBuffer>> previewCache_;
    /// The cached previews, oldest first; the oldest go beyond a bound.
    std::deque<PreviewKey> previewOrder_;
    std::uint64_t previewSerial_ = 0;
    /// The serial of the newest preview each requester was given.
    std::map<const void*, std::uint64_t> previewsDelivered_;
    /// Declared last: destroyed first, so that no job outlives what it uses.
    ThumbnailWorker reader_{ThumbnailWorker::Work::Reading};
    ThumbnailWorker worker_;
};

} // namespace ORV
