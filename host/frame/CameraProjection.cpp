/*
 * Finds the camera through which the composition is seen at an effect time and projects points
 * through it to output pixels. The host's camera matrix, or a default camera where there is none,
 * is inverted into a view matrix; a point multiplied by that matrix is in camera space, and the
 * perspective or orthographic step then places it on the downsampled image. Matrices act on row
 * vectors, so entries 12 to 14 hold the translation and entries 0, 4, 8 and 12 produce x. Host
 * errors are passed up as return values, while a matrix that cannot be inverted is replaced by the
 * default camera.
 */
#include "host/frame/CameraProjection.h"

#include <algorithm>
#include <cmath>

namespace {

// Multiplies the first column, which scales the x of whatever the matrix yields, translation
// included: with factor 2 a camera at x 100 moves to x 200.
void scaleXEntries(hostapi::Matrix4& matrix, double factor) noexcept
{
    for (const int entry : {0, 4, 8, 12}) {
        matrix.m[entry] *= factor;
    }
}

// Goes from effect to layer to composition to distance, each call needing the result of the one
// before, so the first failure skips the rest. The caller must look at `error`, since a failure
// before the last call returns 0.
double defaultCameraDistance(const hostapi::InData& in, AegpSuites& suites, hostapi::Error& error)
{
    hostapi::LayerRef layer = nullptr;
    hostapi::CompRef comp = nullptr;
    double distance = 0.0;
    error = suites.get<hostapi::EffectInterfaceSuite1>().effectLayer(in.effectRef, &layer);
    if (error == hostapi::kErrNone) {
        error = suites.get<hostapi::LayerSuite5>().parentComp(layer, &comp);
    }
    if (error == hostapi::kErrNone) {
        error = suites.get<hostapi::CameraSuite2>().defaultCameraDistance(comp, &distance);
    }
    return distance;
}

// Places an unrotated camera over the centre of the input size, one focal length in front of the
// plane z = 0. Points of that plane then have view depth `focal` and are projected at their own
// size. The camera is filled in even when an error is returned.
hostapi::Error defaultCamera(const hostapi::InData& in, AegpSuites& suites, CameraView& camera)
{
    hostapi::Error error = hostapi::kErrNone;
    camera.focal = defaultCameraDistance(in, suites, error);
    camera.orthographic = false;
    camera.matrix = hostapi::Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    // Takes x in the same aspect-scaled units that cameraAt gives the host's matrix, so both kinds
    // of camera can be used alike.
    camera.matrix.m[12] = in.width * 0.5 * pixelAspect(in);
    camera.matrix.m[13] = in.height * 0.5;
    camera.matrix.m[14] = -camera.focal;
    return error;
}

/// The camera the composition shows at effect time `time`, or the default
/// camera.
hostapi::Error cameraAt(const hostapi::InData& in, AegpSuites& suites, std::int32_t time, bool withType,
                        CameraView& camera)
{
    const auto& effect = suites.get<hostapi::EffectInterfaceSuite1>();
    hostapi::Time compTime{};
    // A time that cannot be converted counts as having no camera and is not reported as an error,
    // unlike a failure of the camera query below.
    if (effect.effectToCompTime(in.effectRef, time, in.timeScale, &compTime) != hostapi::kErrNone) {
        return defaultCamera(in, suites, camera);
    }
    hostapi::LayerRef cameraLayer = nullptr;
    if (const hostapi::Error error = effect.effectCamera(in.effectRef, &compTime, &cameraLayer);
        error != hostapi::kErrNone) {
        return error;
    }
    if (cameraLayer == nullptr) {
        return defaultCamera(in, suites, camera);
    }
    // Without `withType` the host is not asked, and even an orthographic camera is reported as
    // perspective.
    camera.orthographic = false;
    if (withType) {
        std::int32_t type = hostapi::kCameraPerspective;
        if (const hostapi::Error error = suites.get<hostapi::CameraSuite2>().cameraType(cameraLayer, &type);
            error != hostapi::kErrNone) {
            return error;
        }
        camera.orthographic = type == hostapi::kCameraOrthographic;
    }
    // The call requires places for the plane size, but the projection takes its size from InData
    // instead.
    std::int16_t planeWidth = 0;
    std::int16_t planeHeight = 0;
    camera.focal = 0.0;
    const hostapi::Error error = effect.effectCameraMatrix(in.effectRef, &compTime, &camera.matrix, &camera.focal,
                                                           &planeWidth, &planeHeight);
    scaleXEntries(camera.matrix, pixelAspect(in));
    return error;
}

/// The default camera in place of one that cannot be inverted, its x
/// entries scaled by `xScale` as the caller's camera was.
hostapi::Error defaultCameraWithView(const hostapi::InData& in, AegpSuites& suites, double xScale,
                                     CameraWithView& result)
{
    if (const hostapi::Error error = defaultCamera(in, suites, result.camera); error != hostapi::kErrNone) {
        return error;
    }
    scaleXEntries(result.camera.matrix, xScale);
    // Only a default distance that is no number leaves nothing to invert.
    return invertMatrix(result.camera.matrix, result.view) ? hostapi::kErrNone : hostapi::kErrInternalDamage;
}

} // namespace

