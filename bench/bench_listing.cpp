// Listing a container of many users into the object list: the time of one
// whole FillObjectList (allocation, four classes, sorting, the list model)
// and the memory it leaves held by the list.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "browser/DirectoryContext.h"
#include "browser/DirectoryState.h"
#include "browser/KindTag.h"
#include "browser/Listing.h"
#include "browser/ObjectListModel.h"
#include "browser/PendingNames.h"
#include "netclient/sim/EmbeddedNetwork.h"
#include "platform/UserInterface.h"

namespace {

using namespace zelvane;

// The directory holds only the organization and the empty unit. The users are added to the unit by
// AddUsers in each run, so the same LDIF serves every size.
constexpr std::string_view kLdif = R"(dn: o=Corp
objectClass: organization

dn: ou=Big,o=Corp
objectClass: organizationalUnit
)";

// This is the unit from the LDIF in dotted typed form, used as the default context and as the
// place AddUsers fills.
constexpr char kContainer[] = "OU=Big.O=Corp";

// No boxes are expected; one would mean the listing failed.
class SilentUserInterface final : public platform::UserInterface {
public:
    // Keeps the text of the latest box, so that a failure can be passed on as the skip message.
    int ShowMessage(std::string_view text, platform::BoxKind, platform::BoxButtons,
                    std::string_view) override {
        failure = std::string(text);
        return platform::mrOk;
    }
    void SetCursor(int) override {}
    std::string failure;
};

// On Linux, ru_maxrss is the process's peak so far in kilobytes. It never falls between benchmarks
// that run one after another in the same process.
long PeakRssKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void ListUsers(benchmark::State& bench, const char* locale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QString::fromLatin1(locale)));

    const int users = static_cast<int>(bench.range(0));
    netclient::sim::NetworkConfig config;
    config.operatorName = "CN=Admin.O=Corp";
    config.defaultContext = kContainer;
    netclient::sim::EmbeddedNetwork network(kLdif, config);
    network.AddUsers(kContainer, users);
    network.SetCallRecording(false);

    SilentUserInterface ui;
    browser::DirectoryState state;
    browser::KindTags tags;
    tags.Create();
    browser::PendingNames pendingNames;  // takes the default locale set above
    browser::ObjectListModel list;
    browser::Browser browser{network, state, tags, pendingNames, list, ui};
    if (!browser::OpenDirectoryContext(network, state, ui)) {
        bench.SkipWithError(ui.failure.c_str());
        return;
    }

    std::size_t listBytes = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        list.Clear();
        // Clearing and both malloc readings happen with the timer paused, so only FillObjectList
        // is timed. uordblks counts the bytes the allocator has handed out and not yet freed.
        const std::size_t before = mallinfo2().uordblks;
        bench.ResumeTiming();

        browser::FillObjectList(browser);

        bench.PauseTiming();
        // The growth across one fill is what the list holds after it, and the last run's figure is
        // the one reported.
        listBytes = mallinfo2().uordblks - before;
        bench.ResumeTiming();
    }
    // After a complete fill the list holds one more entry than the number of users added.
    if (!ui.failure.empty() || list.Count() != users + 1) {
        bench.SkipWithError(ui.failure.empty() ? "wrong entry count" : ui.failure.c_str());
    }
    bench.SetComplexityN(users);
    bench.counters["list_MiB"] = static_cast<double>(listBytes) / (1024.0 * 1024.0);
    // std::max keeps a zero-user argument from dividing by zero.
    bench.counters["bytes_per_entry"] = static_cast<double>(listBytes) / std::max(1, users);
    bench.counters["peak_rss_MiB"] = static_cast<double>(PeakRssKilobytes()) / 1024.0;
    QLocale::setDefault(saved);
}

// The C locale (a plain case-folding compare) and a real one (collation keys).
void ListUsersC(benchmark::State& bench) {
    ListUsers(bench, "C");
}
void ListUsersEnglish(benchmark::State& bench) {
    ListUsers(bench, "en_US");
}

}  // namespace

BENCHMARK(ListUsersC)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(ListUsersEnglish)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

BENCHMARK_MAIN();
