#pragma once

// Small helpers shared by the test programs.

#include <cstdint>
#include <filesystem>

#include "platform/Clock.h"

namespace zelvane::testing {

// A clock that says what the test tells it.
class FixedClock final : public platform::Clock {
public:
    explicit FixedClock(std::int64_t ms = 0) : ms_(ms) {}
    void Set(std::int64_t ms) { ms_ = ms; }
    std::int64_t MillisecondsOfDay() const override { return ms_; }

private:
    std::int64_t ms_;
};

// A fresh empty folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace zelvane::testing
