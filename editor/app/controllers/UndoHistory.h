#pragma once

#include "core/SharedRef.h"
#include "flare/QFFlareRecord.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ORV {

/// The state of the current flare at one moment: the active and the
/// reference flare and the selected list row (-1 for none).
struct FlareState {
    SharedRef<QFFlareRecord> active;
    SharedRef<QFFlareRecord> reference;
    std::int32_t selectedRow = -1;
};

/// The editor's undo history. Snapshot k holds the state before the k-th
/// recorded edit; the cursor counts the snapshots behind the current state.
/// At the first undo after an edit the current state is set aside as the
/// pending state, which the last redo returns to. Any number of edits can
/// be undone; only the bytes the snapshots hold are bounded, so that a long
/// session with large sprites keeps its memory finite: past the bound the
/// oldest snapshots go first.
class UndoHistory {
public:
    struct Limits {
        std::uint64_t maxBytes = std::uint64_t{512} << 20;
    };

    UndoHistory() = default;
    explicit UndoHistory(Limits limits) : limits_(limits) {}

    /// Records the state before an edit: the redo tail and the pending state
    /// are set aside (see dropLast), then deep copies of both flares
    /// (embedded images included) are appended. A snapshot either is taken
    /// whole or not at all: false, with only the redo tail dropped, when a
    /// copy cannot be made in full.
    bool record(const QFFlareRecord& active, const QFFlareRecord& reference, std::int32_t selectedRow);

    /// Steps back: the state to show (new deep copies of the snapshot), or
    /// nothing when there is nothing to undo. `current` is set aside as the
    /// pending state at the first undo after an edit.
    std::optional<FlareState> undo(const FlareState& current);
    /// Steps forward: a later snapshot (deep copies), the pending state
    /// itself at the end, or nothing when there is nothing to redo.
    std::optional<FlareState> redo();

    /// Removes the newest snapshot (an edit that changed nothing); a cursor
    /// beyond it steps back. Right after the record that took it (no undo or
    /// redo between), the redo tail and pending state that record set aside
    /// come back, so the history is as it was before, less any oldest
    /// snapshots the record's byte limit let go. Nothing when the history
    /// is empty.
    void dropLast() noexcept;
    void clearPending() noexcept;

    std::size_t size() const noexcept { return snapshots_.size(); }
    std::size_t cursor() const noexcept { return cursor_; }
    bool hasPending() const noexcept { return pending_.has_value(); }
    /// Bytes the snapshots hold (records and images).
    std::uint64_t bytes() const noexcept { return bytes_; }

    /// The selected row stored with snapshot `index` (for the callers that
    /// adjust it right after recording).
    void setSelectedRow(std::size_t index, std::int32_t row) noexcept;

private:
    struct Snapshot {
        std::unique_ptr<QFFlareRecord> active;
        std::unique_ptr<QFFlareRecord> reference;
        std::int32_t selectedRow = -1;
        std::uint64_t bytes = 0;
    };

    /// What the newest record ended: the snapshots after the cursor and the
    /// pending state.
    struct SetAside {
        std::vector<Snapshot> tail;
        std::optional<FlareState> pending;
    };

    std::optional<FlareState> restore(const Snapshot& snapshot) const;
    void enforceLimits() noexcept;
    /// Moves the redo tail and the pending state out of the history.
    SetAside takeRedo() noexcept;

    Limits limits_{};
    std::vector<Snapshot> snapshots_;
    std::size_t cursor_ = 0;
    std::uint64_t bytes_ = 0;
    std::optional<FlareState> pending_;
    /// Held from a record until the next record, undo, redo or dropLast.
    std::optional<SetAside> setAside_;
};

/// A deep copy of `flare` whose every image was copied, or null when the
/// record or an image could not be had.
std::unique_ptr<QFFlareRecord> copyFlareWhole(const QFFlareRecord& flare);

/// Bytes a flare record holds: the record and the pixels of its images.
std::uint64_t flareBytes(const QFFlareRecord& flare) noexcept;

} // namespace ORV
