#pragma once

// Time of day, through a seam so that tests can hold the clock still.

#include <cstdint>

namespace zelvane::platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since midnight, local time (0 .. 86'399'999).
    virtual std::int64_t MillisecondsOfDay() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t MillisecondsOfDay() const override;
};

}  // namespace zelvane::platform
