#pragma once

#include <cstddef>
#include <functional>

namespace standin {

/// Calls `work(band)` once for every band in [0, count), on up to
/// `threads` threads, the calling one among them, and returns when all are
/// done. A thread that cannot be started leaves its share to the others.
/// `work` must not throw.
void forEachBand(std::size_t count, unsigned threads, const std::function<void(std::size_t band)>& work);

} // namespace standin
