/*
 * Turns preset files and single elements into small pictures and answers the requesters through
 * their actions. Preset requests wait in a queue that moves on when processNextRequest is called:
 * a read job fetches the record, a draw job makes the picture, and the result lands in a cache
 * from which further requests are served. Element previews share the drawing worker but have their
 * own cache, keyed by what the picture depends on. A job's run works on the job's own copies; its
 * finish hands the result to the loader, which alone changes the queue, the caches and the serial
 * numbers.
 */
#include "editor/library/FlareThumbnailLoader.h"

#include "flare/QFElementType.h"
#include "render/base/QFContentDigest.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <utility>

namespace ORV {

namespace {

// Handed out by reference, so that ensureInstance can fill and destroyInstance can empty the same
// slot that instance reads.
FlareThumbnailLoader*& instancePointer() noexcept
{
    static FlareThumbnailLoader* loader = nullptr;
    return loader;
}

/// Light of a thumbnail of several elements.
constexpr ThumbnailLight kFlareLight{0.6f, 0.4f};
// For a lone element whose type has no light position of its own.
constexpr ThumbnailLight kCentreLight{0.5f, 0.5f};

/// Makes one element read well on its own: some types are too faint, too
/// large or placed off the image at their defaults. Changes the work
/// list's copy only; may move the light.
void adjustSingleElement(std::int32_t type, QFElementRecord& e, ThumbnailLight& light) noexcept
{
    switch (type) {
    case kQFSpikeBall:
        e.brightness = 2.0f;
        break;
    case kQFStarFilter:
        e.brightness = 5.0f;
        e.scale = 3.0f;
        break;
    case kQFPolySpread:
        // Cases that set one coordinate leave the other where thumbnailLight put it for the type.
        light.y = 0.65f;
        e.brightness = 0.8f;
        e.softness = 8.0f;
        e.textureId = 0;
        break;
    case kQFEllipticalCaustic:
        e.brightness = 1.5f;
        break;
    case kQFStarCaustic:
        light.y = 0.45f;
        e.brightness = 2.0f;
        break;
    case kQFStripe:
        e.brightness = 0.8f;
        e.softness = 30.0f;
        break;
    case kQFRandomFan:
        e.brightness = 0.25f;
        e.scale = 3.0f;
        break;
    case kQFPolySpike:
        e.brightness = 0.35f;
        break;
    case kQFApertureReflection:
        // Places the light just left of the picture: at a width of 100 the product is -2.5, which
        // lightPixel cuts to -2.
        light.x = -0.025f;
        e.brightness = 0.35f;
        e.scale = 0.85f;
        break;
    case kQFChromaHoop:
        e.brightness = 0.95f;
        break;
    case kQFSinglePoly:
        e.brightness = 0.55f;
        e.textureId = 0;
        break;
    case kQFSparkle:
        e.brightness = 2.0f;
        break;
    case kQFChromaFan:
        e.brightness = 1.5f;
        break;
    case kQFImageSprite:
        e.check2 = 0;
        e.blend = 0.0f;
        break;
    case kQFTiltedEllipses:
        // Replaces both coordinates, so the position looked up for the type has no effect here.
        light = ThumbnailLight{0.6f, 0.55f};
        e.angle = 0.0f;
        e.softness = 20.0f;
        e.ext[0] = 4.5f;
        e.brightness = 2.0f;
        break;
    case kQFBarrel:
        e.scale = 3.0f;
        e.brightness = 1.4f;
        break;
    case kQFRectangularSpread:
        e.brightness = 3.0f;
        e.scale = 2.0f;
        e.aux1 = 5.0f;
        e.ext[1] = 25.0f;
        e.ext[3] = 0.19f;
        e.seed3 = 354;
        break;
    case kQFLensTexture:
        e.brightness = 1.5f;
        e.scale = 5.0f;
        e.count = 1;
        e.ext[0] = 0.5f;
        break;
    case kQFVerticalPolySpread:
        light.x = 0.91f;
        e.brightness = 1.0f;
        e.count = 10;
        break;
    default:
        break;
    }
}

/// A pixel coordinate of the light: the product truncated towards zero.
float lightPixel(std::int32_t side, float fraction) noexcept
{
    // A side of 75 and a fraction of 0.65 give 48.75, hence 48; the light lies on whole pixels
    // although the coordinate is a float.
    return static_cast<float>(static_cast<std::int32_t>(static_cast<float>(side) * fraction));
}

// The reference returned is never null, so callers may dereference it; with a side of zero or less
// the image merely has no pixels allocated.
SharedRef<ImageBuffer> newThumbnailImage(ThumbnailSize size)
{
    SharedRef<ImageBuffer> image(new ImageBuffer);
    if (size.width > 0 && size.height > 0) {
        image->allocate(size.width, size.height, false);
    }
    return image;
}

// Both sides must match exactly: a larger picture is not accepted for a smaller request. A null
// image matches no size.
bool hasSize(const SharedRef<ImageBuffer>& image, ThumbnailSize size) noexcept
{
    return image && image->width() == size.width && image->height() == size.height;
}

/// Previews kept for the element list: rows are made anew at every reload
/// of the list and find their pictures here. Four times the largest flare.
constexpr std::size_t kPreviewCacheSize = 4 * kMaxElements;

/// How a thumbnail of `elements` is lit at `scale`; a lone element is
/// adjusted for its type in the list itself (a copy of the caller's).
PictureLight thumbnailLight(ElementList& elements, ThumbnailSize size, float scale) noexcept
{
    ThumbnailLight light = kFlareLight;
    if (elements.size() == 1) {
        const std::int32_t type = elements.front().type;
        // The table is asked for types 3 to 27 and takes the type less 3, so type 14 goes in as
        // 11; other types get the centre.
        light = type >= 3 && type <= 27 ? thumbnailLightPosition(type - 3) : kCentreLight;
        // Must follow the choice of the light, since some types then shift just one of its
        // coordinates.
        adjustSingleElement(type, elements.front().record, light);
    }
    return PictureLight{lightPixel(size.width, light.x), lightPixel(size.height, light.y), scale, std::nullopt};
}

/// A new image of `size` holding the thumbnail of `flare`'s elements (blank
/// without a flare or elements); `stop` may end it between two elements.
SharedRef<ImageBuffer> drawFlareThumbnail(FlareRenderer& renderer, const QFFlareRecord* flare, ThumbnailSize size,
                                          const std::function<bool()>& stop)
{
    SharedRef<ImageBuffer> image = newThumbnailImage(size);
    if (flare != nullptr) {
        ElementList elements;
        // The elements go into a local list, so the adjustment of a lone element never reaches the
        // flare record, which is handed out together with the picture.
        storeTo(*flare, elements, false);
        // The scale per type is meant for an element standing alone; a flare of several elements,
        // or of none, is drawn at 1.
        const float scale = elements.size() == 1 ? thumbnailScale(elements.front().type) : 1.0f;
        drawInTurn(renderer, elements, *image, thumbnailLight(elements, size, scale), stop);
    }
    return image;
}

/// Why a file whose reading or drawing ran out of memory is not shown.
FlareFileProblem notEnoughMemory()
{
    return FlareFileProblem{FlareFileProblem::Kind::Unreadable, "there was not enough memory"};
}

// Adds the value's bytes as they lie in memory, so it suits plain numbers; a type holding a
// pointer would bring an address into the key.
template <typename Value>
void addBytesOf(QFContentDigest& digest, const Value& value) noexcept
{
    digest.add(std::span(reinterpret_cast<const std::uint8_t*>(&value), sizeof value));
}

/// What a preview looks like depends on: the element (its picture's bytes,
/// not where they lie), the size and the light.
std::array<std::uint64_t, 2> previewKeyOf(const FlareElement& element, ThumbnailSize size,
                                          const PictureLight& light) noexcept
{
    QFContentDigest digest;
    addBytesOf(digest, element.type);
    const auto* const record = reinterpret_cast<const std::uint8_t*>(&element.record);
    // The place of the pixel pointer counted from the start of the record. The record is added in
    // two pieces around it, because two copies of one element may hold equal pixels at different
    // addresses and should still share a key.
    constexpr std::size_t kPointerAt = offsetof(QFElementRecord, image) + offsetof(QFElementImage, imagePixels);
    constexpr std::size_t kAfterPointer = kPointerAt + sizeof(std::uint8_t*);
    digest.add(std::span(record, kPointerAt));
    digest.add(std::span(record + kAfterPointer, sizeof(QFElementRecord) - kAfterPointer));
    // The pixels themselves stand in for the skipped pointer; an element without a picture adds
    // nothing here.
    if (element.record.image.imagePixels != nullptr) {
        digest.add(std::span<const std::uint8_t>(element.record.image.imagePixels,
                                                 static_cast<std::size_t>(imageByteCount(element.record.image))));
    }
    addBytesOf(digest, size.width);
    addBytesOf(digest, size.height);
    addBytesOf(digest, light.x);
    addBytesOf(digest, light.y);
    addBytesOf(digest, light.scale);
    // An unset brightness is entered as -1, which keeps its key apart from that of a brightness
    // set to 0.
    addBytesOf(digest, light.brightness.value_or(-1.0f));
    return digest.value();
}

} // namespace

// Scale for an element drawn alone, by type code: type 4 is drawn at 15, type 15 at 0.1, and a
// type not listed at 1.
float thumbnailScale(int type) noexcept
{
    switch (type) {
    case 0: case 5: case 18: case 19:
        return 2.0f;
    case 1: case 3: case 6: case 11: case 12: case 21: case 27:
        return 3.0f;
    case 2: case 29:
        return 5.0f;
    case 4:
        return 15.0f;
    case 14:
        return 6.0f;
    case 15:
        return 0.1f;
    case 16:
        return 10.0f;
    case 17:
        return 2.25f;
    case 22: case 24:
        return 4.0f;
    default:
        return 1.0f;
    }
}

// Gives the light as fractions of the picture's width and height: {0.8, 0.4} on 100 x 50 pixels
// becomes 80, 20.
ThumbnailLight thumbnailLightPosition(int typeMinus3) noexcept
{
    // The 3 is added back so that the cases read as type codes, like those in thumbnailScale.
    switch (typeMinus3 + 3) {
    case 3: case 4: case 22:
        return {0.8f, 0.4f};
    case 5:
        return {0.6f, 0.5f};
    case 6:
        return {0.3f, 0.0f};
    case 14:
        return {0.0f, 0.5f};
    case 15:
        return {0.05f, 0.1f};
    case 27:
        return {0.7f, 0.3f};
    default:
        return kCentreLight;
    }
}

/// Reads one preset file on the reader.
class FlareThumbnailLoader::ReadJob final : public ThumbnailJob {
public:
    // The serial is the one postReads noted for the path; finishRead uses it to recognise a
    // reading that forgetThumbnail has made stale.
    ReadJob(FlareThumbnailLoader& loader, std::string path, std::uint64_t serial)
        : ThumbnailJob(&loader), loader_(loader), path_(std::move(path)), serial_(serial)
    {
    }

