#pragma once

#include <cstdint>

struct QFElementRecord;
struct QFRenderContext;

/// The GPU profile row a radial element draws from: which cache (large:
/// 32 rows of 2048 texels, small: 128 of 1024), whether the row already
/// holds the element's profile (then the profile is not built), and the
/// row. Slot −1 is the row kept for draws that have no cache row, so that
/// they never overwrite a row another element's key owns. Only the GPU path
/// reads it.
struct QFGpuProfileRow {
    bool large = true;
    bool hit = false;
    std::int32_t slot = -1;
};

/// The row of draws without a cache lookup (drawRadial, Disc, Lens
/// Texture).
inline constexpr QFGpuProfileRow kUnkeyedProfileRow{true, false, -1};

// The GPU branches of the radial elements and shape routines, taken while
// OGLFlag 1003 is on: the profile goes up as one row of a profile texture
// (or is found there) and is drawn as textured primitives into the GL
// frame, screened onto it by the GL layer's blending. Each needs the GL
// context current on the calling thread; without one it fails. A GL error
// fails the draw.

/// Finds or claims the element's row in the large or small profile cache.
/// `keyCount` stands in for the element's `count` while the key is made
/// (Circle Spread and Elliptical Caustic key each of their profiles apart).
/// While the software fall-back (OGLFlag 1004) is on too, a row found is
/// reported as a miss: the CPU sweep needs the profile built.
QFGpuProfileRow findGpuProfileRow(const QFElementRecord& element, std::int16_t keyCount, QFRenderContext& context,
                                  bool large);

/// Binds the row's profile texture and, unless the row is a hit, uploads
/// the current profile into it: two texels per pixel of radius (texel j
/// holds entry 2j), as far as the profile's last lit entry plus a quarter,
/// never past the row. `s` is the texture coordinate of the rim, `t` the
/// row's centre, `length` the rim in texels (the row's stored length on a
/// hit). False without a current GL context or on a GL error.
bool uploadProfileTexture(QFRenderContext& context, QFGpuProfileRow row, float& s, float& t, std::int32_t& length);

/// Profile rows uploaded since the process started (a hit uploads none).
std::uint64_t profileUploadCount() noexcept;

bool drawDiscOnGpu(float x, float y, float radius, bool wide, QFRenderContext& context, QFGpuProfileRow row);

bool drawRotatedEllipseOnGpu(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                             bool wide, QFGpuProfileRow row);

bool drawEllipseElementOnGpu(QFRenderContext& context, const QFElementRecord& element, float x, float y,
                             float radius, float aspect, float angle, float taper, float offset, bool wide,
                             QFGpuProfileRow row);

bool drawCausticOnGpu(QFRenderContext& context, float x, float y, float radius, float bend, float lift, float angle,
                      float shading, float stretch, bool wide, QFGpuProfileRow row);
