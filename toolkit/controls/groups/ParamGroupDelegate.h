#pragma once

namespace VY {

class Param;
class ParamCell;
class ParamGroup;

/// The owner of a parameter group hears through this when a cell is about
/// to change a parameter and when it has finished, so that it can take an
/// undo snapshot first and drop it again when nothing changed. Every
/// onEditBegan is followed by exactly one onEditEnded for the same
/// parameter (the one the row shows).
class ParamGroupDelegate {
public:
    ParamGroupDelegate() = default;
    ParamGroupDelegate(const ParamGroupDelegate&) = delete;
    ParamGroupDelegate& operator=(const ParamGroupDelegate&) = delete;
    virtual ~ParamGroupDelegate() = default;

    /// Called before `cell` changes `param`.
    virtual void onEditBegan(ParamGroup* group, Param* param, ParamCell* cell) = 0;
    /// Called after `cell` has finished with `param` (changed or not).
    virtual void onEditEnded(ParamGroup* group, Param* param, ParamCell* cell) = 0;
};

} // namespace VY
