/*
 * Tests moving between containers by double-click or by name. NDSObjectListDblClick takes the
 * browser, an optional selected row and NavigationHooks: for a container entry it sets the typed
 * context, asks the client for the typeless form, reports it through showContext and lists the new
 * container, while for a user it only calls resetUser. The fixture records both hooks' arguments,
 * and ShowContainer lists a start container then clears the call and UI logs so expectations cover
 * only the move. Other cases cover escaped dots, the 257-character limit on context names and a
 * listing that fails after a move.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "browser/Navigation.h"

namespace zelvane::browser::testing {
namespace {

class NavigationTest : public BrowserFixture {
protected:
    void SetUp() override {
        Open();
        // Both hooks record their arguments so tests can check what was shown or handed over.
        hooks.showContext = [this](std::string_view text) { shown.emplace_back(text); };
        hooks.resetUser = [this](std::string_view name) { resetUsers.emplace_back(name); };
    }

    // Lists a container as the program shows it, then forgets how it got there.
    void ShowContainer(std::string_view container) {
        SetContext(container);
        list.Clear();
        FillObjectList(browser);
        network->ClearCalls();
        ui.ClearLog();
    }

    // First row whose text matches, or nullopt; some tests pass the result straight on, where a
    // missing entry acts as no selection.
    std::optional<int> RowOf(std::string_view text) const {
        for (int row = 0; row < list.Count(); ++row)
            if (list.Text(row).toStdString() == text) return row;
        return std::nullopt;
    }

    NavigationHooks hooks;
    std::vector<std::string> shown;
    std::vector<std::string> resetUsers;
};

// One move: start container, entry double-clicked, expected typed context, expected typeless name
// shown, and the head of the new listing.
struct MoveCase {
    const char* from;
    const char* entry;
    const char* to;
    const char* shown;
    std::vector<Entry> firstEntries;  // the new listing's head
};

// ".." drops the first component, e.g. OU=East.OU=Sales.O=Corp becomes OU=Sales.O=Corp, and a
// single component gives [Root]. Entering prefixes a kind tag (C=, O=, OU=) to the current name,
// except from [Root], where no suffix is added: Corp becomes O=Corp.
const MoveCase kMoves[] = {
    {"OU=Sales.O=Corp", "East", "OU=East.OU=Sales.O=Corp", "East.Sales.Corp", {{"..", okParent}}},
    {"OU=Sales.O=Corp", "..", "O=Corp", "Corp", {{"..", okParent}, {"Big", okOrgUnit}}},
    {"OU=East.OU=Sales.O=Corp",
     "..",
     "OU=Sales.O=Corp",
     "Sales.Corp",
     {{"..", okParent}, {"East", okOrgUnit}}},
    {"O=Corp", "..", "[Root]", "[Root]", {{"DE", okCountry}}},
    {"C=US", "..", "[Root]", "[Root]", {{"DE", okCountry}}},
    {"[Root]", "Corp", "O=Corp", "Corp", {{"..", okParent}, {"Big", okOrgUnit}}},
    {"[Root]", "US", "C=US", "US", {{"..", okParent}, {"Acme", okOrganization}}},
    {"C=US", "Acme", "O=Acme.C=US", "Acme.US", {{"..", okParent}}},
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.from << " / " << c.entry;
}

class MoveTest : public NavigationTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, DoubleClickMovesListsAndShowsTheContainer) {
    const MoveCase& c = GetParam();
    ShowContainer(c.from);
    const auto row = RowOf(c.entry);
    ASSERT_TRUE(row.has_value()) << c.entry << " is not listed in " << c.from;

    NDSObjectListDblClick(browser, row, hooks);

    EXPECT_EQ(ContextText(state.currentContext), c.to);
    EXPECT_EQ(ContextText(state.localContext), c.shown);
    EXPECT_EQ(shown, std::vector<std::string>{c.shown});
    const auto entries = Entries();
    // Only the head of the new listing is compared; the rest depends on the container's contents.
    ASSERT_GE(entries.size(), c.firstEntries.size());
    EXPECT_EQ(std::vector<Entry>(entries.begin(),
                                 entries.begin() + static_cast<long>(c.firstEntries.size())),
              c.firstEntries);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(resetUsers.empty());
    // The typeless form comes from the client, before the new listing.
    ASSERT_FALSE(network->Calls().empty());
    // The first client call after the move requests the typeless form of the new typed name.
    EXPECT_EQ(network->Calls()[0].operation, "NWDSRemoveAllTypes");
    EXPECT_EQ(network->Calls()[0].arguments.at(1), c.to);
}

INSTANTIATE_TEST_SUITE_P(Examples, MoveTest, ::testing::ValuesIn(kMoves));

// A "." inside a name is escaped in the typed form; ".." cuts at the first
// separating "." only.
constexpr std::string_view kEscapedDotLdif = R"(dn: o=beta
objectClass: organization

dn: ou=St. Paul,o=beta
objectClass: organizationalUnit

dn: ou=Annex,ou=St. Paul,o=beta
objectClass: organizationalUnit
)";

// Starts in O=beta over a directory holding a unit whose name contains a dot.
class EscapedDotNavigationTest : public BrowserFixture {
protected:
    EscapedDotNavigationTest() : BrowserFixture("O=beta", kEscapedDotLdif) {}
    void SetUp() override {
        Open();
        hooks.showContext = [](std::string_view) {};
    }
    // Double-clicks the first row with the given text, failing the test if none matches.
    void DoubleClick(std::string_view text) {
        for (int row = 0; row < list.Count(); ++row) {
            if (list.Text(row).toStdString() == text) {
                NDSObjectListDblClick(browser, row, hooks);
                return;
            }
        }
        ADD_FAILURE() << text << " is not listed";
    }
    NavigationHooks hooks;
};

TEST_F(EscapedDotNavigationTest, MovesInAndBackOutThroughANameWithADot) {
    FillObjectList(browser);
    // The listed name shows its dot escaped as "\.", and the escape is kept in the typed context.
    DoubleClick("St\\. Paul");
    EXPECT_EQ(ContextText(state.currentContext), "OU=St\\. Paul.O=beta");
    DoubleClick("Annex");
    EXPECT_EQ(ContextText(state.currentContext), "OU=Annex.OU=St\\. Paul.O=beta");

    // ".." cuts at the first unescaped dot only, so OU=Annex goes and "St\. Paul" stays whole.
    DoubleClick("..");
    EXPECT_EQ(ContextText(state.currentContext), "OU=St\\. Paul.O=beta");
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"..", okParent}, {"Annex", okOrgUnit}}));
    DoubleClick("..");
    EXPECT_EQ(ContextText(state.currentContext), "O=beta");
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// "[Root]" only counts as the top for organizations when spelt exactly so.
TEST_F(NavigationTest, OrganizationUnderTheTopSpeltInOtherCaseKeepsTheSuffix) {
    ShowContainer("[ROOT]");
    NDSObjectListDblClick(browser, RowOf("Corp"), hooks);
    // Not exactly "[Root]", so the organization keeps ".[ROOT]" as a suffix, unlike the O=Corp
    // kMoves row.
    EXPECT_EQ(ContextText(state.currentContext), "O=Corp.[ROOT]");
}

TEST_F(NavigationTest, UserDoubleClickHandsOverAndChangesNothing) {
    ShowContainer("OU=Sales.O=Corp");
    const auto before = Entries();

    // A user entry calls resetUser with its name; no client call, UI event, list change or context
    // change follows.
    NDSObjectListDblClick(browser, RowOf("Beta"), hooks);

    EXPECT_EQ(resetUsers, std::vector<std::string>{"Beta"});
    EXPECT_EQ(Entries(), before);
    EXPECT_EQ(ContextText(state.currentContext), "OU=Sales.O=Corp");
    EXPECT_EQ(ContextText(state.localContext), "Sales.Corp");
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(network->Calls().empty());
    EXPECT_TRUE(ui.Scripted().Log().empty());
}

TEST_F(NavigationTest, NoSelectionDoesNothing) {
    for (const char* container : {"OU=Sales.O=Corp", "OU=Empty.O=Corp"}) {
        SCOPED_TRACE(container);
        ShowContainer(container);
        const auto before = Entries();
        NDSObjectListDblClick(browser, std::nullopt, hooks);
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(ContextText(state.currentContext), container);
    }
    // An empty list: nothing to select.
    list.Clear();
    NDSObjectListDblClick(browser, std::nullopt, hooks);
    // Row 0 on an empty list is ignored just as no selection is.
    NDSObjectListDblClick(browser, 0, hooks);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(resetUsers.empty());
    EXPECT_TRUE(network->Calls().empty());
    EXPECT_TRUE(ui.Scripted().Log().empty());
}

constexpr const char* kTooLong =
    "The container name is too long to open: it has more than 257 characters.";

TEST_F(NavigationTest, NameLongerThanTheBufferIsRefusedAndChangesNothing) {
    ShowContainer("OU=Sales.O=Corp");
    const auto before = Entries();

    // 258 characters, one over the limit, are refused with an error box before any client call.
    EXPECT_FALSE(MoveToContext(browser, std::string(258, 'x'), hooks));

    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kTooLong});
    EXPECT_EQ(ui.Scripted().Boxes().at(0).kind, platform::BoxKind::Error);
    EXPECT_EQ(ContextText(state.currentContext), "OU=Sales.O=Corp");
    EXPECT_EQ(ContextText(state.localContext), "Sales.Corp");
    EXPECT_EQ(Entries(), before);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(network->Calls().empty());
}

TEST_F(NavigationTest, NameOfExactlyTheBuffersRoomIsTaken) {
    ShowContainer("OU=Sales.O=Corp");
    // "O=" plus 255 letters is exactly 257 characters, the longest name accepted.
    const std::string longest = "O=" + std::string(255, 'y');
    ASSERT_EQ(longest.size(), 257u);

    EXPECT_TRUE(MoveToContext(browser, longest, hooks));

    EXPECT_EQ(ContextText(state.currentContext), longest);
    // The buffer's last element is still the terminator after the longest name is stored.
    EXPECT_EQ(state.currentContext.back(), '\0');
    EXPECT_EQ(shown.size(), 1u);
    // Listing this unknown container may raise other boxes; only a lone too-long box is ruled out.
    EXPECT_NE(BoxTexts(), std::vector<std::string>{kTooLong});
}

// An organization listed at the top spelt "[ROOT]" keeps that suffix, and
// with a long name the result no longer fits.
TEST_F(NavigationTest, DoubleClickOnAnEntryWhoseNameWouldNotFitIsRefused) {
    // With the suffix kept, the new name would be "O=" + 250 letters + ".[ROOT]", 259 characters,
    // two over the limit.
    const std::string organization(250, 'L');
    const std::string ldif =
        std::string(FixtureLdif()) + "\ndn: o=" + organization + "\nobjectClass: organization\n";
    // A separate network with the extra organization, reusing the fixture's tags and pending
    // names.
    netclient::sim::EmbeddedNetwork wide(ldif, FixtureConfig("[Root]"));
    ProbeUserInterface wideUi(wide);
    DirectoryState wideState;
    ObjectListModel wideList;
    Browser wideBrowser{wide, wideState, tags, pendingNames, wideList, wideUi};
    ASSERT_TRUE(OpenDirectoryContext(wide, wideState, wideUi));
    const std::string_view top = "[ROOT]";
    // Zero-fills before copying so nothing from the earlier name remains past the new terminator.
    wideState.currentContext.fill('\0');
    std::copy(top.begin(), top.end(), wideState.currentContext.begin());
    FillObjectList(wideBrowser);
    int row = -1;
    for (int r = 0; r < wideList.Count(); ++r)
        if (wideList.Text(r).toStdString() == organization) row = r;
    ASSERT_GE(row, 0);
    const int entriesBefore = wideList.Count();
    const std::string localBefore(ContextText(wideState.localContext));

    NDSObjectListDblClick(wideBrowser, row, hooks);

    EXPECT_EQ(wideUi.Scripted().BoxTexts(), std::vector<std::string>{kTooLong});
    EXPECT_EQ(ContextText(wideState.currentContext), "[ROOT]");
    EXPECT_EQ(ContextText(wideState.localContext), localBefore);
    EXPECT_EQ(wideList.Count(), entriesBefore);
    EXPECT_TRUE(shown.empty());
}

// A move whose listing fails still leaves the browser in the new container,
// with the way back up.
TEST_F(NavigationTest, MoveWhoseListingFailsStaysInTheNewContainer) {
    ShowContainer("O=Corp");
    // The first listing call after the move, the country listing, fails; the context and shown
    // name are already updated.
    network->FailOn("NWDSListByClassAndName", 1, -601);

    NDSObjectListDblClick(browser, RowOf("Sales"), hooks);

    EXPECT_EQ(ContextText(state.currentContext), "OU=Sales.O=Corp");
    EXPECT_EQ(shown, std::vector<std::string>{"Sales.Corp"});
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"..", okParent}}));
    EXPECT_EQ(BoxTexts().size(), 1u);
}

}  // namespace
}  // namespace zelvane::browser::testing
