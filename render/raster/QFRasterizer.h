#pragma once

#include "render/base/QFRenderContext.h"
#include "render/raster/QFBezier.h"
#include "render/raster/QFBlurredShape.h"
#include "render/raster/QFClipper.h"
#include "render/raster/QFRect.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

class QFPath;
class QFSetupKey;
template <typename T>
struct QFFillTarget;

/// One crossing of a sub-scanline by a contour's edge: where (sub-pixels)
/// and which way (1 going down, −1 going up).
struct QFCrossing {
    std::int32_t x;
    std::int32_t winding;
};

/// The coverage of a fill, kept apart from the rasterizer that worked it out
/// (QF_Rasterizer::coverPath) so that it can be drawn later, by any number
/// of threads at once: the shape's box, the working box and the crossings
/// of every sub-scanline of the working box, in the rasterizer's order.
class QFFillCoverage {
public:
    /// The union of the contour boxes, in sub-pixels.
    const QFRect& shapeBox() const noexcept { return shapeBox_; }
    /// The part of the shape's box inside the frame, in sub-pixels; empty
    /// for a coverage that draws nothing.
    const QFRect& box() const noexcept { return box_; }
    std::size_t byteSize() const noexcept;

    /// Calls visit(x, winding) for each crossing of sub-scanline `s` (inside
    /// the working box), in order.
    template <typename Visit>
    void forEachCrossing(int s, const Visit& visit) const
    {
        const auto row = static_cast<std::size_t>(s - box_.top);
        for (std::uint32_t i = rowStarts_[row]; i < rowStarts_[row + 1]; ++i) {
            visit(crossings_[i].x, crossings_[i].winding);
        }
    }

private:
    friend class QF_Rasterizer;
    QFRect shapeBox_;
    QFRect box_;
    std::int32_t shift_ = 0;
    std::int32_t unit_ = 255;
    std::vector<std::uint32_t> rowStarts_; ///< sub-scanline box.top + i has crossings [rowStarts_[i], rowStarts_[i + 1])
    std::vector<QFCrossing> crossings_;
};

/// The engine's anti-aliased scanline polygon filler. Paths are flattened
/// into vertices in sub-pixels (pixel × scale, scale = 2^shift by quality),
/// each closed contour becomes signed crossings on sub-scanlines, and a fill
/// sums the sub-samples of each pixel under the non-zero winding rule and
/// blends the colour into a render context's output at any depth, directly
/// or through a blurred temporary buffer.
///
/// Every element renderer constructs its own rasterizer and uses it on its
/// own thread: a rasterizer has no locks, and one renderer may draw on
/// several threads only with one rasterizer each.
class QF_Rasterizer : public QF_Bezier {
public:
    /// Coverage mode 2: a linear blend at 8-bit depth; any other mode screens.
    static constexpr std::int32_t kModeLinear = 2;
    static constexpr std::int32_t kVertexStep = 4000;
    static constexpr int kCellsPerBlock = 100;
    /// Most vertices one arc adds: one per 2 pixels of arc, but no more than
    /// this, so that an arc of absurd radius cannot exhaust memory; at this
    /// count a visible arc still bends smoothly.
    static constexpr int kMaxArcVertices = 1 << 16;

    /// A rasterizer of quality 1 to 4 (2 to 16 sub-samples per pixel edge;
    /// any other value means one). No memory is taken until the first begin.
    explicit QF_Rasterizer(int quality);
    ~QF_Rasterizer() override;

    /// Stores the quality and sets shift, scale, mask and coverage unit;
    /// allocated sizes are left as they are.
    void setQuality(int quality) noexcept;
    int quality() const noexcept { return quality_; }
    int shift() const noexcept { return shift_; }

    /// Saves quality, mode and blur radius; popState restores all three
    /// (popping an empty stack does nothing).
    void pushState();
    void popState() noexcept;

    /// Prepares a fill target of width × height pixels: the first call
    /// allocates the vertex block, later calls grow the target and never
    /// shrink it. `clear` drops the crossings of earlier contours, the fill
    /// box and the contour count. Throws App::ExceptionInfo (out of memory)
    /// when the row table, coverage row or a cell block cannot be had.
    void begin(bool clear, int width, int height);
    /// begin(clear, width, height), then replays the path: each close
    /// (after widening the contour into a band when strokeWidth ≠ 0) turns
    /// the contour into edges. A command that finds no more points reads
    /// (0, 0, 0); an unknown command ends the replay.
    void addPath(const QFPath& path, bool clear, int width, int height, double strokeWidth);

