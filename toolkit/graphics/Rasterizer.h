#pragma once

#include "toolkit/base/Rect.h"
#include "toolkit/graphics/Bezier3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class ImageBuffer;

/// The toolkit's scanline rasterizer for anti-aliased shapes. Coordinates
/// inside it are sub-pixels (pixel x 8); crossings of the edges are kept
/// per sub-scanline, and a fill sums 8 x 8 sub-samples per pixel with the
/// non-zero winding rule. One process-wide instance (globalRasterizer),
/// used on the UI thread only, one shape at a time.
class Rasterizer : public Bezier3 {
public:
    static constexpr int kShift = 3;
    static constexpr int kScale = 8;
    static constexpr int kMask = 7;
    static constexpr int kCoverageUnit = 4; ///< a full pixel sums 8 x 8 x 4 = 256, stored as 255
    static constexpr int kVertexStep = 4000;
    static constexpr int kCellsPerBlock = 100;
    /// Largest target side in pixels; larger targets fail like an
    /// allocation failure.
    static constexpr int kMaxTargetPixels = 1 << 24;
    /// Most vertices one arc adds.
    static constexpr int kMaxArcSteps = 1 << 16;

    Rasterizer();
    ~Rasterizer() override;

    /// Prepares a target of width x height pixels: its storage grows when a
    /// side exceeds the current one and never shrinks; the edges, boxes,
    /// vertices and contours of the previous shape are dropped. Throws
    /// App::ExceptionInfo -108 when memory cannot be had.
    void reset(int width, int height);
    /// Appends a vertex (pixels; stored rounded to sub-pixels) and widens the
    /// bounds. Ignored while there is no vertex block.
    void addVertex(double x, double y);
    /// Starts a new contour at (x, y), dropping an unclosed one.
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    /// Cubic curve from the current point, flattened with tolerance 0.5 and
    /// at most depth 10.
    void curveTo(const PathPoint& c1, const PathPoint& c2, const PathPoint& end);
    /// Arc (or spiral, for unequal radii) from the current point around
    /// `centre` to `end`, one vertex per 2 pixels of arc.
    void arcTo(const PathPoint& centre, const PathPoint& end);
    /// Turns the open vertex list into a band `width` pixels wide along it.
    void widenToBand(double width);
    /// Turns the vertex list (at least 4 vertices) into edges; a contour
    /// whose last vertex is not its first is closed with one more edge.
    void closeContour();
    /// Crossings of one edge (sub-pixels) with the sub-scanlines of the
    /// contour box.
    void addEdge(int x0, int y0, int x1, int y1);
    /// Writes the coverage of one pixel row of the working box into `buffer`.
    void fillTo(int pixelRow, ImageBuffer& buffer, std::uint32_t colour, int alpha, bool alphaOnly);
    void emitSegment(const PathPoint& from, const PathPoint& to) override;

    int contourCount() const noexcept { return contourCount_; }
    int vertexCount() const noexcept { return vertexCount_; }
    const Rect& fillBox() const noexcept { return fillBox_; }
    int targetWidth() const noexcept { return targetWidth_; }
    int targetHeight() const noexcept { return targetHeight_; }

    /// The contour box while a contour is closed; the working box of a fill.
    Rect box;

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
        std::array<Cell, kCellsPerBlock> cells;
    };

    void allocateVertices();
    void allocateTarget(int width, int height);
    bool appendVertex(Vertex v);
    Cell* takeCell();
    void insertCrossing(int subScanline, std::int32_t x, std::int32_t winding);
    void accumulateSpan(int g, int h);

    int targetWidth_ = 0;
    int targetHeight_ = 0;
    std::unique_ptr<Vertex[]> vertices_;
    int vertexCapacity_ = 0;
    int vertexCount_ = 0;
    std::int32_t minX_ = INT32_MAX;
    std::int32_t minY_ = INT32_MAX;
    std::int32_t maxX_ = 0;
    std::int32_t maxY_ = 0;
    double currentX_ = 0.0;
    double currentY_ = 0.0;
    Rect fillBox_;
    std::vector<Cell*> rowTable_;
    std::vector<std::unique_ptr<CellBlock>> blocks_;
    std::size_t blocksInUse_ = 0;
    int cellsUsed_ = 0;
    std::vector<std::uint8_t> coverageRow_;
    int contourCount_ = 0;
};

/// The one rasterizer of the process.
Rasterizer& globalRasterizer();