    void run(FlareRenderer*) noexcept override
    {
        // run is noexcept, so an exception leaving it would end the program; a failure becomes a
        // problem in the result and is answered like an unreadable file.
        try {
            reading_ = readFlareFile(path_);
        } catch (...) {
            // Only an allocation fails here.
            reading_ = FlareFileReading{{}, notEnoughMemory()};
        }
    }

    void finish() override { loader_.finishRead(path_, serial_, std::move(reading_)); }

private:
    FlareThumbnailLoader& loader_;
    std::string path_;
    std::uint64_t serial_;
    FlareFileReading reading_;
};

/// Draws the thumbnail of one preset file read before, on the drawing
/// worker.
class FlareThumbnailLoader::DrawJob final : public ThumbnailJob {
public:
    /// The loader is the requester: a tile that goes away leaves the job
    /// alone (the loader then keeps the result without answering).
    DrawJob(FlareThumbnailLoader& loader, LoadItem item, SharedRef<QFFlareRecord> flare)
        : ThumbnailJob(&loader), loader_(loader), item_(std::move(item)), flare_(std::move(flare))
    {
    }

    // Needs a renderer from the worker, unlike ReadJob, which ignores the argument.
    void run(FlareRenderer* renderer) noexcept override
    {
        try {
            // The record travels with its picture, so that a later request at another size can be
            // drawn from the cache entry without reading the file again.
            result_ = CacheEntry{flare_, drawFlareThumbnail(*renderer, flare_.get(), item_.size,
                                                            [this] { return stopRequested(); }),
                                 std::nullopt};
        } catch (...) {
            // Only an allocation fails here.
            result_ = CacheEntry{{}, {}, notEnoughMemory()};
        }
    }

