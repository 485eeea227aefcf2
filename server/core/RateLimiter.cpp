/*
 * Keeps, for each key, a deque of event times with the oldest first. The deque is trimmed to the
 * last 60 seconds on every access, under one mutex. Comparing the window's size against limit_
 * answers each call.
 */
#include "server/core/RateLimiter.h"

namespace zelvane::server {

namespace {
constexpr std::chrono::seconds kWindow{60};
// Past this many keys, the empty windows are dropped so that the map does
// not grow with every name ever tried.
constexpr std::size_t kPruneAbove = 4096;
}  // namespace

RateLimiter::RateLimiter(int limit, Now now) : limit_(limit), now_(std::move(now)) {}

std::deque<RateLimiter::TimePoint>& RateLimiter::Window(const std::string& key, TimePoint now) {
    if (windows_.size() > kPruneAbove) {
        for (auto it = windows_.begin(); it != windows_.end();) {
            // A key is dropped when its window is empty or its newest event is a full window old,
            // since every one of its events would be pruned anyway.
            if (it->second.empty() || now - it->second.back() >= kWindow) {
                it = windows_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::deque<TimePoint>& window = windows_[key];
    while (!window.empty() && now - window.front() >= kWindow) window.pop_front();
    return window;
}

bool RateLimiter::TryTake(const std::string& key) {
    if (limit_ <= 0) return true;
    std::lock_guard lock(mutex_);
    const TimePoint now = now_();
    auto& window = Window(key, now);
    if (window.size() >= static_cast<std::size_t>(limit_)) return false;
    window.push_back(now);
    return true;
}

bool RateLimiter::Exhausted(const std::string& key) {
    if (limit_ <= 0) return false;
    std::lock_guard lock(mutex_);
    return Window(key, now_()).size() >= static_cast<std::size_t>(limit_);
}

void RateLimiter::Note(const std::string& key) {
    if (limit_ <= 0) return;
    std::lock_guard lock(mutex_);
    const TimePoint now = now_();
    Window(key, now).push_back(now);
}

}  // namespace zelvane::server
