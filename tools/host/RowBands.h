#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

namespace standin {

/// Calls `work(band)` once for every band in [0, count), on up to
/// `threads` threads, the calling one among them, and returns when all are
/// done. The other threads are the stand-in's band threads, started on
/// first use and kept for the process; a thread that cannot be started, or
/// that is busy with another caller's bands, leaves its share to the
/// others. `work` must not throw.
void forEachBand(std::size_t count, unsigned threads, const std::function<void(std::size_t band)>& work);

/// Starts the band threads now, so that they are running by the time the
/// first bands come (a new thread can take milliseconds to first run on a
/// busy machine). Returns at once.
void startBandThreads() noexcept;

/// About how many bytes of rows one thread takes at a time in
/// forEachRowBand.
inline constexpr std::size_t kRowBandBytes = std::size_t{256} << 10;

/// Calls `work(first, end)` for bands of whole rows that cover rows
/// [0, rows) of `rowBytes` bytes each, about kRowBandBytes a band (one row
/// at least), as forEachBand does. Rows that make one band are done at once
/// on the calling thread.
template <typename Work>
void forEachRowBand(std::size_t rows, std::size_t rowBytes, unsigned threads, Work&& work)
{
    const std::size_t rowsPerBand = std::max<std::size_t>(1, kRowBandBytes / std::max<std::size_t>(rowBytes, 1));
    if (rows <= rowsPerBand) {
        work(std::size_t{0}, rows);
        return;
    }
    forEachBand((rows + rowsPerBand - 1) / rowsPerBand, threads, [&](std::size_t band) {
        const std::size_t first = band * rowsPerBand;
        work(first, std::min(rows, first + rowsPerBand));
    });
}

} // namespace standin
