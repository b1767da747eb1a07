#pragma once

#include "flare/QFFlareRecord.h"
#include "host/abstraction/HostHandle.h"
#include "host/api/HostRecords.h"
#include "platform/FourCC.h"

#include <cstddef>
#include <cstdint>

/// An effect instance's live sequence data: a host handle of 0x4800 bytes
/// holding a state word (0 while live) and the instance's flare.
struct SequenceFlareData {
    std::int32_t state;
    /// kLiveSequenceTag in the bytes before the flare, which are padding
    /// otherwise: live data the effect made (its flare owns image blocks)
    /// is told from other data whose state word is 0, such as Premiere
    /// Pro's earlier live layout, whose element count lies there.
    std::uint32_t tag;
    QFFlareRecord flare;
};
static_assert(offsetof(SequenceFlareData, flare) == 8);

/// Never an element count of the earlier layout (0 to 100).
inline constexpr std::uint32_t kLiveSequenceTag = platform::fourCC("OrvL");

inline constexpr std::uint32_t kSequenceDataBytes = 0x4800;
static_assert(sizeof(SequenceFlareData) <= kSequenceDataBytes);

/// The version word of the flattened form, big-endian at its start: the
/// flare binary format follows it.
inline constexpr std::uint32_t kFlattenedSequenceVersion = 0x10006;

/// The live data a locked handle holds, or null when it holds none (no
/// handle, flattened data, a handle too small or misaligned for the record,
/// or data the effect did not make live: only records it registered at
/// creation and has not disposed of count, whatever the bytes say).
SequenceFlareData* liveSequenceData(const HandleLock& lock) noexcept;

/// A new instance: fresh live data holding the built-in default flare.
hostapi::Error sequenceSetup(hostapi::InData& in, hostapi::OutData& out);
/// Live data again from what the host kept: flattened data of any version,
/// the earlier Premiere Pro live layout, or live data handed back as it is.
hostapi::Error sequenceResetup(hostapi::InData& in, hostapi::OutData& out);
/// The flattened form: 00 01 00 06 and the flare in the flare binary
/// format. The live data stays when the flattened form cannot be made.
hostapi::Error sequenceFlatten(hostapi::InData& in, hostapi::OutData& out);
/// The instance goes away: its data and images are freed.
hostapi::Error sequenceSetdown(hostapi::InData& in, hostapi::OutData& out);

/// Makes an empty flare (count 0, default elements, centre offset off) in
/// the raw memory of a new live handle; it must be destroyed before the
/// handle is freed.
QFFlareRecord& initSequenceFlare(void* storage) noexcept;