    /// Starts a contour at (x, y) (pixels), dropping an unclosed one.
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    /// A cubic from the current point, flattened to pieces of at most half a
    /// pixel (depth 10 at most).
    void curveTo(const QFPoint3& control1, const QFPoint3& control2, const QFPoint3& end);
    /// A circular arc (a spiral for unequal radii) around `centre` from the
    /// current point to `end`, one vertex per 2 pixels of arc; an arc shorter
    /// than that adds nothing and keeps the current point.
    void arcTo(const QFPoint3& centre, const QFPoint3& end);
    /// Appends a vertex (pixels, rounded to sub-pixels). A vertex that is not
    /// a finite number spoils its contour, which closeContour then drops.
    void addVertex(double x, double y);
    /// Turns the open vertex list into a closed band `width` pixels wide on
    /// one side of it: forward along the path, back along an offset copy.
    void widenToBand(double width);
    /// Turns the vertex list (at least 4 vertices, the last one replaced by
    /// the first) into edges within the target; contours outside the target
    /// are ignored and not counted.
    void closeContour();

    /// Blends the fill box into the context's output with `colour` (red,
    /// green, blue) at `alpha` (0..256, 256 = full strength; values beyond
    /// are limited). With blurRadius > 1 the shape goes through a blurred
    /// temporary buffer and is screened onto the output. outBox (may be
    /// null) receives the filled box in pixels, or all zero.
    void fill(QFRenderContext& context, std::span<const std::uint8_t, 4> colour, int alpha, QFRect* outBox);
    /// Blends the coverage of pixel row `pixelRow` of the working box into
    /// the context's buffer (every column of the box inside the clip, also
    /// those of coverage 0).
    void renderRow(QFRenderContext& context, int pixelRow, std::span<const std::uint8_t, 4> colour, int alpha);

    /// pushState; addPath(path, true, context size, strokeWidth); fill when a
    /// contour was drawn; popState.
    void fillPath(QFRenderContext& context, const QFPath& path, std::span<const std::uint8_t, 4> colour, int alpha,
                  QFRect* outBox, double strokeWidth);
    /// Fills `subject` combined with the clip paths by polygon clipping
    /// (clipType 0 intersection, 1 union, 2 difference, 3 exclusive or; even-
    /// odd filling on both sides). Every contour of the subject and of each
    /// clip path takes part, and all polygons of the result, holes included,
    /// are filled together in one pass. Another clip type draws nothing.
    void fillPathClipped(QFRenderContext& context, const QFPath& subject, std::span<const QFPath* const> clips,
                         int clipType, std::span<const std::uint8_t, 4> colour, int alpha, QFRect* outBox,
                         double strokeWidth);

    /// addPath(path, true, context size, strokeWidth), then what a fill of
    /// it would blend, kept in `coverage`: for a shape drawn in several
    /// bands of a pass, worked out once. False (and `coverage` empty) when
    /// no contour lies in the frame, where fill() draws nothing.
    bool coverPath(const QFRenderContext& context, const QFPath& path, double strokeWidth, QFFillCoverage& coverage);
    /// What fill() draws of `coverage` into the context's clip rectangle,
    /// with this rasterizer's mode and blur radius: the same bytes as
    /// filling its path there. A blurred fill's shape is made here; a caller
    /// that draws one coverage in several bands makes it once with
    /// blurCoverage and screens it in each.
    void fillCoverage(QFRenderContext& context, const QFFillCoverage& coverage, std::span<const std::uint8_t, 4> colour,
                      int alpha);
    /// The shape a blurred fill of `coverage` (this rasterizer's blur
    /// radius above 1) screens in the context's pass, made on the pass's
    /// threads in `workspace` (its own when null): what fillCoverage screens
    /// in every band. Null when the fill is not blurred, screens nothing, or
    /// memory ran out.
    std::shared_ptr<const QFBlurredShape> blurCoverage(const QFRenderContext& context, const QFFillCoverage& coverage,
                                                       std::span<const std::uint8_t, 4> colour, int alpha,
                                                       QFBlurredShape::Workspace* workspace = nullptr) const;

    void emitSegment(const QFBezierCurve& c, const QFPoint3& end) override;

    std::int32_t contourCount() const noexcept { return contourCount_; }
    std::int32_t targetWidth() const noexcept { return targetWidth_; }
    std::int32_t targetHeight() const noexcept { return targetHeight_; }
    const QFRect& fillBox() const noexcept { return fillBox_; }
    bool hasVertexBlock() const noexcept { return vertices_ != nullptr; }
    std::int32_t vertexCount() const noexcept { return vertexCount_; }

