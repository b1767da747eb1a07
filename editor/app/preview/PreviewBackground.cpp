/*
 * Keeps a source picture and the copy of it that is drawn. setSource and clear drop the copy, and
 * layout makes a new one when the panel or the picture calls for it.
 */
#include "editor/app/preview/PreviewBackground.h"

#include "core/ExceptionInfo.h"

#include <algorithm>
#include <memory>

namespace ORV {

void PreviewBackground::setSource(SharedRef<ImageBuffer> image)
{
    source_ = std::move(image);
    shown_.reset();
}

void PreviewBackground::clear()
{
    source_.reset();
    shown_.reset();
}

bool PreviewBackground::hasSource() const noexcept
{
    return source_ && source_->width() > 0 && source_->height() > 0;
}

PixelSize PreviewBackground::layout(PixelSize panel, bool stretch)
{
    if (!hasSource()) {
        shown_.reset();
        return panel;
    }
    const PixelSize sourceSize{source_->width(), source_->height()};
    BackgroundTarget target = backgroundTarget(sourceSize, panel, stretch);
    // A sliver of a picture shrunk into a small panel keeps a pixel.
    target.size.width = std::max(target.size.width, 1);
    target.size.height = std::max(target.size.height, 1);
    // A copy of the right size is reused as it is. This holds only because setSource drops the
    // copy whenever the picture changes.
    if (shown_ && shown_->width() == target.size.width && shown_->height() == target.size.height) {
        return target.size;
    }
    if (target.size == sourceSize) {
        shown_ = source_;
        return target.size;
    }
    // The old copy goes first, so a failed resample leaves no background instead of one of the
    // wrong size. The size returned is the same either way.
    shown_.reset();
    try {
        auto scaled = std::make_unique<ImageBuffer>();
        scaled->allocate(target.size.width, target.size.height, false);
        if (scaled->copyFrom(*source_, target.mode)) {
            shown_ = SharedRef<ImageBuffer>(scaled.release());
        }
    } catch (const App::ExceptionInfo&) {
        // No shown background: the flare renders over black.
    }
    return target.size;
}

} // namespace ORV
