#pragma once

/// Process-wide toolkit flags, used on the UI thread only.
/// Whether tooltips are started and shown at all (the editor's preference).
inline bool tooltipsEnabled = true;
/// False while a control has hidden the system pointer during a drag; the
/// root's mouseUp shows it again.
inline bool cursorVisible = true;
/// The same flag under the name the controls use: whoever hides the system
/// pointer clears it, whoever shows it sets it.
inline bool& cursorShown = cursorVisible;
/// True while the window binding runs its timer tick: controls then only
/// mark themselves for redraw and the tick's update walk paints them.
inline bool inTimerTick = false;

/// Shows (true) or hides the system pointer over the toolkit's windows, as
/// the system's ShowCursor does. The native window binding installs it;
/// without one only the flag `cursorVisible` records the state.
using ShowCursorFunction = void (*)(bool show);
inline ShowCursorFunction showCursorFunction = nullptr;
