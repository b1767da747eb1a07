#pragma once

#include "core/SharedRef.h"
#include "editor/app/preview/PreviewGeometry.h"
#include "toolkit/controls/cells/NumericParamImpl.h"
#include "toolkit/params/ColorParam.h"
#include "toolkit/params/PointParam.h"

#include <array>
#include <cstdint>

namespace ORV {

/// The live preview's own parameters, in the order of its header row:
/// brightness (0 to 2), scale (0 to 400 percent), light colour and flare
/// centre, with the preferences that keep them between editor runs.
/// Their keys begin "canvas.flare", which is how listeners tell them apart
/// from element parameters. UI thread only.
class PreviewSettings {
public:
    static constexpr const char* kBrightnessKey = "canvas.flare.brightness";
    static constexpr const char* kScaleKey = "canvas.flare.scale";
    static constexpr const char* kColourKey = "canvas.flare.color";
    static constexpr const char* kCentreKey = "canvas.flare.center";

    /// Registers the preference defaults (brightness 1, scale 100, centre
    /// at (0.75, 0.25) of the render, white) with the preference store,
    /// then makes the parameters at their defaults without notifying. The
    /// centre's range is -1000..1000 until the first layout.
    PreviewSettings();
    PreviewSettings(const PreviewSettings&) = delete;
    PreviewSettings& operator=(const PreviewSettings&) = delete;

    VY::NumericParamImpl<float>& brightness() const noexcept { return *brightness_; }
    VY::NumericParamImpl<std::int16_t>& scale() const noexcept { return *scale_; }
    VY::ColorParam& colour() const noexcept { return *colour_; }
    VY::PointParam& centre() const noexcept { return *centre_; }
    /// Counted references for the rows that show the parameters.
    const SharedRef<VY::Param>& brightnessRef() const noexcept { return brightnessRef_; }
    const SharedRef<VY::Param>& scaleRef() const noexcept { return scaleRef_; }
    const SharedRef<VY::Param>& colourRef() const noexcept { return colourRef_; }
    const SharedRef<VY::Param>& centreRef() const noexcept { return centreRef_; }
    /// The light colour's red, green and blue, each 0..1.
    std::array<float, 3> colourChannels() const;

    /// Applies the stored brightness and scale when they lie in range and
    /// differ from the current values, and the stored colour when each
    /// channel lies in 0..1 (each notifies). Anything else stored is
    /// ignored.
    void loadPrefs();
    /// Stores brightness, scale, the colour's channels and the centre as
    /// fractions of `renderSize` (0.75 and 0.25 when it has no pixels).
    void savePrefs(PixelSize renderSize) const;
    /// The centre stored as fractions of the render, (0.75, 0.25) when
    /// nothing is stored.
    void storedCentreFractions(float& fx, float& fy) const;

private:
    VY::NumericParamImpl<float>* brightness_;
    VY::NumericParamImpl<std::int16_t>* scale_;
    VY::ColorParam* colour_;
    VY::PointParam* centre_;
    SharedRef<VY::Param> brightnessRef_;
    SharedRef<VY::Param> scaleRef_;
    SharedRef<VY::Param> colourRef_;
    SharedRef<VY::Param> centreRef_;
};

} // namespace ORV
