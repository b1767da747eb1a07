#pragma once

#include "host/api/HostRecords.h"

#include <cstdint>

/// The one function the host calls: runs `command` on the host's records
/// and returns the host error number (0 on success). Nothing is ever
/// thrown out of it: a missing suite ends a command with 516, an exhausted
/// allocation with 4, anything else unexpected with 512.
extern "C" __attribute__((visibility("default"))) hostapi::Error
EntryPointFunc(std::int32_t command, hostapi::InData* in, hostapi::OutData* out, hostapi::ParamDef* params[],
               hostapi::World* output, void* extra) noexcept;
