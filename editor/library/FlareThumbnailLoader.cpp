#include "editor/library/FlareThumbnailLoader.h"

#include "flare/QFElementType.h"
#include "render/base/QFContentDigest.h"

#include <cstddef>
#include <functional>
#include <span>
#include <utility>

namespace ORV {

namespace {

FlareThumbnailLoader*& instancePointer() noexcept
{
    static FlareThumbnailLoader* loader = nullptr;
    return loader;
}

/// Light of a thumbnail of several elements.
constexpr ThumbnailLight kFlareLight{0.6f, 0.4f};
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
    return static_cast<float>(static_cast<std::int32_t>(static_cast<float>(side) * fraction));
}

SharedRef<ImageBuffer> newThumbnailImage(ThumbnailSize size)
{
    SharedRef<ImageBuffer> image(new ImageBuffer);
    if (size.width > 0 && size.height > 0) {
        image->allocate(size.width, size.height, false);
    }
    return image;
}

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
        light = type >= 3 && type <= 27 ? thumbnailLightPosition(type - 3) : kCentreLight;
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
        storeTo(*flare, elements, false);
        const float scale = elements.size() == 1 ? thumbnailScale(elements.front().type) : 1.0f;
        drawInTurn(renderer, elements, *image, thumbnailLight(elements, size, scale), stop);
    }
    return image;
}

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
    constexpr std::size_t kPointerAt = offsetof(QFElementRecord, image) + offsetof(QFElementImage, imagePixels);
    constexpr std::size_t kAfterPointer = kPointerAt + sizeof(std::uint8_t*);
    digest.add(std::span(record, kPointerAt));
    digest.add(std::span(record + kAfterPointer, sizeof(QFElementRecord) - kAfterPointer));
    if (element.record.image.imagePixels != nullptr) {
        digest.add(std::span<const std::uint8_t>(element.record.image.imagePixels,
                                                 static_cast<std::size_t>(imageByteCount(element.record.image))));
    }
    addBytesOf(digest, size.width);
    addBytesOf(digest, size.height);
    addBytesOf(digest, light.x);
    addBytesOf(digest, light.y);
    addBytesOf(digest, light.scale);
    addBytesOf(digest, light.brightness.value_or(-1.0f));
    return digest.value();
}

} // namespace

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

