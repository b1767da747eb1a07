#pragma once

#include <cstdint>

namespace VY {

class Param;
class PointParam;
class ColorParam;
template <typename T>
class NumericParamImpl;

/// Learns the concrete type of a parameter without a cast: a parameter's
/// accept calls the overload for its own type with itself and the caller's
/// `out` (a text, a flag or a colour, as the caller agreed with itself).
/// Every overload does nothing by default, leaving `out` as it was.
/// The 32-bit and 16-bit integer overloads serve the numeric parameters of
/// long and short values. The 8-bit and double overloads keep their places
/// in the interface although no parameter of the toolkit has such values
/// (cells answer for doubles all the same; nothing acts on 8-bit ones).
class ParamVisitor {
public:
    virtual ~ParamVisitor() = default;

    virtual void visit(Param& /*param*/, void* /*out*/) {}
    virtual void visit(PointParam& /*param*/, void* /*out*/) {}
    virtual void visit(ColorParam& /*param*/, void* /*out*/) {}
    virtual void visit(NumericParamImpl<std::uint8_t>& /*param*/, void* /*out*/) {}
    virtual void visit(NumericParamImpl<bool>& /*param*/, void* /*out*/) {}
    virtual void visit(NumericParamImpl<double>& /*param*/, void* /*out*/) {}
    virtual void visit(NumericParamImpl<float>& /*param*/, void* /*out*/) {}
    virtual void visit(NumericParamImpl<std::int32_t>& /*param*/, void* /*out*/) {}
    virtual void visit(NumericParamImpl<std::int16_t>& /*param*/, void* /*out*/) {}

protected:
    ParamVisitor() = default;
    ParamVisitor(const ParamVisitor&) = default;
    ParamVisitor& operator=(const ParamVisitor&) = default;
};

} // namespace VY
