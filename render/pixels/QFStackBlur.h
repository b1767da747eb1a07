#pragma once

#include <cstdint>

/// The largest radius the stack blur applies; larger radii (element values
/// can ask for anything) blur with this one. It lies beyond what the
/// elements ask for on frames of several thousand pixels, and it bounds the
/// work per row and column, which grows with the radius.
inline constexpr int kMaxStackBlurRadius = 4096;

// The stack blur: a separable triangle filter computed with running sums,
// in place on a buffer of width × height pixels of three channels (red,
// green, blue), rows packed one after the other (a row is 3 × width values).
// The pixel at offset i (−r..r) from the centre weighs r + 1 − |i|; pixels
// beyond an edge repeat the edge pixel. Each pass divides the weighted sum
// by (r + 1)²: truncating at 8 and 16 bits, in float at float depth.
//
// Nothing happens when the radius is 0 or less, a size is not positive, or
// the working memory (r + 1 rows of the buffer, at most all of them) cannot
// be had: the buffer is then left as it was. Radii above kMaxStackBlurRadius count as
// kMaxStackBlurRadius.

void stackBlur8(std::uint8_t* pixels, int width, int height, int radius) noexcept;
void stackBlur16(std::uint16_t* pixels, int width, int height, int radius) noexcept;
void stackBlurFloat(float* pixels, int width, int height, int radius) noexcept;

/// The two passes of the stack blur, for doing one blur in parts on several
/// threads: first the horizontal pass over every row (in parts of rows),
/// then the vertical pass over every column (in parts of columns). Each
/// part's values are those of the whole blur. A part whose working memory
/// cannot be had is left as it was and gives false; the others still run.
enum class QFStackBlurPass { rows, columns };

/// Rows [first, end) of the horizontal pass, or pixel columns [first, end)
/// of the vertical pass, cut to the buffer. True when there is nothing to
/// do.
bool stackBlurPart8(std::uint8_t* pixels, int width, int height, int radius, QFStackBlurPass pass, int first,
                    int end) noexcept;
bool stackBlurPart16(std::uint16_t* pixels, int width, int height, int radius, QFStackBlurPass pass, int first,
                     int end) noexcept;
bool stackBlurPartFloat(float* pixels, int width, int height, int radius, QFStackBlurPass pass, int first,
                        int end) noexcept;

struct QFRenderContext;

/// The whole stack blur in parts on the threads of the context's pass
/// (QFPass), one after the other without a pass: rows of the horizontal
/// pass side by side, then columns of the vertical one. The values are
/// those of stackBlur8, stackBlur16 and stackBlurFloat. False, with the
/// buffer partly blurred, when a part's working memory cannot be had.
bool stackBlurInParts(const QFRenderContext& context, std::uint8_t* pixels, int width, int height, int radius);
bool stackBlurInParts(const QFRenderContext& context, std::uint16_t* pixels, int width, int height, int radius);
bool stackBlurInParts(const QFRenderContext& context, float* pixels, int width, int height, int radius);
