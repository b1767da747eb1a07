/*
 * Turns an element's type code into a call of its renderer, and answers from the same code what a
 * pass needs to know before it draws. Each question has its own list of types, separate from the
 * drawing switch, so a change to how a type draws may have to be repeated in several of them.
 * Apart from the record preparation, which writes into the flare, the functions outside the
 * drawing call only read the element, the context or the GL flags.
 */
#include "render/elements/QFElementDispatch.h"

#include "flare/QFElementType.h"
#include "flare/QFFlareRecord.h"
#include "render/base/QFRenderContext.h"
#include "render/elements/QFElementRenderers.h"
#include "render/elements/QFLensTexture.h"
#include "render/gl/OGLFlag.h"

bool hasElementRenderer(std::int16_t type) noexcept
{
    return type >= kQFFirstType && type <= kQFLastType && type != 7 && type != 8;
}

// The element is not const because renderLensTexture takes it as writable; the result is the
// renderer's own, false when a drawing step failed.
bool drawElementByType(QFElementRecord& element, QFRenderContext& context)
{
    switch (element.type) {
    case kQFGlowBall: return renderGlowBall(element, context);
    case kQFSpikeBall: return renderSpikeBall(element, context);
    case kQFStarFilter: return renderStarFilter(element, context);
    case kQFPolySpread: return renderPolygonSpread(element, context);
    case kQFCircleSpread: return renderCircleSpread(element, context);
    case kQFEllipticalCaustic: return renderEllipticalCaustic(element, context);
    case kQFStarCaustic: return renderStarCaustic(element, context);
    case kQFFadedRing: return renderFadedRing(element, context);
    case kQFStripe: return renderStripe(element, context);
    case kQFRandomFan: return renderRandomFan(element, context);
    case kQFPolySpike: return renderPolySpike(element, context);
    case kQFPhotonSpike: return renderPhotonSpike(element, context);
    case kQFApertureReflection: return renderApertureReflection(element, context);
    case kQFChromaHoop: return renderChromaHoop(element, context);
    case kQFSinglePoly: return renderSinglePoly(element, context);
    case kQFDisc: return renderDisc(element, context);
    case kQFEllipse: return renderEllipse(element, context);
    case kQFSparkle: return renderSparkle(element, context);
    case kQFChromaFan: return renderChromaFan(element, context);
    case kQFImageSprite: return renderImageSprite(element, context);
    case kQFTiltedEllipses: return renderTiltedEllipses(element, context);
    case kQFBarrel: return renderBarrel(element, context);
    // Both spreads share one renderer; the last argument picks ellipses (0) or rounded rectangles
    // (1).
    case kQFHorizontalSpread: return renderSpread(element, context, 0);
    case kQFRectangularSpread: return renderSpread(element, context, 1);
    case kQFLensTexture: return renderLensTexture(element, context);
    case kQFVerticalPolySpread: return renderVerticalPolySpread(element, context);
    case kQFGuides: return renderGuides(element, context);
    case kQFStarNouveau: return renderStarFilterNew(element, context);
    default: return true;
    }
}

void prepareElementRecords(QFFlareRecord& flare, int count) noexcept
{
    // A count above kMaxElements is cut off there, and zero or less touches nothing.
    for (int index = 0; index < count && index < kMaxElements; ++index) {
        QFElementRecord& element = flare.elements[index];
        // Hidden elements are passed over, so their texture block stays as it was.
        if (element.visible != 0 && element.type == kQFLensTexture) {
            writeLensTextureBlock(element);
        }
    }
}

bool hasElementSetup(const QFElementRecord& element, const QFRenderContext& context) noexcept
{
    switch (element.type) {
    case kQFStarNouveau:
    case kQFImageSprite:
        return true;
    case kQFPolySpike:
        // Only the 8-bit spike dithers its triangles into a set-up; at other depths the answer is
        // false.
        return context.bitDepth == 8;
    case kQFTiltedEllipses:
    case kQFBarrel:
    case kQFHorizontalSpread:
    case kQFRectangularSpread:
    case kQFVerticalPolySpread:
        // Blurred shapes, when their softness asks for a blur.
        return true;
    default:
        return false;
    }
}

bool hasClipFreeSetup(const QFElementRecord& element) noexcept
{
    // Both types also answer true in hasElementSetup, whatever the context.
    return element.type == kQFStarNouveau || element.type == kQFImageSprite;
}

bool drawsOnlyOnGpu(const QFElementRecord& element) noexcept
{
    // The fall-back flag outweighs the GPU flag: with both on, even a Glow Ball answers false. The
    // flags are read at each call, so an answer holds only until one of them changes.
    if (!oglIsEnabled(kOglGpu) || oglIsEnabled(kOglSoftwareFallback)) {
        return false;
    }
    switch (element.type) {
    case kQFGlowBall:
    case kQFCircleSpread:
    case kQFEllipticalCaustic:
    case kQFFadedRing:
    case kQFEllipse:
        return true;
    case kQFDisc:
        // A noise texture is drawn by the CPU sweep.
        return element.textureId == 0;
    default:
        return false;
    }
}
