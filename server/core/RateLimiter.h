#pragma once

// A sliding one-minute window of events per key (an operator): at most
// `limit` events in any 60 seconds. Time comes from a clock the tests set.

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace zelvane::server {

class RateLimiter {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Now = std::function<TimePoint()>;

    // limit 0: no limit.
    explicit RateLimiter(int limit, Now now = &std::chrono::steady_clock::now);

    // Records an event for key and says whether it is within the limit; an
    // event over the limit is not recorded.
    bool TryTake(const std::string& key);
    // Whether key is at its limit now, recording nothing.
    bool Exhausted(const std::string& key);
    // Records an event whatever the count.
    void Note(const std::string& key);

private:
    std::deque<TimePoint>& Window(const std::string& key, TimePoint now);

    int limit_;
    Now now_;
    std::mutex mutex_;
    std::map<std::string, std::deque<TimePoint>> windows_;
};

}  // namespace zelvane::server
