#include "editor/library/FlareThumbnailLoader.h"

#include "editor/library/EditorLog.h"
#include "flare/FlareReader.h"
#include "flare/FlareStreams.h"
#include "flare/QFElementType.h"

#include <algorithm>
#include <exception>
#include <fstream>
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

SharedRef<QFFlareRecord> loadFlareFile(const std::string& path)
{
    SharedRef<QFFlareRecord> result(new QFFlareRecord);
    try {
        std::ifstream file(path, std::ios::binary);
        FlareStreamReader reader{file, static_cast<bool>(file)};
        if (!reader.ok || !readFlareFromStream(*result, reader)) {
            editorLog("Flare").error() << "Error reading file " << path << std::endl;
            result.reset();
        }
    } catch (const std::exception&) {
        result.reset();
    }
    return result;
}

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

void FlareThumbnailLoader::loadPresetThumbnail(const std::string& path, const ThumbnailAction& action,
                                               ThumbnailSize size, const void* requester, bool defer)
{
    FlareThumbnailInfo info;
    info.requester = requester;
    info.path = path;
    const auto cached = presetCache_.find(path);
    if (cached != presetCache_.end() && hasSize(cached->second.image, size)) {
        info.flare = cached->second.flare;
        info.image = cached->second.image;
    } else if (defer) {
        queue_.push_back(LoadItem{path, size, requester, action});
    } else {
        info.flare = loadFlareFile(path);
        info.image = renderPresetThumbnail(info.flare, size);
        presetCache_[path] = CacheEntry{info.flare, info.image};
    }
    if (info.flare) {
        VY::invokeAction(action, &info);
    }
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
    if (queue_.empty()) {
        return;
    }
    const LoadItem item = std::move(queue_.front());
    queue_.pop_front();
    loadPresetThumbnail(item.path, item.action, item.size, item.requester, false);
}

void FlareThumbnailLoader::cancelRequests(const void* requester)
{
    std::erase_if(queue_, [requester](const LoadItem& item) { return item.requester == requester; });
}

void FlareThumbnailLoader::forgetThumbnail(const std::string& path)
{
    presetCache_.erase(path);
}

SharedRef<ImageBuffer> FlareThumbnailLoader::cachedPresetImage(const std::string& path) const
{
    const auto cached = presetCache_.find(path);
    return cached != presetCache_.end() ? cached->second.image : SharedRef<ImageBuffer>();
}

SharedRef<ImageBuffer> FlareThumbnailLoader::renderPresetThumbnail(const SharedRef<QFFlareRecord>& flare,
                                                                  ThumbnailSize size)
{
    SharedRef<ImageBuffer> image = newThumbnailImage(size);
    if (flare) {
        workList_.clear();
        storeTo(*flare, workList_, false);
        const float scale = workList_.size() == 1 ? thumbnailScale(workList_.front().type) : 1.0f;
        renderThumbnail(*image, size, scale);
    }
    return image;
}

SharedRef<ImageBuffer> FlareThumbnailLoader::renderElementThumbnail(const FlareElement& element,
                                                                   ThumbnailSize size)
{
    SharedRef<ImageBuffer> image = newThumbnailImage(size);
    workList_.assign(1, element);
    renderThumbnail(*image, size, thumbnailScale(element.type));
    return image;
}

void FlareThumbnailLoader::renderThumbnail(ImageBuffer& image, ThumbnailSize size, float scale)
{
    if (workList_.empty() || image.pixels() == nullptr) {
        return;
    }
    ThumbnailLight light = kFlareLight;
    if (workList_.size() == 1) {
        const std::int32_t type = workList_.front().type;
        light = type >= 3 && type <= 27 ? thumbnailLightPosition(type - 3) : kCentreLight;
        adjustSingleElement(type, workList_.front().record, light);
    }
    renderer_.input = &workList_;
    renderer_.target = &image;
    renderer_.outputWidth = size.width;
    renderer_.outputHeight = size.height;
    renderer_.resetRenderContext();
    QFRenderContext& context = renderer_.renderContext();
    renderer_.prepareRenderBuffers(&image, &context);
    context.lightX = lightPixel(size.width, light.x);
    context.lightY = lightPixel(size.height, light.y);
    context.scale = scale;
    renderer_.renderNow(nullptr);
    renderer_.input = nullptr;
    renderer_.target = nullptr;
}

} // namespace ORV
