/*
 * Drives RateLimiter with a clock the fixture controls, so no test sleeps. The tests cover a
 * sliding sixty-second window kept per key, where refused takes leave no trace. They also cover
 * Note and Exhausted, which count events without taking one, and a limit of 0, which lets every
 * take through. The last test checks that pruning many idle keys keeps a key whose event is still
 * in the window.
 */
#include <gtest/gtest.h>

#include "server/core/RateLimiter.h"

namespace zelvane::server {
namespace {

using namespace std::chrono_literals;

class RateLimiterTest : public ::testing::Test {
protected:
    RateLimiter::TimePoint now_{};
    // The lambda reads now_ through this on every call, so a test that advances now_ moves the
    // limiter's time.
    RateLimiter::Now clock_ = [this] { return now_; };
};

TEST_F(RateLimiterTest, AllowsTheLimitInAnySixtySeconds) {
    RateLimiter limiter(3, clock_);
    EXPECT_TRUE(limiter.TryTake("op"));
    now_ += 10s;
    EXPECT_TRUE(limiter.TryTake("op"));
    EXPECT_TRUE(limiter.TryTake("op"));
    // Takes at 0 s, 10 s and 10 s fill the limit of 3, so the fourth is refused; "other" keeps a
    // separate count.
    EXPECT_FALSE(limiter.TryTake("op"));
    EXPECT_TRUE(limiter.TryTake("other"));
    // Refused events do not count: the first event leaves the window at 60 s.
    now_ += 49s;
    EXPECT_FALSE(limiter.TryTake("op"));
    now_ += 1s;
    // At 60 s the event from 0 s leaves the window, and one take fits beside the two from 10 s.
    EXPECT_TRUE(limiter.TryTake("op"));
    EXPECT_FALSE(limiter.TryTake("op"));
}

TEST_F(RateLimiterTest, CountsNotedEventsWithoutTakingAny) {
    RateLimiter limiter(2, clock_);
    EXPECT_FALSE(limiter.Exhausted("op"));
    limiter.Note("op");
    limiter.Note("op");
    EXPECT_TRUE(limiter.Exhausted("op"));
    now_ += 60s;
    EXPECT_FALSE(limiter.Exhausted("op"));

    RateLimiter unlimited(0, clock_);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(unlimited.TryTake("op"));
}

TEST_F(RateLimiterTest, ForgetsIdleKeysButKeepsBusyOnes) {
    RateLimiter limiter(1, clock_);
    EXPECT_TRUE(limiter.TryTake("busy"));
    now_ += 30s;
    for (int i = 0; i < 5000; ++i) limiter.Note("name" + std::to_string(i));
    now_ += 20s;
    // Pruning the idle names must not drop the busy key's event.
    limiter.Note("trigger");
    // The busy event from 0 s is still inside the window at 50 s, so the take stays refused.
    EXPECT_FALSE(limiter.TryTake("busy"));
}

}  // namespace
}  // namespace zelvane::server