    /// 2 blends linearly at 8-bit depth; any other value screens. Element
    /// renderers set it before a fill.
    std::int32_t mode = 0;
    /// Above 1 a fill goes through a temporary buffer blurred with radius
    /// (int)blurRadius (at most kMaxStackBlurRadius). Element renderers set
    /// it before a fill.
    float blurRadius = 0.0f;

private:
    struct Vertex {
        std::int32_t x;
        std::int32_t y;
    };
    struct Cell {
        Cell* next;
        std::int32_t x;
        std::int32_t winding;
    };
    struct CellBlock {
        Cell cells[kCellsPerBlock];
    };
    struct State {
        std::int32_t quality;
        std::int32_t mode;
        float blurRadius;
    };
    struct FreeBlock {
        void operator()(Vertex* block) const noexcept { std::free(block); }
    };
    /// Receives the vertex list of every contour that closeContour accepts.
    using ContourSink = std::vector<QFClipPolygon>;

    void appendVertex(Vertex v);
    void resize(int width, int height);
    void clearCrossings() noexcept;
    void addEdge(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
    void addCrossing(std::int32_t x, std::int32_t y, std::int32_t winding);
    Cell* takeCell();
    void replay(const QFPath& path, double strokeWidth);
    void collectContours(const QFPath& path, int width, int height, double strokeWidth, ContourSink& sink);
    void fillPolygons(QFRenderContext& context, std::span<const QFClipPolygon> polygons,
                      std::span<const std::uint8_t, 4> colour, int alpha, QFRect* outBox);
    void resetBounds() noexcept;
    /// The fill box cut to the context's frame: what a fill draws from.
    QFRect workingBox(const QFRenderContext& context) const noexcept;
    /// Appends what the coverage of the working box depends on: the box and
    /// every crossing of its sub-scanlines, in order.
    void addCoverageKey(QFSetupKey& key) const;
    template <typename T>
    void fillDepth(QFRenderContext& context, std::span<const std::uint8_t, 4> colour, int alpha, QFRect* outBox);
    template <typename T>
    void fillBlurred(QFRenderContext& context, std::span<const std::uint8_t, 4> colour, int alpha);
    template <typename T, typename Blender>
    void renderRowInto(const QFFillTarget<T>& target, int pixelRow, const Blender& blender, int alpha);

    bool hasTarget_ = false;       ///< a begin has sized the target
    std::int32_t targetWidth_ = 0; ///< allocated size in sub-pixels; 0 before the first begin
    std::int32_t targetHeight_ = 0;
    std::unique_ptr<Vertex, FreeBlock> vertices_;
    std::int32_t vertexCapacity_ = 0;
    std::int32_t vertexCount_ = 0;
    std::int32_t minX_ = INT32_MAX; ///< bounds of the vertices since begin; min inclusive, max exclusive
    std::int32_t minY_ = INT32_MAX;
    std::int32_t maxX_ = 0;
    std::int32_t maxY_ = 0;
    bool contourSpoiled_ = false; ///< a vertex of the open contour was not a finite number
    double currentX_ = 0.0;       ///< current point in pixels
    double currentY_ = 0.0;
    QFRect box_;     ///< the contour box while closing a contour; the working box during a fill
    QFRect fillBox_; ///< union of the contour boxes since the last clearing begin
    std::unique_ptr<Cell*[]> rowTable_;
    std::vector<std::unique_ptr<CellBlock>> blocks_; ///< every block; the first blocksInUse_ are in use
    std::size_t blocksInUse_ = 0;
    std::int32_t cellsUsed_ = 0; ///< cells taken from the newest block in use
    std::unique_ptr<std::int32_t[]> coverageRow_; ///< one pixel row's coverage, as differences
    std::int32_t coverageCapacity_ = 0;
    std::int32_t contourCount_ = 0;
    std::int32_t quality_ = 0;
    std::int32_t shift_ = 0;
    std::int32_t scale_ = 1;
    std::int32_t mask_ = 0;
    std::int32_t coverageUnit_ = 255;
    std::vector<State> stateStack_;
    ContourSink* contourSink_ = nullptr;
};

/// The process-wide rasterizer of quality 3, made on first use and kept
/// until the module unloads. No element renderer draws with it (each makes
/// its own); whoever does must be the only thread using it, e.g. under the
/// effect's render lock.
QF_Rasterizer& processRasterizer();
