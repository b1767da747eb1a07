#pragma once

namespace VY {

class Param;

/// The argument of a parameter cell's action (a button cell's click): the
/// parameter of the row whose cell was pressed.
struct ParamEventInfo {
    Param* param = nullptr;
};

} // namespace VY