    void finish() override { loader_.finishDraw(item_, std::move(result_)); }

private:
    FlareThumbnailLoader& loader_;
    LoadItem item_;
    // Holds the record while it is drawn, even when forgetThumbnail drops the loader's own
    // references meanwhile.
    SharedRef<QFFlareRecord> flare_;
    CacheEntry result_;
};

/// Draws one element for the element list on the worker.
class FlareThumbnailLoader::PreviewJob final : public ThumbnailJob {
public:
    // The element is copied, so the row may change its own at once. The requester is the row
    // itself, the handle by which requestElementPreview and cancelRequests reach the job at the
    // worker.
    PreviewJob(FlareThumbnailLoader& loader, const FlareElement& element, ThumbnailSize size, const PictureLight& light,
               const PreviewKey& key, std::uint64_t serial, const ThumbnailAction& action, const void* requester)
        : ThumbnailJob(requester), loader_(loader), elements_{element}, size_(size), light_(light), key_(key),
          serial_(serial), action_(action)
    {
    }

    void run(FlareRenderer* renderer) noexcept override
    {
        try {
            image_ = newThumbnailImage(size_);
            // Drawn as it stands, with the caller's light: the adjustments made for thumbnails of
            // lone elements do not apply here.
            drawInTurn(*renderer, elements_, *image_, light_, [this] { return stopRequested(); });
        } catch (...) {
            // The row keeps the picture it has.
            image_.reset();
        }
    }

