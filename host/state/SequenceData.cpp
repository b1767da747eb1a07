/*
 * Converts the effect's sequence data between a live record, which holds a constructed flare, and
 * a flattened block, which starts with a version word. A non-zero first word marks flattened data;
 * a live record has zero there, carries a tag and has its address registered in the globals. Setup
 * makes a live record, resetup turns stored data into one, flatten goes the other way and setdown
 * disposes of what is held. Conversions fill the new handle while the old one is locked, then drop
 * the lock and swap the two.
 */
#include "host/state/SequenceData.h"

#include "flare/FlareReader.h"
#include "flare/FlareWriter.h"
#include "host/abstraction/HostSuites.h"
#include "host/state/EffectGlobals.h"
#include "host/state/LegacyFlareReader.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr const char* kCorruptData = "Flare sequence data is damaged.";
constexpr const char* kFlattenFailed = "Flare could not be saved.";

std::uint32_t bigEndian32(const std::uint8_t* p) noexcept
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The lock must cover at least 4 bytes, which the callers check first.
std::int32_t stateWord(const HandleLock& lock) noexcept
{
    std::int32_t state;
    std::memcpy(&state, lock.data(), sizeof(state));
    return state;
}

/// The engine must not keep a pointer into a block that is going away.
void detachFromRenderer(const void* block) noexcept
{
    QFRenderer& renderer = effectGlobals().effectRenderer;
    if (renderer.sequenceData == block) {
        renderer.sequenceData = nullptr;
        renderer.flare = nullptr;
    }
}

/// Frees a handle the host passed, first destroying the flare (and its
/// images) when it holds live data.
void disposeSequenceHandle(const hostapi::InData& in, hostapi::Handle handle) noexcept
{
    {
        // The inner block ends the lock before the handle is disposed of. The flare needs an
        // explicit destructor call because it was constructed in place, and its address must leave
        // the registry because a later block may be given the same one. Flattened data is not
        // recognised as live and is only freed.
        const HandleLock lock(in, handle);
        if (SequenceFlareData* live = liveSequenceData(lock)) {
            detachFromRenderer(live);
            effectGlobals().liveSequences.remove(live);
            live->flare.~QFFlareRecord();
        }
    }
    disposeHostHandle(in, handle);
}

// Both records are updated together so that neither keeps a handle that has been freed.
void storeHandle(hostapi::InData& in, hostapi::OutData& out, hostapi::Handle handle) noexcept
{
    in.sequenceData = handle;
    out.sequenceData = handle;
}

/// A new live handle with an empty flare; null when the host has none.
/// The flare is constructed in place and must be destroyed before the
/// handle is freed (disposeSequenceHandle).
hostapi::Handle newLiveHandle(const hostapi::InData& in) noexcept
{
    OwnedHandle handle(in, newHostHandle(in, kSequenceDataBytes));
    // Declared after the owner, so on every return the lock is destroyed before the owner is.
    const HandleLock lock(in, handle.get());
    if (lock.size() < kSequenceDataBytes ||
        reinterpret_cast<std::uintptr_t>(lock.data()) % alignof(SequenceFlareData) != 0) {
        return nullptr;
    }
    std::memset(lock.data(), 0, lock.size());
    auto* data = reinterpret_cast<SequenceFlareData*>(lock.data());
    data->state = 0;
    data->tag = kLiveSequenceTag;
    initSequenceFlare(&data->flare);
    // Until the address is registered, liveSequenceData does not recognise the record and
    // disposeSequenceHandle would skip its flare. A failure here therefore destroys the flare
    // directly.
    if (!effectGlobals().liveSequences.add(data)) {
        data->flare.~QFFlareRecord();
        return nullptr;
    }
    return handle.release();
}

/// A new live handle whose flare `fill` has filled; null when the host has
/// no handle.
template <class Fill>
hostapi::Handle newFilledHandle(const hostapi::InData& in, Fill fill)
{
    const hostapi::Handle fresh = newLiveHandle(in);
    if (fresh != nullptr) {
        const HandleLock lock(in, fresh);
        fill(liveSequenceData(lock)->flare);
    }
    return fresh;
}

/// The old data (and its images) go; `fresh` becomes the data of both
/// records. The old handle must not be locked any more.
void replaceSequenceHandle(hostapi::InData& in, hostapi::OutData& out, hostapi::Handle fresh) noexcept
{
    disposeSequenceHandle(in, in.sequenceData);
    storeHandle(in, out, fresh);
}

hostapi::Error rejectData(const hostapi::InData& in, hostapi::OutData& out) noexcept
{
    setErrorMessage(in, out, kCorruptData);
    return hostapi::kErrInternalDamage;
}

/// The flattened form of `flare` in a new handle, or an error with no
/// handle made.
hostapi::Error flattenInto(const hostapi::InData& in, hostapi::OutData& out, const QFFlareRecord& flare,
                           hostapi::Handle& result)
{
    std::size_t flareBytes = 0;
    // The total is reported as a signed 32-bit size, so the flare may take at most 2147483647 − 4
    // = 2147483643 bytes.
    if (!flattenedFlareSize(flare, flareBytes) ||
        flareBytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) - 4) {
        setErrorMessage(in, out, kFlattenFailed);
        return hostapi::kErrInternalDamage;
    }
    const std::size_t total = flareBytes + 4;
    OwnedHandle handle(in, newHostHandle(in, total));
    const HandleLock lock(in, handle.get());
    if (lock.size() < total) {
        return hostapi::kErrOutOfMemory;
    }
    // These bytes are also what stateWord reads later. They are not all zero, so the block counts
    // as flattened in either byte order.
    const std::uint8_t version[4] = {0x00, 0x01, 0x00, 0x06};
    std::memcpy(lock.data(), version, sizeof(version));
    FlareBufferWriter writer{lock.data() + 4, flareBytes};
    // Room left over means the sizing and writing passes disagree, which is treated as a failure
    // instead of saving unwritten bytes at the end.
    if (!flattenFlare(flare, writer) || writer.roomLeft != 0) {
        setErrorMessage(in, out, kFlattenFailed);
        return hostapi::kErrInternalDamage;
    }
    out.flatDataSize = static_cast<std::int32_t>(total);
    result = handle.release();
    return hostapi::kErrNone;
}

} // namespace

