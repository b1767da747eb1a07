#include "host/frame/CameraProjection.h"

#include <cmath>

namespace {

void scaleXEntries(hostapi::Matrix4& matrix, double factor) noexcept
{
    for (const int entry : {0, 4, 8, 12}) {
        matrix.m[entry] *= factor;
    }
}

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

hostapi::Error defaultCamera(const hostapi::InData& in, AegpSuites& suites, CameraView& camera)
{
    hostapi::Error error = hostapi::kErrNone;
    camera.focal = defaultCameraDistance(in, suites, error);
    camera.orthographic = false;
    camera.matrix = hostapi::Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    camera.matrix.m[12] = in.width * 0.5 * pixelAspect(in);
    camera.matrix.m[13] = in.height * 0.5;
    camera.matrix.m[14] = -camera.focal;
    return error;
}

} // namespace

double pixelAspect(const hostapi::InData& in) noexcept
{
    return downsampleFactor(in.pixelAspectRatio);
}

double downsampleFactor(const hostapi::Rational& factor) noexcept
{
    if (factor.den == 0) {
        return 1.0;
    }
    return static_cast<double>(factor.num) / static_cast<double>(factor.den);
}

hostapi::Error getCameraMatrix(const hostapi::InData& in, AegpSuites& suites, bool withType, CameraView& camera)
{
    const auto& effect = suites.get<hostapi::EffectInterfaceSuite1>();
    hostapi::Time compTime{};
    if (effect.effectToCompTime(in.effectRef, in.currentTime, in.timeScale, &compTime) != hostapi::kErrNone) {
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
    camera.orthographic = false;
    if (withType) {
        std::int32_t type = hostapi::kCameraPerspective;
        if (const hostapi::Error error = suites.get<hostapi::CameraSuite2>().cameraType(cameraLayer, &type);
            error != hostapi::kErrNone) {
            return error;
        }
        camera.orthographic = type == hostapi::kCameraOrthographic;
    }
    std::int16_t planeWidth = 0;
    std::int16_t planeHeight = 0;
    camera.focal = 0.0;
    const hostapi::Error error = effect.effectCameraMatrix(in.effectRef, &compTime, &camera.matrix, &camera.focal,
                                                           &planeWidth, &planeHeight);
    scaleXEntries(camera.matrix, pixelAspect(in));
    return error;
}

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

    const double determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (determinant == 0.0 || !std::isfinite(determinant)) {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        out.m[i] = inv[i] / determinant;
    }
    return true;
}

hostapi::Error projectLocation(const hostapi::InData& in, AegpSuites& suites, const double point[3],
                               ProjectedPoint& projected)
{
    CameraView camera{};
    if (const hostapi::Error error = getCameraMatrix(in, suites, false, camera); error != hostapi::kErrNone) {
        return error;
    }
    hostapi::Matrix4 view{};
    if (!invertMatrix(camera.matrix, view)) {
        return hostapi::kErrInternalDamage;
    }
    // p' = p × V with p = (x, y, z, 1) as a row vector.
    const double* v = view.m;
    const double px = point[0] * v[0] + point[1] * v[4] + point[2] * v[8] + v[12];
    const double py = point[0] * v[1] + point[1] * v[5] + point[2] * v[9] + v[13];
    const double pz = point[0] * v[2] + point[1] * v[6] + point[2] * v[10] + v[14];

    const double dsx = downsampleFactor(in.downsampleX);
    const double dsy = downsampleFactor(in.downsampleY);
    double x = 0.0;
    double y = 0.0;
    projected.scale = 1.0;
    if (pz != 0.0) {
        // W / 2 and H / 2 are integer halves, as the host's records give
        // the size in whole pixels.
        x = px / pz * camera.focal + in.width / 2;
        y = py / pz * camera.focal + in.height / 2;
        projected.scale = dsx * camera.focal / pz;
    }
    projected.x = x * dsx;
    projected.y = y * dsy;
    return hostapi::kErrNone;
}
