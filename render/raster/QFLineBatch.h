// Include circle with QFConvexFiller, QFLine, QFLineGradient: the filler inlines line gradients, lines fill through it.
#pragma once

#include "render/raster/QFConvexFiller.h"

struct QFLine;
struct QFRenderContext;

/// Draws an element's lines one after the other through the polygon path,
/// each with exactly the bytes drawLineAsPolygon gives it, but only where it
/// can still change a pixel. Screening onto a white pixel leaves it white
/// (255, 65535 or 1.0), so the rows of a line whose pixels are all white
/// already are left out; at 8 bits a line too dark to lift any pixel by one
/// step is left out whole. A fan of hundreds of long, bright rays that turns
/// most of the frame white then costs what it still changes, not what it
/// covers. One filler serves every line of the batch.
///
/// Holds the context it was made for, which must outlive it; it belongs to
/// the thread that draws into that context.
class QFLineBatch {
public:
    explicit QFLineBatch(QFRenderContext& context) noexcept : context_(context) {}
    QFLineBatch(const QFLineBatch&) = delete;
    QFLineBatch& operator=(const QFLineBatch&) = delete;

    /// Draws `line` as drawLineAsPolygon would into the batch's context.
    void draw(const QFLine& line);

private:
    QFRenderContext& context_;
    QFConvexFiller filler_;
};
