// The load figure: concurrent operators resetting users through
// zelvane-resetd on loopback against a slapd of its own, beside the time
// ldappasswd takes for one password reset on the same server.
//
//   resetd_load [clients] [resets per client]    (default 20 x 50)
//
// Each client logs in once, then sends its resets one after another
// (mode 3: new password and lockout cleared); the latency of a reset is
// from sending the request block to reading the reply block.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "netclient/transport/ResetServiceConnection.h"
#include "server/testbed/Testbed.h"

namespace {

using namespace zelvane;
using namespace zelvane::server::testing;
using Clock = std::chrono::steady_clock;

// Picks a nearest-rank value from a sorted copy, at index fraction times (n-1), rounded. For 1000
// values, p99 gives 0.99*999+0.5 = 989.51, so index 989. An empty list gives 0.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// Reads a count from the command line. No argument, or anything atoi reads as outside 1..1000,
// gives the fallback, so "0" and "abc" both give it.
int Count(const char* text, int fallback) {
    if (text == nullptr) return fallback;
    const int value = std::atoi(text);
    return value > 0 && value <= 1000 ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int clients = Count(argc > 1 ? argv[1] : nullptr, 20);
    const int resets = Count(argc > 2 ? argv[2] : nullptr, 50);
    try {
        ScratchFolder scratch;
        std::filesystem::create_directories(scratch.Path() / "pki");
        Pki pki(scratch.Path() / "pki");
        Slapd slapd(scratch.Path() / "slapd");
        const DirectoryProbe probe(slapd.Uri());
        std::vector<std::string> users;
        // There is one user per client, so no two threads reset the same entry.
        for (int i = 0; i < clients; ++i) {
            users.push_back("cn=Load" + std::to_string(i) + ",ou=Sales,o=Corp");
            probe.AddUser(users.back(), "initial-password");
        }
        DaemonOptions options;
        options.cert = pki.serverCert;
        options.key = pki.serverKey;
        options.requestsPerMinute = 0;
        // The connection limit stays eight above the number of clients, so the limit is never
        // below the number of concurrent connections.
        options.maxConnections = clients + 8;
        Daemon daemon(scratch.Path() / "daemon", slapd.Uri(), options);

        std::mutex mutex;
        std::vector<double> latencies;
        int failures = 0;
        // The clock starts before the threads are made, so the total time covers each client's
        // connection and login as well as its resets.
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            // Each thread keeps its latencies in its own vector and merges them under the mutex
            // once, after its last reset, so the timed loop never waits on the lock.
            threads.emplace_back([&, c] {
                netclient::transport::TransportError error;
                auto connection = netclient::transport::ResetServiceConnection::Open(
                    "127.0.0.1", daemon.Port(), pki.caFile.string(), kOperatorDn, kOperatorPassword,
                    {}, &error);
                std::vector<double> mine;
                int failed = 0;
                if (!connection) {
                    std::lock_guard lock(mutex);
                    std::cerr << "login failed: " << error.text << "\n";
                    // A failed login counts every reset that client would have sent as failed, and
                    // adds no latencies.
                    failures += resets;
                    return;
                }
                std::string target = users[static_cast<std::size_t>(c)];
                // The LDAP DN is turned into dotted typed form. For "cn=Load3,ou=Sales,o=Corp",
                // the text from position 3 up to the comma is "Load3", which gives
                // "CN=Load3.OU=Sales.O=Corp".
                target = "CN=" + target.substr(3, target.find(',') - 3) + ".OU=Sales.O=Corp";
                for (int r = 0; r < resets; ++r) {
                    const auto block = RequestBlock(
                        target, "password-" + std::to_string(c) + "-" + std::to_string(r), 3,
                        kOperatorDotted);
                    netclient::ResetBlock reply{};
                    // Only the Request call is timed, not the building of the block.
                    const auto sent = Clock::now();
                    const auto code = connection->Request(0x5a52, block, &reply, &error);
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                    // A transport error and a nonzero status in the reply both count as a failure,
                    // and the latency is kept either way.
                    if (code != 0 || ReplyStatus(reply) != 0) ++failed;
                }
                std::lock_guard lock(mutex);
                latencies.insert(latencies.end(), mine.begin(), mine.end());
                failures += failed;
            });
        }
        for (std::thread& thread : threads) thread.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

        // ldappasswd's own time for one reset by the service account, on
        // the same server: the median of ten runs of the command.
        std::vector<double> direct;
        for (int i = 0; i < 10; ++i) {
            // Each run goes through the shell, so its time includes starting the shell and
            // ldappasswd. Each run sets a different password on the first load user.
            const std::string command = std::string(ZELVANE_LDAPPASSWD) + " -x -H " + slapd.Uri() +
                                        " -D " + kServiceDn + " -w " + kServicePassword +
                                        " -s direct-password-" + std::to_string(i) + " " +
                                        users.front() + " >/dev/null 2>&1";
            const auto before = Clock::now();
            // A failed command adds to the same failure count, so it also makes the exit status 1.
            if (std::system(command.c_str()) != 0) ++failures;
            direct.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        }

        std::printf("clients x resets        %d x %d\n", clients, resets);
        std::printf("failed                  %d\n", failures);
        std::printf("reset latency p50       %.2f ms\n", Percentile(latencies, 0.50));
        std::printf("reset latency p99       %.2f ms\n", Percentile(latencies, 0.99));
        std::printf("reset latency max       %.2f ms\n", Percentile(latencies, 1.0));
        // Throughput counts only the resets that were actually sent, over the whole span including
        // the logins.
        std::printf("throughput              %.0f resets/s (%.2f s in all)\n",
                    static_cast<double>(latencies.size()) / seconds, seconds);
        std::printf("ldappasswd, one reset   %.2f ms (median of 10 runs of the command)\n",
                    Percentile(direct, 0.50));
        return failures == 0 ? 0 : 1;
    } catch (const std::exception& failure) {
        std::cerr << "resetd_load: " << failure.what() << "\n";
        return 1;
    }
}
