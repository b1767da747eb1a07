#pragma once

#include "host/api/EffectEvents.h"
#include "host/api/HostRecords.h"

/// The event command: a click goes to handleClick, a draw event of the
/// light-naming parameter to handleLightNameUIEvent; every other event, and
/// a draw of any other parameter, changes nothing and returns 0.
hostapi::Error handleEvent(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                           hostapi::World* output, hostapi::EventExtra& event);

/// A click in the effect controls: on the light-naming control it runs the
/// naming dialog; every click on a control asks the host to redraw the
/// controls. Returns the application suite's result.
hostapi::Error handleClick(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                           hostapi::World* output, hostapi::EventExtra& event);

/// Runs the naming dialog over the host's main window with the parameter's
/// name. Only when it ends with OK is the name stored into the parameter's
/// block and the parameter flagged as changed; true then.
bool editLightName(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params);

/// Draws the light-naming control into the host's panel at the event's area.
hostapi::Error handleLightNameUIEvent(const hostapi::InData& in, hostapi::OutData& out, hostapi::ParamDef** params,
                                      hostapi::World* output, hostapi::EventExtra& event);
