#pragma once

#include "render/base/QFSetupCache.h"
#include "render/raster/QFRect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct QFRenderContext;

/// Where a blurred fill puts its shape. It is measured against the clip
/// rectangle of the context's pass (QFPass), whichever band draws, so that
/// the blur's running sums start where they start for the whole of it; a
/// band screens only its own rows.
struct QFBlurGeometry {
    int radius = 0;   ///< the blur radius in whole pixels
    QFRect composite; ///< every pixel of it is screened: the shape's box widened by twice the radius, cut to the clip
    QFRect drawn;     ///< the pixels the shape's coverage covers (inside the frame)
    QFRect area;      ///< the pixels the blurred buffer holds; empty when nothing drawn can reach the clip
};

/// The geometry of a blurred fill with blur radius `radius` (at most the
/// stack blur's largest) of a shape whose contours span `shape` and whose
/// coverage covers `drawn` (both in pixels) in the context's clip columns
/// and its pass's rows. False when it screens nothing.
///
/// The buffer holds the visible pixels the blur can reach from what is
/// drawn and the drawn box widened by one zero pixel (which the blur's
/// repeated edges keep at zero, as a wider box would), and nothing farther
/// than the radius from the clip rectangle (such pixels never reach it).
/// Pixels of the composite box outside the buffer screen a zero.
bool blurGeometry(const QFRenderContext& context, const QFRect& shape, const QFRect& drawn, float radius,
                  QFBlurGeometry& geometry) noexcept;

/// Draws the frame rows [first, end) of a shape, unblurred, into a buffer
/// that holds a geometry's area (three channels of the context's depth,
/// `rowBytes` apart, its first row the area's top), every pixel of them:
/// what the fill's coverage puts into a row of zeros with the linear mode.
/// Called for different rows on several threads at once; throws
/// App::ExceptionInfo when memory runs out.
using QFShapeRowDrawer = std::function<void(std::uint8_t* buffer, std::size_t rowBytes, int first, int end)>;

/// A blurred fill's shape, drawn into a buffer of its own over its
/// geometry's area and blurred with the stack blur, then kept row by row as
/// runs of pixels (a pixel repeated, or pixels one by one) with zeros
/// between them: the size of what it covers, not of its box. What every
/// band of a pass screens its rows of. Immutable once made.
class QFBlurredShape : public QFSetup {
public:
    /// The memory a shape is drawn and blurred in before it is kept as
    /// runs, for making several shapes one after another without asking the
    /// system for fresh pages each time.
    class Workspace {
    public:
        /// At least `size` bytes, or null when they cannot be had.
        std::uint8_t* bytes(std::size_t size) noexcept;

        /// A block of at least `size` bytes lent to one part of the work
        /// until the lease ends, then kept for the next part; null when it
        /// cannot be had. Parts on several threads may hold leases at once.
        class Lease {
        public:
            Lease(Workspace& workspace, std::size_t size) noexcept;
            Lease(const Lease&) = delete;
            Lease& operator=(const Lease&) = delete;
            ~Lease();
            std::uint8_t* bytes() const noexcept { return block_.get(); }

        private:
            Workspace& workspace_;
            std::unique_ptr<std::uint8_t[]> block_;
            std::size_t size_ = 0;
        };

    private:
        struct Spare {
            std::unique_ptr<std::uint8_t[]> block;
            std::size_t size;
        };
        std::unique_ptr<std::uint8_t[]> block_;
        std::size_t size_ = 0;
        std::mutex mutex_;
        std::vector<Spare> spares_;
    };

    /// Makes the shape of `geometry` at the context's depth, its rows drawn
    /// by `drawRows` and blurred in parts on the threads of the context's
    /// pass (one after the other without one), in `workspace` (its own when
    /// null). A blur that cannot get its memory leaves the shape unblurred,
    /// as the one-piece stack blur does. Null when the buffer cannot be had.
    static std::shared_ptr<const QFBlurredShape> make(const QFRenderContext& context, const QFBlurGeometry& geometry,
                                                      const QFShapeRowDrawer& drawRows, Workspace* workspace = nullptr);

    /// Where shapes are screened: a context's output, and how its screen is
    /// worked out (at 8 bits, by the formula four pixels at a time when the
    /// context's table is the formula's own). Made once for the shapes one
    /// element screens into one band.
    class Target {
    public:
        explicit Target(QFRenderContext& context) noexcept;

    private:
        friend class QFBlurredShape;
        QFRenderContext& context_;
        bool byFormula_ = false; ///< 8 bits, four-byte pixels, the formula's table
        bool zeroKeeps_ = false; ///< screening zero changes no 8-bit output
    };

    /// Screens the rows of the composite box inside the target's clip onto
    /// its output: the blurred shape where it holds one, zero elsewhere.
    /// Nothing when the output does not have the shape's depth, or an 8-bit
    /// output has no screen table.
    void screen(const Target& target) const;
    /// screen(Target(context)).
    void screen(QFRenderContext& context) const;

    const QFBlurGeometry& geometry() const noexcept { return geometry_; }
    int bitDepth() const noexcept { return bitDepth_; }
    std::size_t byteSize() const noexcept override;

    /// Pixel (x, y) of the blurred buffer (frame coordinates, inside its
    /// area) as three channels of `T`, zero outside what it keeps. For
    /// tests.
    template <typename T>
    void pixel(int x, int y, T (&channels)[3]) const noexcept;

    /// A stretch of one row: `length` pixels from column `x` (relative to
    /// the area's left), the pixel at `offset` (in pixels into the values)
    /// repeated, or `length` pixels from there.
    struct Run {
        std::int32_t x;
        std::int32_t length;
        std::uint32_t offset;
        bool repeated;
    };
    /// The runs of one row, in order of x: runs [first, first + count) of
    /// chunk `chunk`. Rows alike share them.
    struct RowRuns {
        std::uint32_t chunk;
        std::uint32_t first;
        std::uint32_t count;
    };
    /// The runs of some rows and the pixels they keep.
    struct Chunk {
        std::vector<Run> runs;
        std::vector<std::uint8_t> values; ///< three channels of the depth a pixel
    };

private:
    QFBlurredShape(const QFBlurGeometry& geometry, int bitDepth) noexcept : geometry_(geometry), bitDepth_(bitDepth) {}

    template <typename T>
    static std::shared_ptr<const QFBlurredShape> makeDepth(const QFRenderContext& context,
                                                           const QFBlurGeometry& geometry,
                                                           const QFShapeRowDrawer& drawRows, Workspace& workspace);
    template <typename T>
    void screenDepth(const Target& target) const;

    QFBlurGeometry geometry_;
    int bitDepth_;
    std::vector<RowRuns> rows_; ///< one per row of the area
    std::vector<Chunk> chunks_;
};