SequenceFlareData* liveSequenceData(const HandleLock& lock) noexcept
{
    // The order matters: size and alignment are checked before the state word and the tag are
    // read, and the registry has the last word. A block with the right tag at an unregistered
    // address gives null.
    if (lock.size() < kSequenceDataBytes ||
        reinterpret_cast<std::uintptr_t>(lock.data()) % alignof(SequenceFlareData) != 0 || stateWord(lock) != 0) {
        return nullptr;
    }
    auto* data = reinterpret_cast<SequenceFlareData*>(lock.data());
    return data->tag == kLiveSequenceTag && effectGlobals().liveSequences.contains(data) ? data : nullptr;
}

QFFlareRecord& initSequenceFlare(void* storage) noexcept
{
    return *new (storage) QFFlareRecord();
}

hostapi::Error sequenceSetup(hostapi::InData& in, hostapi::OutData& out)
{
    // Clearing both records straight after the disposal means an out-of-memory return below leaves
    // them null, not pointing at the freed handle.
    if (in.sequenceData != nullptr) {
        disposeSequenceHandle(in, in.sequenceData);
        storeHandle(in, out, nullptr);
    }
    out.flatDataSize = static_cast<std::int32_t>(kSequenceDataBytes);
    const hostapi::Handle fresh = newLiveHandle(in);
    if (fresh == nullptr) {
        return hostapi::kErrOutOfMemory;
    }
    {
        const HandleLock lock(in, fresh);
        QFRenderer& renderer = effectGlobals().effectRenderer;
        // The default flare is loaded through the renderer, so the new block has to be attached
        // first.
        attachSequenceData(renderer, lock.data());
        loadDefaultFlare(renderer);
    }
    storeHandle(in, out, fresh);
    return hostapi::kErrNone;
}

hostapi::Error sequenceResetup(hostapi::InData& in, hostapi::OutData& out)
{
    if (in.sequenceData == nullptr) {
        return sequenceSetup(in, out);
    }
    hostapi::Handle fresh = nullptr;
    {
        const HandleLock old(in, in.sequenceData);
        if (old.size() < 4) {
            return rejectData(in, out);
        }
        // This span points into the locked block, so the readers that use it must finish before
        // the scope ends.
        const std::span<const std::uint8_t> rest = old.bytes().subspan(4);
        if (stateWord(old) != 0) {
            // Flattened: the version word tells the current format from the
            // two older fixed layouts.
            const std::uint32_t version = bigEndian32(old.data());
            fresh = newFilledHandle(in, [&](QFFlareRecord& flare) {
                if (version >= kFlattenedSequenceVersion) {
                    readFlattenedFlare(flare, rest.data(), rest.size(), false);
                } else {
                    readLegacyFlare(flare, rest.data(), rest.size());
                }
            });
        } else if (liveSequenceData(old) != nullptr) {
            // Live data the effect made is already in its own layout.
            out.sequenceData = in.sequenceData;
            return hostapi::kErrNone;
        } else if (in.appId == hostapi::kAppPremierePro) {
            // The state word is zero but the address is not registered, so on Premiere Pro the
            // block is taken as the earlier live layout. Its size is checked before a new handle
            // is made.
            if (rest.size() < kPremiereLiveBytes) {
                return rejectData(in, out);
            }
            fresh = newFilledHandle(
                in, [&](QFFlareRecord& flare) { copyLegacyPremiereFlare(flare, rest.data(), rest.size()); });
        } else {
            return rejectData(in, out);
        }
        if (fresh == nullptr) {
            return hostapi::kErrOutOfMemory;
        }
    }
    // The lock has ended and the new handle is ready. The error returns above leave the old data
    // in place.
    replaceSequenceHandle(in, out, fresh);
    return hostapi::kErrNone;
}

hostapi::Error sequenceFlatten(hostapi::InData& in, hostapi::OutData& out)
{
    if (in.sequenceData == nullptr) {
        return sequenceSetup(in, out);
    }
    hostapi::Handle flat = nullptr;
    {
        const HandleLock lock(in, in.sequenceData);
        // Data that is already flattened is handed back unchanged, so a repeated flatten does no
        // work.
        if (lock.size() >= 4 && stateWord(lock) != 0) {
            out.sequenceData = in.sequenceData;
            return hostapi::kErrNone;
        }
        const SequenceFlareData* live = liveSequenceData(lock);
        if (live == nullptr) {
            return rejectData(in, out);
        }
        if (const hostapi::Error error = flattenInto(in, out, live->flare, flat); error != hostapi::kErrNone) {
            return error;
        }
    }
    // The live record goes only after its flattened form is complete, so a failed flatten keeps
    // the flare. Disposing of it also detaches the renderer if it was using this record.
    replaceSequenceHandle(in, out, flat);
    return hostapi::kErrNone;
}

hostapi::Error sequenceSetdown(hostapi::InData& in, hostapi::OutData& out)
{
    // With no data held there is nothing to do, so a second setdown is harmless.
    if (in.sequenceData != nullptr) {
        disposeSequenceHandle(in, in.sequenceData);
        storeHandle(in, out, nullptr);
    }
    return hostapi::kErrNone;
}
