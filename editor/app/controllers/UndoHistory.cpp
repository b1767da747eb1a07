/*
 * Keeps whole copies of the flare pair for undo and redo, oldest first. record() stores the state
 * before an edit; snapshots below cursor_ can be undone, and those from it onwards belong to the
 * redo. The state that was current at the first undo has no snapshot, so pending_ holds it for the
 * last redo. A new record() sets the redo aside, and dropLast() puts it back if the edit came to
 * nothing. bytes_ must stay the sum of the stored snapshots' sizes.
 */
#include "editor/app/controllers/UndoHistory.h"

#include <algorithm>
#include <new>
#include <utility>

namespace ORV {

std::unique_ptr<QFFlareRecord> copyFlareWhole(const QFFlareRecord& flare)
{
    std::unique_ptr<QFFlareRecord> copy(new (std::nothrow) QFFlareRecord(flare));
    if (!copy) {
        return nullptr;
    }
    // The record's copy leaves an element without pixels when they cannot
    // be had; such a copy would lose a sprite on undo.
    for (std::int32_t i = 0; i < kMaxElements; ++i) {
        const QFElementImage& source = flare.elements[i].image;
        if (source.imagePixels != nullptr && imageByteCount(source) != 0 &&
            copy->elements[i].image.imagePixels == nullptr) {
            return nullptr;
        }
    }
    return copy;
}

std::uint64_t flareBytes(const QFFlareRecord& flare) noexcept
{
    std::uint64_t bytes = sizeof(QFFlareRecord);
    for (const QFElementRecord& element : flare.elements) {
        if (element.image.imagePixels != nullptr) {
            bytes += imageByteCount(element.image);
        }
    }
    return bytes;
}

UndoHistory::SetAside UndoHistory::takeRedo() noexcept
{
    SetAside aside;
    aside.pending = std::move(pending_);
    clearPending();
    if (cursor_ < snapshots_.size()) {
        try {
            // Room is reserved up front so that the loop below cannot allocate inside this
            // noexcept function. If it fails, the capacity stays 0 and the loop discards the
            // snapshots.
            aside.tail.reserve(snapshots_.size() - cursor_);
        } catch (const std::bad_alloc&) {
            // Without room to keep it the redo is dropped, as an edit does.
            aside.pending.reset();
        }
    }
    while (snapshots_.size() > cursor_) {
        bytes_ -= snapshots_.back().bytes;
        if (aside.tail.size() < aside.tail.capacity()) {
            aside.tail.push_back(std::move(snapshots_.back()));
        }
        snapshots_.pop_back();
    }
    // They were popped newest first: with A, B, C and the cursor at 1, the tail collects C, B and
    // becomes B, C again.
    std::reverse(aside.tail.begin(), aside.tail.end());
    return aside;
}

bool UndoHistory::record(const QFFlareRecord& active, const QFFlareRecord& reference, std::int32_t selectedRow)
{
    setAside_.reset();
    SetAside aside = takeRedo();
    Snapshot snapshot;
    snapshot.active = copyFlareWhole(active);
    snapshot.reference = copyFlareWhole(reference);
    // By now the redo has been taken out, so a failed record() ends it as well.
    if (!snapshot.active || !snapshot.reference) {
        return false;
    }
    snapshot.selectedRow = selectedRow;
    snapshot.bytes = flareBytes(*snapshot.active) + flareBytes(*snapshot.reference);
    try {
        snapshots_.push_back(std::move(snapshot));
    } catch (const std::bad_alloc&) {
        return false;
    }
    bytes_ += snapshots_.back().bytes;
    cursor_ = snapshots_.size();
    enforceLimits();
    if (!aside.tail.empty() || aside.pending) {
        setAside_ = std::move(aside);
    }
    return true;
}

void UndoHistory::enforceLimits() noexcept
{
    // The newest snapshot always stays: the edit about to be made must be
    // undoable.
    std::size_t drop = 0;
    std::uint64_t bytes = bytes_;
    // With a limit of 100 and sizes 60, 50, 40, dropping the oldest brings 150 down to 90 and the
    // loop stops.
    while (snapshots_.size() - drop > 1 && bytes > limits_.maxBytes) {
        bytes -= snapshots_[drop].bytes;
        ++drop;
    }
    if (drop == 0) {
        return;
    }
    snapshots_.erase(snapshots_.begin(), snapshots_.begin() + static_cast<std::ptrdiff_t>(drop));
    bytes_ = bytes;
    // The remaining snapshots moved down by `drop`, so the cursor moves with them.
    cursor_ -= drop;
}

// Hands out fresh copies, so later edits to the restored flare leave the history untouched.
std::optional<FlareState> UndoHistory::restore(const Snapshot& snapshot) const
{
    std::unique_ptr<QFFlareRecord> active = copyFlareWhole(*snapshot.active);
    std::unique_ptr<QFFlareRecord> reference = copyFlareWhole(*snapshot.reference);
    if (!active || !reference) {
        return std::nullopt;
    }
    FlareState state;
    state.active = SharedRef<QFFlareRecord>(active.release());
    state.reference = SharedRef<QFFlareRecord>(reference.release());
    state.selectedRow = snapshot.selectedRow;
    return state;
}

std::optional<FlareState> UndoHistory::undo(const FlareState& current)
{
    setAside_.reset();
    if (snapshots_.empty() || cursor_ == 0) {
        return std::nullopt;
    }
    std::optional<FlareState> state = restore(snapshots_[cursor_ - 1]);
    if (!state) {
        return std::nullopt;
    }
    // Kept from the first undo of a run; later undos start from states that already have a
    // snapshot.
    if (!pending_) {
        pending_ = current;
    }
    --cursor_;
    return state;
}

std::optional<FlareState> UndoHistory::redo()
{
    setAside_.reset();
    if (snapshots_.empty() || cursor_ >= snapshots_.size()) {
        return std::nullopt;
    }
    // With three snapshots and the cursor at 1, this returns the one at index 2. The next redo
    // finds no further snapshot and returns pending_, leaving the cursor at 3.
    if (cursor_ + 1 < snapshots_.size()) {
        std::optional<FlareState> state = restore(snapshots_[cursor_ + 1]);
        if (state) {
            ++cursor_;
        }
        return state;
    }
    ++cursor_;
    if (!pending_) {
        return std::nullopt;
    }
    std::optional<FlareState> state = std::move(pending_);
    pending_.reset();
    return state;
}

void UndoHistory::dropLast() noexcept
{
    if (snapshots_.empty()) {
        return;
    }
    bytes_ -= snapshots_.back().bytes;
    snapshots_.pop_back();
    cursor_ = std::min(cursor_, snapshots_.size());
    if (!setAside_) {
        return;
    }
    // The edit changed nothing: the redo it ended comes back. The vector
    // held these snapshots before, so it has room for them again.
    std::vector<Snapshot>& tail = setAside_->tail;
    // Checks the room because push_back() must not allocate in a noexcept function. Without it the
    // redo is given up.
    if (snapshots_.capacity() - snapshots_.size() >= tail.size()) {
        // Set before the tail is appended, so the returning snapshots lie at or after the cursor
        // and count as redo steps.
        cursor_ = snapshots_.size();
        for (Snapshot& snapshot : tail) {
            bytes_ += snapshot.bytes;
            snapshots_.push_back(std::move(snapshot));
        }
        pending_.swap(setAside_->pending);
    }
    setAside_.reset();
}

void UndoHistory::clearPending() noexcept
{
    pending_.reset();
}

void UndoHistory::setSelectedRow(std::size_t index, std::int32_t row) noexcept
{
    if (index < snapshots_.size()) {
        snapshots_[index].selectedRow = row;
    }
}

} // namespace ORV
