#pragma once

#include <cstdint>

struct QFElementRecord;
struct QFRenderContext;

/// The GPU profile-cache row a radial element draws from: which cache
/// (large or small), whether the row already holds the element's profile
/// (then the profile is not built), and the row. Only the GPU path reads it;
/// the CPU path passes the large or small choice, no hit and row 0.
struct QFGpuProfileRow {
    bool large = true;
    bool hit = false;
    std::int32_t slot = 0;
};

// The GPU branches of the radial elements and shape routines, taken while
// OGLFlag 1003 is on. They live behind these functions so that the OpenGL
// back end can supply them; until it does they draw the CPU sweep into the
// output and return its result, and every lookup misses.

/// Finds or claims the element's row in the large or small profile cache.
/// `keyCount` stands in for the element's `count` while the key is made
/// (Circle Spread and Elliptical Caustic key each of their profiles apart).
QFGpuProfileRow findGpuProfileRow(const QFElementRecord& element, std::int16_t keyCount, QFRenderContext& context,
                                  bool large);

bool drawDiscOnGpu(float x, float y, float radius, bool wide, QFRenderContext& context, QFGpuProfileRow row);

bool drawRotatedEllipseOnGpu(QFRenderContext& context, float x, float y, float radius, float aspect, float angle,
                             bool wide, QFGpuProfileRow row);

bool drawEllipseElementOnGpu(QFRenderContext& context, const QFElementRecord& element, float x, float y,
                             float radius, float aspect, float angle, float taper, float offset, bool wide,
                             QFGpuProfileRow row);

bool drawCausticOnGpu(QFRenderContext& context, float x, float y, float radius, float bend, float lift, float angle,
                      float shading, float stretch, bool wide, QFGpuProfileRow row);
