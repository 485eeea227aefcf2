// The browser over the LDAP backend: what the operator sees when the
// program opens its context, lists containers and moves between them on a
// real directory.

#include <gtest/gtest.h>

#include "browser/DirectoryContext.h"
#include "browser/Listing.h"
#include "browser/Navigation.h"
#include "ldap/DirectoryFixture.h"
#include "netclient/ldap/LdapCodes.h"
#include "support/ScriptedUserInterface.h"

namespace zelvane::netclient::ldap::testing {
namespace {

// Fixture that builds the browser from the LDAP client, the directory state, kind tags, pending
// names, a list model and a scripted user interface, and records what the navigation hooks report
// so that tests can check the shown context and reset user names without a real window.
class LdapBrowser : public DirectoryTest {
protected:
    // Tags are created before any listing fills the model. The hooks only store their arguments:
    // `shown_` keeps the last context text shown, and `resetNames_` collects every user name whose
    // double-click asked for a reset.
    void SetUp() override {
        tags_.Create();
        hooks_.showContext = [this](std::string_view text) { shown_ = std::string(text); };
        hooks_.resetUser = [this](std::string_view name) { resetNames_.emplace_back(name); };
    }
    void TearDown() override {
        // `client_` stays null in a test that fails before `MakeClient`, so the context is closed
        // only when a client exists.
        if (client_) browser::CloseDirectoryContext(*client_, state_);
    }

    // Starts as the program does: the context opened at the default context
    // that client.conf names, then the first listing.
    bool Start(const std::string& extra = "") {
        // The steps run in the same order as the program: configuration, stored login, client,
        // open context, then the browser and the first listing. The `Browser` holds references to
        // `state_` and the other members, so it is built only after the context has opened. A
        // failed open returns false and leaves `browser_` null.
        WriteConfig(Server().LdapUri(), extra);
        StoreLogin();
        client_ = MakeClient();
        if (!browser::OpenDirectoryContext(*client_, state_, ui_)) return false;
        browser_ = std::make_unique<browser::Browser>(
            browser::Browser{*client_, state_, tags_, pending_, list_, ui_});
        browser::FillObjectList(*browser_);
        return true;
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> texts;
        for (int row = 0; row < list_.Count(); ++row)
            texts.push_back(list_.Text(row).toStdString());
        return texts;
    }
    std::vector<int> Kinds() const {
        std::vector<int> kinds;
        for (int row = 0; row < list_.Count(); ++row)
            kinds.push_back(browser::KindOf(*list_.Tag(row)));
        return kinds;
    }
    // A text that is not in the list is recorded as a test failure, and -1 is returned, which
    // `DoubleClick` passes on unchanged.
    int Row(const std::string& text) const {
        for (int row = 0; row < list_.Count(); ++row)
            if (list_.Text(row).toStdString() == text) return row;
        ADD_FAILURE() << "no entry " << text;
        return -1;
    }
    void DoubleClick(const std::string& text) {
        browser::NDSObjectListDblClick(*browser_, Row(text), hooks_);
    }
    // `Current` gives the typed form, such as "OU=Sales.O=Corp", and `Local` gives the typeless
    // form, such as "Sales.Corp", as the first test shows.
    std::string Current() const { return std::string(browser::ContextText(state_.currentContext)); }
    std::string Local() const { return std::string(browser::ContextText(state_.localContext)); }

    std::unique_ptr<LdapClient> client_;
    browser::DirectoryState state_;
    browser::KindTags tags_;
    browser::PendingNames pending_;
    browser::ObjectListModel list_;
    zelvane::testing::ScriptedUserInterface ui_;
    // `browser_` is declared after every member it refers to, so it is destroyed before them.
    std::unique_ptr<browser::Browser> browser_;
    browser::NavigationHooks hooks_;
    std::string shown_;
    std::vector<std::string> resetNames_;
};

using browser::okCountry;
using browser::okOrganization;
using browser::okOrgUnit;
using browser::okParent;
using browser::okUser;

// ".." comes first, then organizational units, then users. Each group is sorted ignoring case, so
// "east" comes before "Twin", and "Aaron" before "alpha" before "Beta". "Twin" appears twice
// because the container holds both an organizational unit and a user of that name.
TEST_F(LdapBrowser, StartsInTheDefaultContextWithClassesInOrderEachSortedIgnoringCase) {
    ASSERT_TRUE(Start());
    EXPECT_EQ(Current(), "OU=Sales.O=Corp");
    EXPECT_EQ(Local(), "Sales.Corp");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "east", "Twin", "West", "Zulu", "Aaron",
                                                   "alpha", "Beta", "gamma", "Twin"}));
    EXPECT_EQ(Kinds(), (std::vector<int>{okParent, okOrgUnit, okOrgUnit, okOrgUnit, okOrgUnit,
                                         okUser, okUser, okUser, okUser, okUser}));
    EXPECT_TRUE(ui_.Boxes().empty());
}

