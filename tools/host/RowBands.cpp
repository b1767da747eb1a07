#include "tools/host/RowBands.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace standin {

void forEachBand(std::size_t count, unsigned threads, const std::function<void(std::size_t band)>& work)
{
    std::atomic<std::size_t> next{0};
    const auto takeBands = [&] {
        for (std::size_t band = next++; band < count; band = next++) {
            work(band);
        }
    };
    std::vector<std::jthread> helpers;
    const std::size_t helperCount = std::min<std::size_t>(std::max(threads, 1u), std::max<std::size_t>(count, 1)) - 1;
    try {
        helpers.reserve(helperCount);
        for (std::size_t i = 0; i < helperCount; ++i) {
            helpers.emplace_back(takeBands);
        }
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    takeBands();
}

} // namespace standin
