#include "toolkit/base/Thread.h"

#include <system_error>

namespace VY {

Thread::~Thread()
{
    join();
}

int Thread::start(const Body& action)
{
    // The worker of an earlier start owns action_ and param_ until it is
    // joined; touching them now would race with it.
    if (worker_.joinable()) {
        return -1;
    }
    action_ = action;
    param_.reset();
    try {
        worker_ = std::thread(&Thread::entry, this);
    } catch (const std::system_error&) {
        finish();
        return -1;
    }
    return 0;
}

void Thread::join()
{
    if (worker_.joinable()) {
        worker_.join();
    }
}

void Thread::entry()
{
    if (action_) {
        action_->invoke(param_.get());
    }
    finish();
}

void Thread::finish()
{
    action_.reset();
    param_.reset();
}

} // namespace VY