// From "east", two ".." steps lead through Sales to Corp, and a third reaches "[Root]". The root
// has no ".." row, and countries are listed before organizations. The second tree, Corp.US, is
// reached by descending from the country "US".
TEST_F(LdapBrowser, MovesDownAndUpToTheRootAndIntoTheOtherTree) {
    ASSERT_TRUE(Start());
    DoubleClick("east");
    EXPECT_EQ(Current(), "OU=east.OU=Sales.O=Corp");
    EXPECT_EQ(shown_, "east.Sales.Corp");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "Pat"}));
    DoubleClick("..");
    DoubleClick("..");
    EXPECT_EQ(Current(), "O=Corp");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "Admins", "Big", "Empty", "Odd",
                                                   "Policies", "Sales"}));
    DoubleClick("..");
    EXPECT_EQ(Current(), "[Root]");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"US", "Corp"}));
    EXPECT_EQ(Kinds(), (std::vector<int>{okCountry, okOrganization}));
    DoubleClick("US");
    EXPECT_EQ(Current(), "C=US");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "Corp"}));
    DoubleClick("Corp");
    EXPECT_EQ(Current(), "O=Corp.C=US");
    EXPECT_EQ(shown_, "Corp.US");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "Boston"}));
    EXPECT_TRUE(ui_.Boxes().empty());
}

// Escaped names are listed with their backslashes kept, and double-clicking one leads into that
// entry. Double-clicking the user "Eve" does not navigate; it passes the name to the `resetUser`
// hook.
TEST_F(LdapBrowser, NamesWithEscapedCharactersShowAndLeadToTheirEntries) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(browser::MoveToContext(*browser_, "OU=Odd.O=Corp", hooks_));
    EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "Sales\\.East", "a\\+b", "Dot\\.Name",
                                                   "Smith, Bob", "x\\=y"}));
    DoubleClick("Sales\\.East");
    EXPECT_EQ(Current(), "OU=Sales\\.East.OU=Odd.O=Corp");
    EXPECT_EQ(shown_, "Sales\\.East.Odd.Corp");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"..", "Eve"}));
    DoubleClick("Eve");
    EXPECT_EQ(resetNames_, std::vector<std::string>{"Eve"});
    EXPECT_TRUE(ui_.Boxes().empty());
}

TEST_F(LdapBrowser, AContainerLargerThanTheServersSizeLimitListsWhole) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(browser::MoveToContext(*browser_, "OU=Big.O=Corp", hooks_));
    const auto entries = Entries();
    // The extra row is "..". The zero-padded names run from User000001 to User000120, so kBigUsers
    // is 120 here.
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(kBigUsers + 1));
    EXPECT_EQ(entries[1], "User000001");
    EXPECT_EQ(entries.back(), "User000120");
    EXPECT_TRUE(ui_.Boxes().empty());
}

// Moving to a missing container still succeeds. The listing then fails on its first class,
// Country, with -601: the message box quotes that code and both forms of the context, and the list
// keeps only "..".
TEST_F(LdapBrowser, AListingFailureShowsTheCodeAndKeepsTheWayUp) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(browser::MoveToContext(*browser_, "OU=Nowhere.O=Corp", hooks_));
    EXPECT_EQ(Entries(), std::vector<std::string>{".."});
    EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{
                                  "NWDSListByClassAndName Country failed [-601].  currentContext "
                                  "[OU=Nowhere.O=Corp].   localContext [Nowhere.Corp]."});
}

// The test uses a server of its own, so that stopping it disturbs no other test. The context is
// opened while the server is up, and the server is stopped only before the listing, so the failure
// reaches the listing's message with -7001.
TEST_F(LdapBrowser, AStoppedServerShowsInTheListingMessage) {
    SlapdServer own(Scratch() / ("browser-" + std::to_string(::getpid())),
                    SlapdOptions{Certificates().matchingCert, Certificates().matchingKey, 50});
    own.Load(CorpLdif());
    own.Start();
    WriteConfig(own.LdapUri());
    StoreLogin();
    client_ = MakeClient();
    ASSERT_TRUE(browser::OpenDirectoryContext(*client_, state_, ui_));
    browser_ = std::make_unique<browser::Browser>(
        browser::Browser{*client_, state_, tags_, pending_, list_, ui_});
    own.Stop();
    browser::FillObjectList(*browser_);
    EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{
                                  "NWDSListByClassAndName Country failed [-7001].  currentContext "
                                  "[OU=Sales.O=Corp].   localContext [Sales.Corp]."});
    EXPECT_EQ(Entries(), std::vector<std::string>{".."});
    own.Start();
    // The list is cleared before refilling, because `FillObjectList` is not shown here to clear
    // it. Ten rows are ".." plus the 4 organizational units and 5 users of Sales, which shows that
    // the same client reaches the restarted server again.
    list_.Clear();
    browser::FillObjectList(*browser_);
    EXPECT_EQ(Entries().size(), 10u);
}

// A refused bind makes the open fail, and the box shows only the generic `NWCallsInit` text. The
// specific code is kept in `state_.LastStatus`.
TEST_F(LdapBrowser, ARefusedLoginFailsTheStartAsTheClientsInitialisation) {
    WriteConfig();
    StoreLogin(kAdminName, "wrong");
    client_ = MakeClient();
    EXPECT_FALSE(browser::OpenDirectoryContext(*client_, state_, ui_));
    EXPECT_EQ(ui_.BoxTexts(), std::vector<std::string>{"NWCallsInit failed."});
    EXPECT_EQ(state_.LastStatus, ldap::codes::kBindRefused);
}

}  // namespace
}  // namespace zelvane::netclient::ldap::testing