ThumbnailLight thumbnailLightPosition(int typeMinus3) noexcept
{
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

/// Reads and draws one preset file on the worker.
class FlareThumbnailLoader::PresetJob final : public ThumbnailJob {
public:
    /// The loader is the requester: a tile that goes away leaves the job
    /// alone (the loader then keeps the result without answering).
    PresetJob(FlareThumbnailLoader& loader, LoadItem item) : ThumbnailJob(&loader), loader_(loader), item_(std::move(item))
    {
    }

    void run(FlareRenderer& renderer) noexcept override
    {
        try {
            result_ = readPresetThumbnail(renderer, item_, [this] { return stopRequested(); });
        } catch (...) {
            // Only an allocation fails here.
            result_ = CacheEntry{};
            result_.problem = FlareFileProblem{FlareFileProblem::Kind::Unreadable, "there was not enough memory"};
        }
    }

    void finish() override { loader_.finishPresetJob(item_, std::move(result_)); }

private:
    FlareThumbnailLoader& loader_;
    LoadItem item_;
    CacheEntry result_;
};

/// Draws one element for the element list on the worker.
class FlareThumbnailLoader::PreviewJob final : public ThumbnailJob {
public:
    PreviewJob(FlareThumbnailLoader& loader, const FlareElement& element, ThumbnailSize size, const PictureLight& light,
               const PreviewKey& key, std::uint64_t serial, const ThumbnailAction& action, const void* requester)
        : ThumbnailJob(requester), loader_(loader), elements_{element}, size_(size), light_(light), key_(key),
          serial_(serial), action_(action)
    {
    }

    void run(FlareRenderer& renderer) noexcept override
    {
        try {
            image_ = newThumbnailImage(size_);
            drawInTurn(renderer, elements_, *image_, light_, [this] { return stopRequested(); });
        } catch (...) {
            // The row keeps the picture it has.
            image_.reset();
        }
    }

    void finish() override
    {
        if (!image_) {
            return;
        }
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

void FlareThumbnailLoader::destroyInstance() noexcept
{
    delete std::exchange(instancePointer(), nullptr);
}

FlareThumbnailLoader::FlareThumbnailLoader() = default;

FlareThumbnailLoader::~FlareThumbnailLoader() = default;

void FlareThumbnailLoader::requestPresetThumbnail(const std::string& path, const ThumbnailAction& action,
                                                  ThumbnailSize size, const void* requester)
{
    loadPresetThumbnail(path, action, size, requester, true);
}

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

FlareThumbnailLoader::CacheEntry FlareThumbnailLoader::readPresetThumbnail(FlareRenderer& renderer,
                                                                           const LoadItem& item,
                                                                           const std::function<bool()>& stop)
{
    const FlareFileReading reading = readFlareFile(item.path);
    CacheEntry entry{reading.flare, {}, reading.problem};
    if (reading.flare) {
        entry.image = drawFlareThumbnail(renderer, reading.flare.get(), item.size, stop);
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
        queue_.push_back(std::move(item));
        return;
    }
    keepPresetResult(item, readPresetThumbnail(renderer_, item, {}), true);
}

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
    VY::invokeAction(item.action, &info);
}

void FlareThumbnailLoader::finishPresetJob(const LoadItem& item, CacheEntry result)
{
    const bool answer = presetInWorkWanted_;
    presetInWork_.reset();
    presetInWorkWanted_ = false;
    keepPresetResult(item, std::move(result), answer);
}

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

void FlareThumbnailLoader::processNextRequest()
{
    worker_.finishRunJobs();
    while (!presetInWork_ && !queue_.empty()) {
        LoadItem item = std::move(queue_.front());
        queue_.pop_front();
        if (answerFromCache(item)) {
            // Two requests of one file: the first made the picture.
            continue;
        }
        presetInWork_ = item;
        presetInWorkWanted_ = true;
        worker_.post(std::make_unique<PresetJob>(*this, std::move(item)), ThumbnailWorker::Urgency::Background);
    }
}

void FlareThumbnailLoader::requestElementPreview(const FlareElement& element, ThumbnailSize size,
                                                 const PictureLight& light, const ThumbnailAction& action,
                                                 const void* requester)
{
    const PreviewKey key = previewKeyOf(element, size, light);
    const std::uint64_t serial = ++previewSerial_;
    worker_.dropQueued(requester);
    if (const auto cached = previewCache_.find(key); cached != previewCache_.end()) {
        const SharedRef<ImageBuffer> image = cached->second;
        deliverPreview(requester, serial, image, action);
        return;
    }
    worker_.post(std::make_unique<PreviewJob>(*this, element, size, light, key, serial, action, requester),
                 ThumbnailWorker::Urgency::Urgent);
}

void FlareThumbnailLoader::deliverPreview(const void* requester, std::uint64_t serial,
                                          const SharedRef<ImageBuffer>& image, const ThumbnailAction& action)
{
    std::uint64_t& newest = previewsDelivered_[requester];
    if (serial <= newest) {
        return;
    }
    newest = serial;
    FlareThumbnailInfo info;
    info.requester = requester;
    info.image = image;
    VY::invokeAction(action, &info);
}

void FlareThumbnailLoader::keepPreview(const PreviewKey& key, const SharedRef<ImageBuffer>& image)
{
    if (!previewCache_.emplace(key, image).second) {
        return;
    }
    previewOrder_.push_back(key);
    while (previewOrder_.size() > kPreviewCacheSize) {
        previewCache_.erase(previewOrder_.front());
        previewOrder_.pop_front();
    }
}

void FlareThumbnailLoader::cancelRequests(const void* requester)
{
    std::erase_if(queue_, [requester](const LoadItem& item) { return item.requester == requester; });
    if (presetInWork_ && presetInWork_->requester == requester) {
        presetInWorkWanted_ = false;
    }
    worker_.cancel(requester);
    previewsDelivered_.erase(requester);
}

void FlareThumbnailLoader::forgetThumbnail(const std::string& path)
{
    presetCache_.erase(path);
}

void FlareThumbnailLoader::finishAllRequests()
{
    for (;;) {
        processNextRequest();
        if (queue_.empty() && !worker_.busy()) {
            return;
        }
        worker_.waitForRunJob();
    }
}

SharedRef<ImageBuffer> FlareThumbnailLoader::cachedPresetImage(const std::string& path) const
{
    const auto cached = presetCache_.find(path);
    return cached != presetCache_.end() ? cached->second.image : SharedRef<ImageBuffer>();
}

SharedRef<ImageBuffer> FlareThumbnailLoader::renderPresetThumbnail(const SharedRef<QFFlareRecord>& flare,
                                                                  ThumbnailSize size)
{
    return drawFlareThumbnail(renderer_, flare.get(), size, {});
}

SharedRef<ImageBuffer> FlareThumbnailLoader::renderElementThumbnail(const FlareElement& element,
                                                                   ThumbnailSize size)
{
    SharedRef<ImageBuffer> image = newThumbnailImage(size);
    ElementList elements{element};
    drawInTurn(renderer_, elements, *image, thumbnailLight(elements, size, thumbnailScale(element.type)));
    return image;
}

} // namespace ORV
