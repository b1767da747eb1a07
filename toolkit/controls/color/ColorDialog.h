#pragma once

#include <cstdint>
#include <functional>

namespace VY {

/// Asks the user for a colour, starting with `initial` (0x00RRGGBB); true
/// with the choice in `chosen` when the user confirmed, false on cancel.
using ColorDialogRunner = std::function<bool(std::uint32_t initial, std::uint32_t& chosen)>;

/// The system's colour dialog: a modal GTK colour chooser over the active
/// toolkit window (none without a display, which answers false). It always
/// starts at the initial colour, black included; the chooser keeps its
/// custom colours itself.
bool runSystemColorDialog(std::uint32_t initial, std::uint32_t& chosen);

/// Runs the installed runner, or the system dialog when none is installed.
bool chooseColor(std::uint32_t initial, std::uint32_t& chosen);

/// Installs the runner chooseColor uses (tests answer the dialog this
/// way); an empty function restores the system dialog.
void setColorDialogRunner(ColorDialogRunner runner);

} // namespace VY
