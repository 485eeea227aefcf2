// Listing a 100,000-user container from a real slapd: through the LDAP
// backend into the object list's model (the whole FillObjectList, four
// classes), side by side with ldapsearch's paged search of the same users on
// the same server. Both page 1000 entries at a time and ask for no
// attributes; the server is started on loopback for this run alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <fstream>
#include <memory>

#include "browser/DirectoryContext.h"
#include "browser/Listing.h"
#include "browser/Navigation.h"
#include "ldap/SlapdServer.h"
#include "netclient/ldap/LdapClient.h"
#include "netclient/ldap/StoredLogin.h"
#include "platform/UserInterface.h"
#include "support/TestSupport.h"

namespace {

using namespace zelvane;
using netclient::ldap::testing::SlapdServer;

constexpr int kUsers = 100000;

// Counts the boxes a listing shows: any box means the listing failed.
class CountingUserInterface final : public platform::UserInterface {
public:
    int ShowMessage(std::string_view, platform::BoxKind, platform::BoxButtons,
                    std::string_view) override {
        ++boxes;
        return platform::mrOk;
    }
    void SetCursor(int) override {}
    int boxes = 0;
};

// One server for the whole run, loaded once.
struct BenchDirectory {
    testing::TempFolder folder;
    std::unique_ptr<SlapdServer> server;
    std::filesystem::path configFolder;

    BenchDirectory() {
        server = std::make_unique<SlapdServer>(folder.Path() / "slapd",
                                               netclient::ldap::testing::SlapdOptions{});
        server->Load(netclient::ldap::testing::CorpLdif() +
                     "\ndn: ou=Huge,o=Corp\nobjectClass: organizationalUnit\nou: Huge\n\n" +
                     netclient::ldap::testing::UsersLdif("ou=Huge,o=Corp", kUsers));
        server->Start();
        configFolder = folder.Path() / "config";
        std::filesystem::create_directories(configFolder);
        std::ofstream(configFolder / netclient::ldap::kClientConfigFileName)
            << "[Directory]\nURI=" << server->LdapUri()
            << "\nStartTLS=no\nDefaultContext=Huge.Corp\nPageSize=1000\n";
        netclient::ldap::LoginStore(configFolder)
            .Save({"CN=Admin.OU=Admins.O=Corp", "admin-secret"});
    }
};

BenchDirectory& Directory() {
    static BenchDirectory directory;
    return directory;
}

bool RunLdapsearch(BenchDirectory& directory) {
    const std::filesystem::path output = directory.folder.Path() / "ldapsearch.out";
    std::filesystem::remove(output);
    return netclient::ldap::testing::RunProgram(
               {"ldapsearch", "-x", "-LLL", "-H", directory.server->LdapUri(), "-D",
                "cn=Admin,ou=Admins,o=Corp", "-w", "admin-secret", "-b", "ou=Huge,o=Corp", "-s",
                "one", "-E", "pr=1000/noprompt", "(objectClass=inetOrgPerson)", "1.1"},
               output) == 0;
}

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// ldapsearch and the program's listing take turns, so that whatever else
// the machine is doing weighs on both alike. The time reported is the
// listing's; the counters give both means and their ratio.
void BM_ListingBesideLdapsearch(benchmark::State& state) {
    BenchDirectory& directory = Directory();
    std::string error;
    auto client = netclient::ldap::OpenConfiguredClient(directory.configFolder, &error);
    CountingUserInterface ui;
    browser::DirectoryState directoryState;
    browser::KindTags tags;
    tags.Create();
    browser::PendingNames pending;
    browser::ObjectListModel list;
    browser::Browser browser{*client, directoryState, tags, pending, list, ui};
    if (!browser::OpenDirectoryContext(*client, directoryState, ui)) {
        state.SkipWithError("the directory context did not open");
        return;
    }
    double ldapsearchTotal = 0;
    double listingTotal = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!RunLdapsearch(directory)) {
            state.SkipWithError("ldapsearch failed");
            return;
        }
        ldapsearchTotal += MillisecondsSince(start);
        start = std::chrono::steady_clock::now();
        list.Clear();
        browser::FillObjectList(browser);
        const double listing = MillisecondsSince(start);
        listingTotal += listing;
        state.SetIterationTime(listing / 1000);
    }
    if (list.Count() != kUsers + 1 || ui.boxes != 0)
        state.SkipWithError("the listing was incomplete");
    const auto runs = static_cast<double>(state.iterations());
    state.counters["ldapsearch_ms"] = ldapsearchTotal / runs;
    state.counters["zelvane_ms"] = listingTotal / runs;
    state.counters["ratio"] = listingTotal / ldapsearchTotal;
    browser::CloseDirectoryContext(*client, directoryState);
}

// The client alone: every user's name read out of the result buffers and
// turned typeless, as the listing does, but not sorted into the model.
void BM_ZelvaneClientOnly(benchmark::State& state) {
    BenchDirectory& directory = Directory();
    std::string error;
    auto client = netclient::ldap::OpenConfiguredClient(directory.configFolder, &error);
    netclient::ContextHandle context = netclient::kNoContext;
    netclient::BufferHandle buffer = 0;
    if (client->NWCallsInit(nullptr, nullptr) != 0 ||
        client->NWDSCreateContextHandle(&context) != 0 ||
        client->NWDSSetContext(context, netclient::kContextName, netclient::kRootName) != 0 ||
        client->NWDSAllocBuf(netclient::kResultBufferSize, &buffer) != 0) {
        state.SkipWithError("the client did not start");
        return;
    }
    std::int64_t names = 0;
    for (auto _ : state) {
        names = 0;
        std::int32_t iteration = netclient::kNoMoreIterations;
        do {
            if (client->NWDSListByClassAndName(context, "OU=Huge.O=Corp", "User", nullptr,
                                               &iteration, buffer) != 0) {
                state.SkipWithError("the listing failed");
                return;
            }
            std::int32_t count = 0;
            client->NWDSGetObjectCount(context, buffer, &count);
            for (std::int32_t i = 0; i < count; ++i) {
                char name[netclient::kNameRoom];
                char typeless[netclient::kNameRoom];
                client->NWDSGetObjectName(context, buffer, name, sizeof(name), nullptr, nullptr);
                client->NWDSRemoveAllTypes(context, name, typeless, sizeof(typeless));
                ++names;
            }
        } while (iteration != netclient::kNoMoreIterations);
    }
    state.counters["entries"] = static_cast<double>(names);
}

BENCHMARK(BM_ListingBesideLdapsearch)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);
BENCHMARK(BM_ZelvaneClientOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
