/*
 * Pairs one parameter checkout in the constructor with a checkin in the destructor, which is
 * skipped when the checkout failed.
 */
#include "host/abstraction/CheckedOutParam.h"

// def_ is declared before error_, so it is zeroed before the checkout writes into it.
CheckedOutParam::CheckedOutParam(const hostapi::InData& in, std::int32_t index, std::int32_t time,
                                 std::int32_t step, std::uint32_t scale) noexcept
    : in_(in),
      error_(in.inter.checkoutParam != nullptr ? in.inter.checkoutParam(in.effectRef, index, time, step, scale, &def_)
                                               : hostapi::kErrBadCallbackParam)
{
}

CheckedOutParam::~CheckedOutParam()
{
    if (error_ == hostapi::kErrNone && in_.inter.checkinParam != nullptr) {
        in_.inter.checkinParam(in_.effectRef, &def_);
    }
}