    void finish() override
    {
        // The drawing failed, so nothing is cached and no answer goes out.
        if (!image_) {
            return;
        }
        // Kept even when the requester no longer wants it, and before the delivery, so that an
        // action asking again for the same look already finds it.
        loader_.keepPreview(key_, image_);
        if (wanted()) {
            loader_.deliverPreview(requester(), serial_, image_, action_);
        }
    }

private:
    FlareThumbnailLoader& loader_;
    ElementList elements_;
    ThumbnailSize size_;
    PictureLight light_;
    PreviewKey key_;
    std::uint64_t serial_;
    ThumbnailAction action_;
    SharedRef<ImageBuffer> image_;
};

FlareThumbnailLoader& FlareThumbnailLoader::ensureInstance()
{
    FlareThumbnailLoader*& loader = instancePointer();
    if (loader == nullptr) {
        loader = new FlareThumbnailLoader;
    }
    return *loader;
}

FlareThumbnailLoader* FlareThumbnailLoader::instance() noexcept
{
    return instancePointer();
}

// Ends the shared loader; without one it does nothing, and a later ensureInstance makes a new one.
void FlareThumbnailLoader::destroyInstance() noexcept
{
    // The slot is emptied before the destructor runs, so instance() gives null during the
    // destruction instead of a loader half gone.
    delete std::exchange(instancePointer(), nullptr);
}

FlareThumbnailLoader::FlareThumbnailLoader() = default;

FlareThumbnailLoader::~FlareThumbnailLoader() = default;

// A cached result is answered inside this call, before it returns; otherwise the request joins the
// queue and is answered from a later processNextRequest.
void FlareThumbnailLoader::requestPresetThumbnail(const std::string& path, const ThumbnailAction& action,
                                                  ThumbnailSize size, const void* requester)
{
    loadPresetThumbnail(path, action, size, requester, true);
}

// The pointer leads into presetCache_ and holds only until the entry is erased or replaced. Null
// means that the file still has to be read or drawn at this size.
const FlareThumbnailLoader::CacheEntry* FlareThumbnailLoader::cachedAnswer(const std::string& path,
                                                                           ThumbnailSize size) const
{
    const auto cached = presetCache_.find(path);
    if (cached == presetCache_.end()) {
        return nullptr;
    }
    // A file that does not read is refused at every size.
    const CacheEntry& entry = cached->second;
    return entry.problem || hasSize(entry.image, size) ? &entry : nullptr;
}

bool FlareThumbnailLoader::answerFromCache(const LoadItem& item)
{
    const CacheEntry* cached = cachedAnswer(item.path, item.size);
    if (cached == nullptr) {
        return false;
    }
    // A copy: the receiver may forget the entry meanwhile.
    const CacheEntry entry = *cached;
    answer(item, entry);
    return true;
}

// Reads and draws at once on the calling thread with the loader's own renderer; the empty stop
// function means the drawing is not cut short.
FlareThumbnailLoader::CacheEntry FlareThumbnailLoader::readPresetThumbnail(const LoadItem& item)
{
    const FlareFileReading reading = readFlareFile(item.path);
    CacheEntry entry{reading.flare, {}, reading.problem};
    if (reading.flare) {
        entry.image = drawFlareThumbnail(renderer_, reading.flare.get(), item.size, {});
    }
    return entry;
}

void FlareThumbnailLoader::loadPresetThumbnail(const std::string& path, const ThumbnailAction& action,
                                               ThumbnailSize size, const void* requester, bool defer)
{
    LoadItem item{path, size, requester, action};
    if (answerFromCache(item)) {
        return;
    }
    if (defer) {
        // Equal requests are not merged: the first one's result goes into the cache, and the
        // others are answered from there.
        queue_.push_back(std::move(item));
        return;
    }
    keepPresetResult(item, readPresetThumbnail(item), true);
}

// There is one entry per path, so a picture of a new size replaces the one before. `entry` is this
// method's own copy and stays whole even if the action called by answer forgets the path.
void FlareThumbnailLoader::keepPresetResult(const LoadItem& item, CacheEntry entry, bool answered)
{
    presetCache_[item.path] = entry;
    if (answered) {
        answer(item, entry);
    }
}

void FlareThumbnailLoader::answer(const LoadItem& item, const CacheEntry& entry)
{
    FlareThumbnailInfo info;
    info.requester = item.requester;
    info.path = item.path;
    info.image = entry.image;
    info.flare = entry.flare;
    info.problem = entry.problem;
    // `info` lives on the stack: the receiver must copy out what it wants to keep before its
    // action returns.
    VY::invokeAction(item.action, &info);
}

void FlareThumbnailLoader::answerQueuedFromCache()
{
    // One at a time from the front: an answer may queue, cancel or forget.
    for (;;) {
        const auto answerable = std::find_if(queue_.begin(), queue_.end(), [this](const LoadItem& item) {
            return cachedAnswer(item.path, item.size) != nullptr;
        });
        if (answerable == queue_.end()) {
            return;
        }
        // Taken out of the queue before it is answered, because the action may change the queue
        // and make the iterator invalid; the search then starts again from the front.
        LoadItem item = std::move(*answerable);
        queue_.erase(answerable);
        answerFromCache(item);
    }
}

// Finds the record for a path, whether it still waits for its first drawing or already sits in the
// cache. Null covers a file not yet read and one that failed. The pointer leads into a map, so the
// reference behind it must be copied before that entry goes.
const SharedRef<QFFlareRecord>* FlareThumbnailLoader::flareReadFrom(const std::string& path) const
{
    if (const auto read = readFlares_.find(path); read != readFlares_.end()) {
        return &read->second;
    }
    // A picture of another size was drawn from it.
    const auto cached = presetCache_.find(path);
    return cached != presetCache_.end() && cached->second.flare ? &cached->second.flare : nullptr;
}

void FlareThumbnailLoader::postReads()
{
    for (const LoadItem& item : queue_) {
        // One reading serves all the queued requests for a path, whatever their sizes.
        if (readsInWork_.contains(item.path) || flareReadFrom(item.path) != nullptr) {
            continue;
        }
        const std::uint64_t serial = ++readSerial_;
        // The serial marks this reading as the current one for the path, in case the path is
        // forgotten and read again.
        readsInWork_.emplace(item.path, serial);
        reader_.post(std::make_unique<ReadJob>(*this, item.path, serial), ThumbnailWorker::Urgency::Background);
    }
}

void FlareThumbnailLoader::postNextDraw()
{
    // With one preset drawing at a time, a second request for the same path and size stays queued
    // and is answered from the first one's result instead of being drawn again.
    if (presetInWork_) {
        return;
    }
    for (auto waiting = queue_.begin(); waiting != queue_.end(); ++waiting) {
        const SharedRef<QFFlareRecord>* const flare = flareReadFrom(waiting->path);
        // Still being read: a later request whose record is there may go first.
        if (flare == nullptr) {
            continue;
        }
        LoadItem item = std::move(*waiting);
        queue_.erase(waiting);
        // A copy stays with the loader when the item moves into the job: cancelRequests compares
        // its requester, and forgetThumbnail puts it back into the queue.
        presetInWork_ = item;
        presetInWorkWanted_ = true;
        presetInWorkForgotten_ = false;
        worker_.post(std::make_unique<DrawJob>(*this, std::move(item), *flare), ThumbnailWorker::Urgency::Background);
        return;
    }
}

void FlareThumbnailLoader::finishRead(const std::string& path, std::uint64_t serial, FlareFileReading reading)
{
    const auto inWork = readsInWork_.find(path);
    // Say reading 5 was posted, the path forgotten and reading 6 posted: when 5 comes in, the map
    // says 6, and 5 is dropped.
    if (inWork == readsInWork_.end() || inWork->second != serial) {
        return; // forgotten while it was read: it is read again
    }
    readsInWork_.erase(inWork);
    if (reading.flare) {
        // Waits here until postNextDraw reaches a request for the path.
        readFlares_[path] = reading.flare;
    } else {
        // Answered with the queued requests at this tick, and at every size.
        presetCache_[path] = CacheEntry{{}, {}, std::move(reading.problem)};
    }
}

void FlareThumbnailLoader::finishDraw(const LoadItem& item, CacheEntry result)
{
    // The flags are copied and the state cleared before anything is answered, because the action
    // may call back into the loader, which must then no longer see this drawing as in work.
    const bool answered = presetInWorkWanted_;
    const bool forgotten = presetInWorkForgotten_;
    presetInWork_.reset();
    presetInWorkWanted_ = false;
    presetInWorkForgotten_ = false;
    if (forgotten) {
        return; // the file changed meanwhile: its request waits in the queue again
    }
    // After a successful drawing the cache entry holds the record, and flareReadFrom finds it
    // there.
    readFlares_.erase(item.path);
    keepPresetResult(item, std::move(result), answered);
}

// Answers within the call, drawing on the calling thread if need be. The cache goes by type alone:
// the element drawn first stands for others of its type until another size is asked for, whose
// picture then replaces it.
void FlareThumbnailLoader::elementThumbnail(const FlareElement& element, const ThumbnailAction& action,
                                            ThumbnailSize size, const void* requester)
{
    FlareThumbnailInfo info;
    info.requester = requester;
    const auto cached = elementCache_.find(element.type);
    if (cached != elementCache_.end() && hasSize(cached->second, size)) {
        info.image = cached->second;
    } else {
        info.image = renderElementThumbnail(element, size);
        elementCache_[element.type] = info.image;
    }
    VY::invokeAction(action, &info);
}

// One step of the preset queue, to be called again and again. Finished jobs come first, so that
// their results count in this step; answering before postReads takes files that failed out of the
// queue, which would otherwise be read again. A new file needs at least three calls: one posts its
// reading, one its drawing, and one answers.
void FlareThumbnailLoader::processNextRequest()
{
    reader_.finishRunJobs();
    worker_.finishRunJobs();
    answerQueuedFromCache();
    postReads();
    postNextDraw();
}

void FlareThumbnailLoader::requestElementPreview(const FlareElement& element, ThumbnailSize size,
                                                 const PictureLight& light, const ThumbnailAction& action,
                                                 const void* requester)
{
    const PreviewKey key = previewKeyOf(element, size, light);
    const std::uint64_t serial = ++previewSerial_;
    // Comes before the cache is asked, so that the requester's older previews still waiting at the
    // worker are dropped in either case.
    worker_.dropQueued(requester);
    if (const auto cached = previewCache_.find(key); cached != previewCache_.end()) {
        // Holds the picture during the answer, since the action may lead to the cache entry being
        // pushed out.
        const SharedRef<ImageBuffer> image = cached->second;
        deliverPreview(requester, serial, image, action);
        return;
    }
    // Urgent, whereas the preset drawings on the same worker are posted as background work.
    worker_.post(std::make_unique<PreviewJob>(*this, element, size, light, key, serial, action, requester),
                 ThumbnailWorker::Urgency::Urgent);
}

void FlareThumbnailLoader::deliverPreview(const void* requester, std::uint64_t serial,
                                          const SharedRef<ImageBuffer>& image, const ThumbnailAction& action)
{
    std::uint64_t& newest = previewsDelivered_[requester];
    // An older preview may finish after a newer one was delivered: if 8 came straight from the
    // cache while 7 was being drawn, 7 is dropped here. A requester not seen before starts at 0.
    if (serial <= newest) {
        return;
    }
    // Noted before the action runs, because the action may call cancelRequests, which erases the
    // entry `newest` refers to.
    newest = serial;
    FlareThumbnailInfo info;
    info.requester = requester;
    info.image = image;
    VY::invokeAction(action, &info);
}

void FlareThumbnailLoader::keepPreview(const PreviewKey& key, const SharedRef<ImageBuffer>& image)
{
    // The same look may have been drawn twice. Its key must not enter previewOrder_ a second time,
    // or the two containers would no longer match.
    if (!previewCache_.emplace(key, image).second) {
        return;
    }
    previewOrder_.push_back(key);
    // The picture kept longest goes first; being used again does not extend its stay.
    while (previewOrder_.size() > kPreviewCacheSize) {
        previewCache_.erase(previewOrder_.front());
        previewOrder_.pop_front();
    }
}

// To be called before a requester goes away, so that its action is no longer called for queued
// work. Readings in progress go on, and their records stay for later requests.
void FlareThumbnailLoader::cancelRequests(const void* requester)
{
    std::erase_if(queue_, [requester](const LoadItem& item) { return item.requester == requester; });
    if (presetInWork_ && presetInWork_->requester == requester) {
        // The drawing itself continues and its result is cached; only the answer is left out.
        presetInWorkWanted_ = false;
    }
    worker_.cancel(requester);
    // Another requester may later have the same address and should start afresh.
    previewsDelivered_.erase(requester);
}

// For a file that has changed: drops its picture and its record, and sees to it that results still
// on their way are not taken.
void FlareThumbnailLoader::forgetThumbnail(const std::string& path)
{
    presetCache_.erase(path);
    readFlares_.erase(path);
    // Without its entry here, finishRead ignores the reading in progress, and postReads may post a
    // new one for the path.
    readsInWork_.erase(path);
    // Forgetting the path again during the same drawing must not queue its request twice.
    if (presetInWork_ && presetInWork_->path == path && !presetInWorkForgotten_) {
        presetInWorkForgotten_ = true;
        if (presetInWorkWanted_) {
            // Back to the front, as it had already had its turn; finishDraw will discard the
            // outdated picture.
            queue_.push_front(*presetInWork_);
        }
    }
}

void FlareThumbnailLoader::finishAllRequests()
{
    for (;;) {
        processNextRequest();
        // Asked once, so that the test for the end and the choice of which worker to wait for rest
        // on the same answer.
        const bool reading = reader_.busy();
        if (queue_.empty() && !reading && !worker_.busy()) {
            return;
        }
        if (reading) {
            reader_.waitForRunJob();
        } else {
            worker_.waitForRunJob();
        }
    }
}

// Gives the picture at whatever size it was last drawn; null when the path is not cached or its
// file could not be read.
SharedRef<ImageBuffer> FlareThumbnailLoader::cachedPresetImage(const std::string& path) const
{
    const auto cached = presetCache_.find(path);
    return cached != presetCache_.end() ? cached->second.image : SharedRef<ImageBuffer>();
}

// Draws on the calling thread and neither asks nor fills the preset cache; a null flare gives a
// blank image.
SharedRef<ImageBuffer> FlareThumbnailLoader::renderPresetThumbnail(const SharedRef<QFFlareRecord>& flare,
                                                                  ThumbnailSize size)
{
    return drawFlareThumbnail(renderer_, flare.get(), size, {});
}

SharedRef<ImageBuffer> FlareThumbnailLoader::renderElementThumbnail(const FlareElement& element,
                                                                   ThumbnailSize size)
{
    SharedRef<ImageBuffer> image = newThumbnailImage(size);
    // A copy in a list of its own, so that the adjustment for the type leaves the caller's element
    // alone.
    ElementList elements{element};
    drawInTurn(renderer_, elements, *image, thumbnailLight(elements, size, thumbnailScale(element.type)));
    return image;
}

} // namespace ORV
