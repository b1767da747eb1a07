#include "tools/host/RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace standin {

namespace {

/// The stand-in's band threads: started once and kept until the process
/// ends, so that a session that fills and writes frame after frame finds
/// them running instead of starting threads (each with its stack and its
/// malloc arena, and milliseconds to first run on a busy machine) for every
/// copy and every PNG file. One loop runs on them at a time; a caller that
/// finds them busy does its bands itself.
class BandThreads {
public:
    static BandThreads& instance()
    {
        static BandThreads threads;
        return threads;
    }

    BandThreads(const BandThreads&) = delete;
    BandThreads& operator=(const BandThreads&) = delete;
    ~BandThreads()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    /// Starts the threads when they are not running yet: one fewer than
    /// the machine runs at once, as the calling thread takes bands too. A
    /// thread that cannot be started leaves its share to the others.
    void start() noexcept
    {
        const std::lock_guard lock(mutex_);
        if (started_) {
            return;
        }
        started_ = true;
        const unsigned wanted = std::max(std::thread::hardware_concurrency(), 1u) - 1;
        try {
            threads_.reserve(wanted);
            for (unsigned i = 0; i < wanted; ++i) {
                threads_.emplace_back([this] { serve(); });
            }
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }

    void run(std::size_t count, unsigned threads, const std::function<void(std::size_t band)>& work)
    {
        start();
        Loop loop{work, count};
        bool shared = false;
        {
            const std::lock_guard lock(mutex_);
            const std::size_t seats =
                std::min({threads_.size(), count - 1, static_cast<std::size_t>(std::max(threads, 1u) - 1)});
            if (loop_ == nullptr && seats > 0) {
                loop.seats = seats;
                loop_ = &loop;
                shared = true;
            }
        }
        if (shared) {
            wake_.notify_all();
        }
        takeBands(loop);
        if (!shared) {
            return;
        }
        // No thread joins once the loop is withdrawn; those inside are
        // waited for, as the loop lives on this stack.
        std::unique_lock lock(mutex_);
        loop_ = nullptr;
        left_.wait(lock, [&] { return loop.inside == 0; });
    }

private:
    struct Loop {
        const std::function<void(std::size_t band)>& work;
        std::size_t count;
        std::atomic<std::size_t> next{0};
        std::size_t seats = 0;  ///< threads that may still join; guarded by the mutex
        std::size_t inside = 0; ///< threads working on it; guarded by the mutex
    };

    BandThreads() = default;

    static void takeBands(Loop& loop)
    {
        for (std::size_t band = loop.next++; band < loop.count; band = loop.next++) {
            loop.work(band);
        }
    }

    void serve()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (loop_ != nullptr && loop_->seats > 0); });
            if (stopping_) {
                return;
            }
            Loop& loop = *loop_;
            --loop.seats;
            ++loop.inside;
            lock.unlock();
            takeBands(loop);
            lock.lock();
            if (--loop.inside == 0) {
                left_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable left_;
    Loop* loop_ = nullptr;
    bool started_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

void startBandThreads() noexcept
{
    BandThreads::instance().start();
}

void forEachBand(std::size_t count, unsigned threads, const std::function<void(std::size_t band)>& work)
{
    if (count == 0) {
        return;
    }
    if (count == 1 || threads <= 1) {
        for (std::size_t band = 0; band < count; ++band) {
            work(band);
        }
        return;
    }
    BandThreads::instance().run(count, threads, work);
}

} // namespace standin
