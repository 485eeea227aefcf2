/*
 * Builds the local time of day in milliseconds: hours, minutes and seconds come from localtime_r,
 * and the milliseconds from the epoch count modulo 1000; 13:05:07.250 gives 47107250.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace zelvane::platform {

std::int64_t SystemClock::MillisecondsOfDay() const {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * std::int64_t{1000} + ms;
}

}  // namespace zelvane::platform
