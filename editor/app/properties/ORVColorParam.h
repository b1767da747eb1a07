#pragma once

#include "flare/QFElementRecord.h"
#include "toolkit/params/ColorParam.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

/// The colour parameter of an element row: reads and writes one of an
/// element record's two colours (bytes r, g, b and a pad byte) in place.
/// The default, when there is one, is a colour block of its own (the
/// reference element's colour). The float colour of the base is left at its
/// construction values: clones are plain VY::ColorParams of those, and the
/// text form prints them.
class ORVColorParam : public VY::ColorParam {
public:
    /// Bound to `colour` (not owned; must outlive the parameter), no
    /// default. Binding sends no notification.
    ORVColorParam(std::string name, std::string id, QFElementColor* colour);

    /// Copies the default's r, g, b and pad into the bound colour and
    /// notifies; nothing without a bound colour or a default.
    void resetToDefault() override;
    /// False only when both exist and r, g or b differ (the pad byte is
    /// not compared).
    bool isDefault() const override;

    /// out = {b, g, r, 0} of the bound colour; left as it is when unbound.
    void getRGB(std::span<std::uint8_t, 4> out) const override;
    /// Writes r, g, b (pad kept) and notifies, also when nothing changed;
    /// nothing when unbound.
    void setRGB(std::span<const std::uint8_t, 4> in) override;
    /// out = {b, g, r, 0} of the default; left as it is without one.
    void getDefaultRGB(std::span<std::uint8_t, 4> out) const override;
    /// Makes a zeroed default when there is none, then sets its r, g, b.
    void setDefaultRGB(std::span<const std::uint8_t, 4> in) override;

    /// The default becomes a copy of `colour` (all four bytes), or none
    /// for null.
    void setDefaultFrom(const QFElementColor* colour);

    QFElementColor* boundColour() const noexcept { return colour_; }
    bool hasDefault() const noexcept { return default_ != nullptr; }

private:
    QFElementColor* colour_;
    std::unique_ptr<QFElementColor> default_;
};