double pixelAspect(const hostapi::InData& in) noexcept
{
    return downsampleFactor(in.pixelAspectRatio);
}

// A zero denominator counts as no scaling; otherwise 1 / 2 gives 0.5. The pixel aspect goes
// through here too and gets the same fallback.
double downsampleFactor(const hostapi::Rational& factor) noexcept
{
    if (factor.den == 0) {
        return 1.0;
    }
    return static_cast<double>(factor.num) / static_cast<double>(factor.den);
}

// On success `result.camera` holds the camera's own placement and `result.view` its inverse, which
// takes world points into camera space. Both always describe the same camera, because the fallback
// replaces the two together.
hostapi::Error getCameraMatrix(const hostapi::InData& in, AegpSuites& suites, std::int32_t time, bool withType,
                               CameraWithView& result)
{
    CameraView& camera = result.camera;
    if (const hostapi::Error error = cameraAt(in, suites, time, withType, camera); error != hostapi::kErrNone) {
        return error;
    }
    if (invertMatrix(camera.matrix, result.view)) {
        return hostapi::kErrNone;
    }
    // A camera scaled to nothing (or a matrix that is not numbers) sees no
    // point; the default camera still shows the composition.
    return defaultCameraWithView(in, suites, 1.0, result);
}

hostapi::Error getLightCamera(const hostapi::InData& in, AegpSuites& suites, std::int32_t time,
                              CameraWithView& result)
{
    CameraView& camera = result.camera;
    if (const hostapi::Error error = cameraAt(in, suites, time, true, camera); error != hostapi::kErrNone) {
        return error;
    }
    const double aspect = pixelAspect(in);
    // Undoes the aspect scaling done in cameraAt, which leaves x in the host's own units.
    scaleXEntries(camera.matrix, 1.0 / aspect);
    if (invertMatrix(camera.matrix, result.view)) {
        return hostapi::kErrNone;
    }
    // The replacement needs the same 1 / aspect, or its x would be in other units than the camera
    // it stands for.
    return defaultCameraWithView(in, suites, 1.0 / aspect, result);
}

hostapi::Error getCameraPosition(const hostapi::InData& in, AegpSuites& suites, std::int32_t time,
                                 double position[4])
{
    CameraWithView camera{};
    const hostapi::Error error = getCameraMatrix(in, suites, time, false, camera);
    // Row 3 is the camera's translation, copied with its fourth entry. The copy also runs after an
    // error, so only the return value tells whether the position is usable.
    std::copy(camera.camera.matrix.m + 12, camera.camera.matrix.m + 16, position);
    return error;
}

