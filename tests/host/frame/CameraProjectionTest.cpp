// Projection of 3D points through the composition camera.

#include "host/frame/CameraProjection.h"
#include "host/frame/CompositionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hosttest {
namespace {

ProjectedPoint project(const hostapi::InData& in, AegpSuites& suites, double x, double y, double z)
{
    const double point[3] = {x, y, z};
    // No test below expects -1, so a projection that reports success without writing its result
    // still fails its checks.
    ProjectedPoint projected{-1, -1, -1};
    // Non-fatal, because gtest's ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_EQ(hostapi::kErrNone, projectLocation(in, suites, in.currentTime, point, projected));
    return projected;
}

TEST_F(CompositionTest, WithoutACameraTheDefaultOneLooksAtTheFrameCentre)
{
    // 1920 × 1080, image plane 2000 in front of the camera.
    ProjectedPoint p = project(in(), *suites, 960, 540, 0);
    EXPECT_DOUBLE_EQ(960.0, p.x);
    EXPECT_DOUBLE_EQ(540.0, p.y);
    EXPECT_DOUBLE_EQ(1.0, p.scale);
    // The depth is 2000 + 2000 = 4000, twice the image plane's distance, so the scale is 2000 /
    // 4000 = 0.5 and the offset of 100 from the centre shrinks to 50: 960 + 50 = 1010.
    p = project(in(), *suites, 1060, 540, 2000);
    EXPECT_DOUBLE_EQ(1010.0, p.x);
    EXPECT_DOUBLE_EQ(540.0, p.y);
    EXPECT_DOUBLE_EQ(0.5, p.scale);

    // At half resolution the same point lands on half the pixels, at half
    // the size.
    in().downsampleX = {1, 2};
    in().downsampleY = {1, 2};
    p = project(in(), *suites, 960, 540, 0);
    EXPECT_DOUBLE_EQ(480.0, p.x);
    EXPECT_DOUBLE_EQ(270.0, p.y);
    EXPECT_DOUBLE_EQ(0.5, p.scale);
}

TEST_F(CompositionTest, ACameraThatCannotBeInvertedGivesWayToTheDefaultCamera)
{
    // The all-zero matrix has determinant 0, but NaN compares unequal to 0, so a plain test for
    // zero would let the second camera through.
    for (const double entry : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
        standin::SceneCamera camera;
        camera.matrix = hostapi::Matrix4{};
        camera.matrix.m[0] = entry;
        // Were this focal length kept with the default camera, the scale would be 500 / 4000 =
        // 0.125 instead of 0.5.
        camera.focal = 500.0;
        scene().camera = camera;
        const ProjectedPoint p = project(in(), *suites, 1060, 540, 2000);
        EXPECT_DOUBLE_EQ(1010.0, p.x) << entry;
        EXPECT_DOUBLE_EQ(0.5, p.scale) << entry;
    }
}

TEST_F(CompositionTest, TheSceneCameraMovesTheView)
{
    standin::SceneCamera camera;
    // The last row holds the camera's position. Seen from there the point (400, 100, 1000) lies at
    // (100, 0, 2000), so the scale is 1000 / 2000 and x is 960 + 100 × 0.5 = 1010.
    camera.matrix = hostapi::Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 300, 100, -1000, 1}};
    camera.focal = 1000.0;
    scene().camera = camera;
    const ProjectedPoint p = project(in(), *suites, 400, 100, 1000);
    EXPECT_DOUBLE_EQ(1010.0, p.x);
    EXPECT_DOUBLE_EQ(540.0, p.y);
    EXPECT_DOUBLE_EQ(0.5, p.scale);
    double position[4] = {};
    ASSERT_EQ(hostapi::kErrNone, getCameraPosition(in(), *suites, in().currentTime, position));
    EXPECT_EQ(300.0, position[0]);
    EXPECT_EQ(-1000.0, position[2]);
    EXPECT_EQ(1.0, position[3]);
}

TEST(Projection, ViewPointsReachTheImagePlane)
{
    struct Case {
        double view[3];
        bool orthographic;
        double aspect;
        double x;
        double y;
        double scale;
    };
    // Image plane 1000 away, a 101 × 51 input: integer halves 50 and 25.
    for (const Case& c : {Case{{0, 0, 1000}, false, 1.0, 50, 25, 1.0}, Case{{100, -50, 2000}, false, 1.0, 100, 0, 0.5},
                          Case{{100, 0, 1000}, false, 2.0, 100, 25, 1.0}, Case{{100, 10, 4000}, true, 2.0, 100, 35, 1.0},
                          Case{{100, 10, 0}, false, 1.0, 0, 0, 1.0}}) {
        // The aspect divides the horizontal offset only: 50 + 100 / 2 = 100. An orthographic plane
        // ignores depth, so y stays 25 + 10 = 35 at scale 1. Depth 0 allows no perspective
        // division and gives the fixed result (0, 0) at scale 1.
        const ImagePlane plane{1000.0, c.aspect, c.orthographic, 101, 51, 1.0, 1.0};
        const ProjectedPoint p = projectViewPoint(c.view, plane);
        EXPECT_DOUBLE_EQ(c.x, p.x) << c.view[0] << ", " << c.view[1] << ", " << c.view[2];
        EXPECT_DOUBLE_EQ(c.y, p.y) << c.view[0] << ", " << c.view[1] << ", " << c.view[2];
        EXPECT_DOUBLE_EQ(c.scale, p.scale) << c.view[0] << ", " << c.view[1] << ", " << c.view[2];
    }
}

TEST(Projection, InverseUndoesTheMatrixAndRefusesSingularOnes)
{
    const hostapi::Matrix4 matrix{{2, 0, 1, 0, 0, 3, 0, 0, 1, 0, 4, 0, 10, -20, 30, 1}};
    hostapi::Matrix4 inverse{};
    ASSERT_TRUE(invertMatrix(matrix, inverse));
    const double point[4] = {7, -3, 5, 1};
    double there[4];
    double back[4];
    transformPoint(point, matrix, there);
    transformPoint(there, inverse, back);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(point[i], back[i], 1e-12) << i;
    }
    // The second row is twice the first, so the determinant is 0.
    hostapi::Matrix4 singular{{1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}};
    EXPECT_FALSE(invertMatrix(singular, inverse));
    // Now the determinant is infinite rather than 0, which has to be refused as well.
    singular.m[0] = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(invertMatrix(singular, inverse));
}

} // namespace
} // namespace hosttest
