#pragma once

// A browser wired to the embedded network over a small directory, with the
// scripted message box. The operator's default container is OU=Sales.O=Corp.
//
//   [Root]
//     C=DE, C=US (O=Acme.C=US)
//     O=beta
//     O=Corp
//       OU=Zulu, OU=Empty, OU=Big (users Zed, aaron),
//       OU=Sales (OU=East; users gamma, Beta, alpha)
//       users Aaron, Admin

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ProbeUserInterface.h"
#include "browser/DirectoryContext.h"
#include "browser/DirectoryState.h"
#include "browser/KindTag.h"
#include "browser/Listing.h"
#include "browser/ObjectListModel.h"
#include "browser/PendingNames.h"
#include "netclient/sim/EmbeddedNetwork.h"

namespace zelvane::browser::testing {

// One list entry as the operator sees it: its text and its kind.
using Entry = std::pair<std::string, int>;

std::string_view FixtureLdif();
netclient::sim::NetworkConfig FixtureConfig(std::string defaultContext = "OU=Sales.O=Corp");

class BrowserFixture : public ::testing::Test {
protected:
    explicit BrowserFixture(std::string defaultContext = "OU=Sales.O=Corp",
                            std::string_view ldif = FixtureLdif());

    // Opens the directory context; the test fails if that does not work.
    void Open();
    // Names a container directly, as a move would, without listing it.
    void SetContext(std::string_view typedName);
    // What Refresh does: clear the list, list the container again.
    void Refresh();

    std::vector<Entry> Entries() const;
    int CountCalls(std::string_view operation) const;
    std::vector<netclient::sim::CallRecord> CallsOf(std::string_view operation) const;
    std::vector<std::string> BoxTexts() const { return ui.Scripted().BoxTexts(); }

    std::unique_ptr<netclient::sim::EmbeddedNetwork> network;
    DirectoryState state;
    KindTags tags;
    PendingNames pendingNames;
    ObjectListModel list;
    ProbeUserInterface ui;
    Browser browser;
};

}  // namespace zelvane::browser::testing