// Inverts by cofactors: each entry of `inv` is a signed 3x3 determinant, already transposed, and
// is divided by the full determinant. For an unrotated camera at (960, 540, -f) the result is a
// translation by (-960, -540, f). On failure `out` is left untouched; it may be the same matrix as
// the input, since it is written only at the end.
bool invertMatrix(const hostapi::Matrix4& matrix, hostapi::Matrix4& out) noexcept
{
    const double* m = matrix.m;
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expands along the first row, whose cofactors are already in entries 0, 4, 8 and 12.
    const double determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Compares with exactly zero because small scales are valid: a uniform scale of 0.001 has a
    // determinant of about 1e-9. The isfinite test catches NaN, which compares unequal to zero.
    if (determinant == 0.0 || !std::isfinite(determinant)) {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        out.m[i] = inv[i] / determinant;
    }
    return true;
}

// Multiplies the row vector by the matrix without dividing by the fourth component. A fourth
// component of 1 applies the translation, 0 leaves it out.
void transformPoint(const double point[4], const hostapi::Matrix4& matrix, double out[4]) noexcept
{
    const double* m = matrix.m;
    // Collected separately so that `out` may be the same array as `point`.
    double result[4];
    for (int column = 0; column < 4; ++column) {
        result[column] = point[0] * m[column] + point[1] * m[4 + column] + point[2] * m[8 + column] +
                         point[3] * m[12 + column];
    }
    std::copy(result, result + 4, out);
}

// The aspect comes from the caller and not from `in`, as projectLocation needs 1.0 whatever the
// pixel aspect is.
ImagePlane imagePlane(const hostapi::InData& in, const CameraView& camera, double aspect) noexcept
{
    return {camera.focal,
            aspect,
            camera.orthographic,
            in.width,
            in.height,
            downsampleFactor(in.downsampleX),
            downsampleFactor(in.downsampleY)};
}

// Scales x and y by focal / depth, moves the origin to the image centre and then applies the
// downsampling. With a 1920 x 1080 plane, focal 2000, aspect 1 and downsampling 0.5, the view
// point (100, 50, 1000) gives 1160 and 640 at full size, so (580, 320) with scale 1.
ProjectedPoint projectViewPoint(const double view[3], const ImagePlane& plane) noexcept
{
    // W / 2 and H / 2 are integer halves, as the host's records give the
    // size in whole pixels.
    const double halfWidth = plane.width / 2;
    const double halfHeight = plane.height / 2;
    double x = 0.0;
    double y = 0.0;
    double scale = 1.0;
    // Depth 0 has no perspective image, so such a point keeps position (0, 0) and scale 1, in the
    // orthographic case as well. Negative depths are projected and give a negative scale for a
    // positive focal length.
    if (view[2] != 0.0) {
        if (plane.orthographic) {
            x = view[0] / plane.aspect + halfWidth;
            y = view[1] + halfHeight;
            // Depth does not change the size of an orthographic image, which leaves only the
            // downsampling.
            scale = plane.downsampleX;
        } else {
            x = view[0] / view[2] * plane.focal / plane.aspect + halfWidth;
            y = view[1] / view[2] * plane.focal + halfHeight;
            scale = plane.downsampleX * plane.focal / view[2];
        }
    }
    return {x * plane.downsampleX, y * plane.downsampleY, scale};
}

// Projects a world position in perspective whatever the camera's type; `projected` is written only
// on success.
hostapi::Error projectLocation(const hostapi::InData& in, AegpSuites& suites, std::int32_t time,
                               const double point[3], ProjectedPoint& projected)
{
    CameraWithView camera{};
    if (const hostapi::Error error = getCameraMatrix(in, suites, time, false, camera); error != hostapi::kErrNone) {
        return error;
    }
    // The fourth component 1 makes the view matrix's translation apply.
    const double world[4] = {point[0], point[1], point[2], 1.0};
    double view[4];
    transformPoint(world, camera.view, view);
    // Aspect 1.0 leaves x undivided, so the result stays in the aspect-scaled units of the camera
    // matrix.
    ImagePlane plane = imagePlane(in, camera.camera, 1.0);
    plane.orthographic = false;
    projected = projectViewPoint(view, plane);
    return hostapi::kErrNone;
}
