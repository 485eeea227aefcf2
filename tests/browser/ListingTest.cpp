/*
 * Tests FillObjectList, which reads a container's countries, organizations, units and users
 * through the simulated network client into the list model. BrowserFixture supplies the network,
 * UI probe, directory state, pending names and list; List sets the context and clears the call and
 * UI logs so each test sees one listing's calls. Tests check the grouping and case-blind sort of
 * entries, the exact client calls and arguments, the cursor and error-box log, and what follows a
 * failure at each step. After a failure the list keeps only classes finished before it, the buffer
 * is freed after the box, and Refresh lists the container afresh.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <cstdio>
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "browser/Listing.h"

namespace zelvane::browser::testing {
namespace {

using platform::crDefault;
using platform::crHourGlass;
using zelvane::testing::UiEvent;

class ListingTest : public BrowserFixture {
protected:
    // Every test in this fixture starts with an open directory context.
    void SetUp() override { Open(); }

    // The logs are cleared after SetContext, so call counts and UI events cover FillObjectList
    // alone; the list itself is not cleared, since callers decide that.
    void List(std::string_view container) {
        SetContext(container);
        network->ClearCalls();
        ui.ClearLog();
        FillObjectList(browser);
    }
};

TEST_F(ListingTest, GroupsClassesInFixedOrderEachSortedIgnoringCase) {
    struct Case {
        const char* container;
        std::vector<Entry> entries;
    };
    // Expected order: ".." unless at the top, then countries, organizations, units and users, each
    // group sorted without regard to letter case.
    const Case cases[] = {
        // Countries before organizations; "beta" before "Corp" whatever the case.
        {"[Root]",
         {{"DE", okCountry},
          {"US", okCountry},
          {"beta", okOrganization},
          {"Corp", okOrganization}}},
        // A user Aaron comes after the unit Zulu.
        {"O=Corp",
         {{"..", okParent},
          {"Big", okOrgUnit},
          {"Empty", okOrgUnit},
          {"Sales", okOrgUnit},
          {"Zulu", okOrgUnit},
          {"Aaron", okUser},
          {"Admin", okUser}}},
        {"OU=Sales.O=Corp",
         {{"..", okParent},
          {"East", okOrgUnit},
          {"alpha", okUser},
          {"Beta", okUser},
          {"gamma", okUser}}},
        {"C=US", {{"..", okParent}, {"Acme", okOrganization}}},
        // Nothing of the four classes: only the way up.
        {"OU=Empty.O=Corp", {{"..", okParent}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        // FillObjectList appends, so the list is emptied before each container.
        list.Clear();
        List(c.container);
        EXPECT_EQ(Entries(), c.entries);
        EXPECT_TRUE(BoxTexts().empty());
        // After a full listing LastStatus is 0; the failure cases expect it to hold the failing
        // code.
        EXPECT_EQ(state.LastStatus, 0);
    }
}

TEST_F(ListingTest, TopOfTreeInAnyLetterCaseHasNoWayUp) {
    // Every case spelling counts as the top, so the first entry is country DE and no ".." is
    // listed.
    for (const char* top : {"[Root]", "[root]", "[ROOT]", "[rOoT]"}) {
        SCOPED_TRACE(top);
        list.Clear();
        List(top);
        ASSERT_FALSE(Entries().empty());
        EXPECT_EQ(Entries().front(), Entry("DE", okCountry));
    }
}

TEST_F(ListingTest, AppendsWithoutClearingAndLeavesTheContextAlone) {
    List("OU=Empty.O=Corp");
    // A second fill without clearing appends a second "..", and the typed and typeless context
    // strings stay as they were.
    FillObjectList(browser);
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"..", okParent}, {"..", okParent}}));
    EXPECT_EQ(ContextText(state.currentContext), "OU=Empty.O=Corp");
    EXPECT_EQ(ContextText(state.localContext), "Empty.Corp");
}

TEST_F(ListingTest, AsksForEachClassFromTheStartInOneBuffer) {
    List("O=Corp");
    // One 4096-byte buffer serves the whole listing: four listing calls in class order, each with
    // the context handle, container, class name, a "null" fourth argument, the starting handle -1,
    // and the same buffer that is freed once at the end.
    const auto listings = CallsOf("NWDSListByClassAndName");
    ASSERT_EQ(listings.size(), 4u);
    const char* classes[] = {"Country", "Organization", "Organizational Unit", "User"};
    const auto allocations = CallsOf("NWDSAllocBuf");
    ASSERT_EQ(allocations.size(), 1u);
    EXPECT_EQ(allocations[0].arguments.at(0), "4096");
    const auto frees = CallsOf("FreeBuffer");
    ASSERT_EQ(frees.size(), 1u);
    for (std::size_t i = 0; i < listings.size(); ++i) {
        SCOPED_TRACE(classes[i]);
        const auto& arguments = listings[i].arguments;
        ASSERT_EQ(arguments.size(), 6u);
        EXPECT_EQ(arguments[0], std::to_string(*state.DirContext));
        EXPECT_EQ(arguments[1], "O=Corp");
        EXPECT_EQ(arguments[2], classes[i]);
        EXPECT_EQ(arguments[3], "null");
        EXPECT_EQ(arguments[4], "-1");
        EXPECT_EQ(arguments[5], frees[0].arguments.at(0));  // the one buffer, freed at the end
    }
    // The free is the last client call, after all four classes.
    EXPECT_EQ(network->Calls().back().operation, "FreeBuffer");
}

TEST_F(ListingTest, CursorIsHourglassThroughoutAndDefaultAtTheEnd) {
    List("O=Corp");
    const auto& log = ui.Scripted().Log();
    // Exactly two UI events, hourglass then default cursor, and no box; staged names are all
    // handed over by the end.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].type, UiEvent::Cursor);
    EXPECT_EQ(log[0].cursor, crHourGlass);
    EXPECT_EQ(log[1].type, UiEvent::Cursor);
    EXPECT_EQ(log[1].cursor, crDefault);
    EXPECT_TRUE(pendingNames.IsEmpty());
}

// OU=Big holds Zed and aaron, then 600 generated users: more than one
// buffer's worth.
std::vector<Entry> BigListing() {
    // Expected for OU=Big: ".." then aaron ahead of User000001 and Zed last, as case is ignored.
    // Padding to six digits keeps text order equal to numeric order, e.g. User000009 before
    // User000010; 600 generated plus aaron and Zed make 602 users.
    std::vector<Entry> entries{{"..", okParent}, {"aaron", okUser}};
    for (int i = 1; i <= 600; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "User%06d", i);
        entries.emplace_back(name, okUser);
    }
    entries.emplace_back("Zed", okUser);
    return entries;
}

TEST_F(ListingTest, ClassOverSeveralBuffersIsOneSortedGroup) {
    // Zed and aaron come in the first buffer, the generated users after
    // them; the group is still sorted as a whole.
    network->AddUsers("OU=Big.O=Corp", 600);
    List("OU=Big.O=Corp");
    const auto userListings = CallsOf("NWDSListByClassAndName");
    // More than four listing calls means the user class took extra portions; the fifth call
    // continues the users with a handle other than -1.
    ASSERT_GT(userListings.size(), 4u) << "the users should need several buffers";
    EXPECT_EQ(userListings[4].arguments.at(2), "User");
    EXPECT_NE(userListings[4].arguments.at(4), "-1");  // the handle the first portion gave back

    EXPECT_EQ(Entries(), BigListing());
    // Several portions still share the one buffer, allocated and freed once.
    EXPECT_EQ(CountCalls("NWDSAllocBuf"), 1);
    EXPECT_EQ(CountCalls("FreeBuffer"), 1);
    EXPECT_TRUE(pendingNames.IsEmpty());
}

TEST_F(ListingTest, EmptyClassesReadNoNames) {
    List("OU=Empty.O=Corp");
    // One count per class, each zero, so no name is read and no typeless form requested.
    EXPECT_EQ(CountCalls("NWDSGetObjectCount"), 4);
    EXPECT_EQ(CountCalls("NWDSGetObjectName"), 0);
    EXPECT_EQ(CountCalls("NWDSRemoveAllTypes"), 0);
}

// The fixture's containers as a listing that works shows them.
std::vector<Entry> CompleteListing(std::string_view container) {
    if (container == "[Root]")
        return {{"DE", okCountry},
                {"US", okCountry},
                {"beta", okOrganization},
                {"Corp", okOrganization}};
    if (container == "OU=Sales.O=Corp")
        return {{"..", okParent},
                {"East", okOrgUnit},
                {"alpha", okUser},
                {"Beta", okUser},
                {"gamma", okUser}};
    ADD_FAILURE() << "no complete listing for " << container;
    return {};
}

// One failure case: the client operation to fail, which call of it fails (counted from 1), the
// code it returns, the expected box text and the list left afterwards.
struct FailureCase {
    const char* name;
    const char* container;
    const char* operation;
    int nthCall;
    int code;
    std::string text;
    std::vector<Entry> entries;  // what the list holds after the failure
};

// The context tail of a listing error box: typed name, three spaces, then the typeless name.
const std::string kAtSales = "currentContext [OU=Sales.O=Corp].   localContext [Sales.Corp].";

// In OU=Sales.O=Corp the country and organization classes are empty, so failing listing calls 1 to
// 3 leave only "..", while call 4 keeps East. The box calls the unit class "OU" though the call
// asks for "Organizational Unit". Codes at the int limits show the number is printed whole, e.g.
// -2147483648. At the top nothing precedes the countries, so "UnitsAtTop" keeps both earlier
// classes. The third count call is the units' count; the third name read is a user's, since East
// is the only unit.
const FailureCase kFailures[] = {
    {"AllocBuf", "OU=Sales.O=Corp", "NWDSAllocBuf", 1, -150, "NWDSAllocBuf failed.", {}},
    {"FirstListing",
     "OU=Sales.O=Corp",
     "NWDSListByClassAndName",
     1,
     -601,
     "NWDSListByClassAndName Country failed [-601].  " + kAtSales,
     {{"..", okParent}}},
    {"Organizations",
     "OU=Sales.O=Corp",
     "NWDSListByClassAndName",
     2,
     -601,
     "NWDSListByClassAndName Organization failed [-601].  " + kAtSales,
     {{"..", okParent}}},
    {"Units",
     "OU=Sales.O=Corp",
     "NWDSListByClassAndName",
     3,
     -601,
     "NWDSListByClassAndName OU failed [-601].  " + kAtSales,
     {{"..", okParent}}},
    {"Users",
     "OU=Sales.O=Corp",
     "NWDSListByClassAndName",
     4,
     2147483647,
     "NWDSListByClassAndName User failed [2147483647].  " + kAtSales,
     {{"..", okParent}, {"East", okOrgUnit}}},
    {"UnitsAtTop",
     "[Root]",
     "NWDSListByClassAndName",
     3,
     -2147483647 - 1,
     "NWDSListByClassAndName OU failed [-2147483648].  currentContext [[Root]].   localContext "
     "[[Root]].",
     {{"DE", okCountry}, {"US", okCountry}, {"beta", okOrganization}, {"Corp", okOrganization}}},
    {"ObjectCount",
     "OU=Sales.O=Corp",
     "NWDSGetObjectCount",
     3,
     -1,
     "NWDSGetObjectCount failed.",
     {{"..", okParent}}},
    {"ObjectName",
     "OU=Sales.O=Corp",
     "NWDSGetObjectName",
     3,
     -1,
     "NWDSGetObjectName failed.",
     {{"..", okParent}, {"East", okOrgUnit}}},
    {"RemoveAllTypes",
     "OU=Sales.O=Corp",
     "NWDSRemoveAllTypes",
     1,
     -1,
     "NWDSRemoveAllTypes failed.",
     {{"..", okParent}}},
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ListingFailureTest : public BrowserFixture,
                           public ::testing::WithParamInterface<FailureCase> {};

// Steps: set the context, arm the failure, clear the logs, fill once, then check list, status, UI
// log, call order and that Refresh recovers.
TEST_P(ListingFailureTest, ReportsStopsAndReleasesTheBufferAfterTheBox) {
    const FailureCase& c = GetParam();
    Open();
    SetContext(c.container);
    network->FailOn(c.operation, c.nthCall, c.code);
    network->ClearCalls();
    ui.ClearLog();

    FillObjectList(browser);

    EXPECT_EQ(Entries(), c.entries);
    EXPECT_EQ(state.LastStatus, c.code);
    EXPECT_TRUE(pendingNames.IsEmpty());
    EXPECT_EQ(ContextText(state.currentContext), c.container);

    // Hourglass, default cursor, then the one error box.
    const auto& log = ui.Scripted().Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].type, UiEvent::Cursor);
    EXPECT_EQ(log[0].cursor, crHourGlass);
    EXPECT_EQ(log[1].type, UiEvent::Cursor);
    EXPECT_EQ(log[1].cursor, crDefault);
    EXPECT_EQ(log[2].type, UiEvent::Box);
    EXPECT_EQ(log[2].kind, platform::BoxKind::Error);
    EXPECT_EQ(log[2].buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(log[2].title, "Error");
    EXPECT_EQ(log[2].text, c.text);

    // The listing stops at the failed call; the buffer, if one was
    // obtained, is released once, after the box.
    const auto& calls = network->Calls();
    // A failed allocation yields no buffer, so no free is expected.
    const bool allocated = std::string_view(c.operation) != "NWDSAllocBuf";
    EXPECT_EQ(CountCalls("FreeBuffer"), allocated ? 1 : 0);
    ASSERT_EQ(ui.CallsAtBoxes().size(), 1u);
    // CallsAtBoxes gives the client call count when each box appeared, so calls[atBox - 1] is the
    // last call before the box, which must be the failing one.
    const std::size_t atBox = ui.CallsAtBoxes()[0];
    ASSERT_GE(atBox, 1u);
    EXPECT_EQ(calls[atBox - 1].operation, c.operation);
    EXPECT_EQ(calls[atBox - 1].result, c.code);
    // With a buffer exactly one call, the free, follows the box; without one nothing follows.
    if (allocated) {
        ASSERT_EQ(calls.size(), atBox + 1);
        EXPECT_EQ(calls[atBox].operation, "FreeBuffer");
    } else {
        EXPECT_EQ(calls.size(), atBox);
    }

    // Refresh lists the container afresh: nothing staged before the
    // failure comes back twice.
    Refresh();
    EXPECT_EQ(Entries(), CompleteListing(c.container));
}

// Names each instantiated test by the case's name field.
INSTANTIATE_TEST_SUITE_P(Steps, ListingFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListingTest, FailureInALaterBufferDiscardsTheWholeClass) {
    network->AddUsers("OU=Big.O=Corp", 600);
    SetContext("OU=Big.O=Corp");
    // Calls 1-3 list the other classes; 4 is the users' first portion.
    network->FailOn("NWDSListByClassAndName", 5, -635);
    FillObjectList(browser);

    EXPECT_EQ(Entries(), (std::vector<Entry>{{"..", okParent}}));
    EXPECT_TRUE(pendingNames.IsEmpty());
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0],
              "NWDSListByClassAndName User failed [-635].  currentContext [OU=Big.O=Corp].   "
              "localContext [Big.Corp].");

    Refresh();
    EXPECT_EQ(Entries(), BigListing());
}

TEST_F(ListingTest, NameFailureInALaterBufferDiscardsTheWholeClass) {
    network->AddUsers("OU=Big.O=Corp", 600);
    SetContext("OU=Big.O=Corp");
    network->ClearCalls();
    FillObjectList(browser);
    const int namesInAll = CountCalls("NWDSGetObjectName");
    // 602 name reads: aaron, Zed and the 600 generated users.
    ASSERT_EQ(namesInAll, 602);

    list.Clear();
    // The 601st read falls in a later buffer, and every user read so far is dropped, leaving "..".
    network->FailOn("NWDSGetObjectName", 601, -1);
    FillObjectList(browser);
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"..", okParent}}));
    EXPECT_TRUE(pendingNames.IsEmpty());
    EXPECT_EQ(BoxTexts().back(), "NWDSGetObjectName failed.");

    Refresh();
    EXPECT_EQ(Entries(), BigListing());
}

// Under a real locale the collator ignores more than ASCII case: a name in
// full-width letters equals its plain form, and only the first one handed
// over is listed.
TEST(ListingLocaleTest, NamesEqualUnderTheLocaleAreListedOnce) {
    // Restores the earlier default locale on every exit, including an early return from a failed
    // assertion.
    struct LocaleGuard {
        QLocale saved;
        ~LocaleGuard() { QLocale::setDefault(saved); }
    } guard;
    QLocale::setDefault(QLocale(QStringLiteral("en_US")));

    const std::string fullWidthBob = "\xEF\xBC\xA2\xEF\xBD\x8F\xEF\xBD\x82";  // "Bob"
    const std::string ldif =
        "dn: o=Corp\nobjectClass: organization\n\n"
        "dn: cn=" +
        fullWidthBob +
        ",o=Corp\nobjectClass: user\n\n"
        "dn: cn=anna,o=Corp\nobjectClass: user\n\n"
        "dn: cn=Bob,o=Corp\nobjectClass: user\n";
    // Builds its own network and browser rather than BrowserFixture so PendingNames is created
    // after the locale is set.
    netclient::sim::EmbeddedNetwork network(ldif, FixtureConfig("O=Corp"));
    ProbeUserInterface ui(network);
    DirectoryState state;
    KindTags tags;
    tags.Create();
    PendingNames pendingNames;  // collates in the locale set above
    ObjectListModel list;
    Browser browser{network, state, tags, pendingNames, list, ui};
    ASSERT_TRUE(OpenDirectoryContext(network, state, ui));

    FillObjectList(browser);

    // Three rows, with no error box: the plain "Bob" counts as equal under the collator and is
    // dropped silently.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Text(0).toStdString(), "..");
    EXPECT_EQ(list.Text(1).toStdString(), "anna");
    EXPECT_EQ(list.Text(2).toStdString(), fullWidthBob);
    EXPECT_TRUE(ui.Scripted().BoxTexts().empty());
}

// After a start that failed, no context is held: the listing goes to the
// client with the no-context handle and fails at its first listing call,
// leaving the way up.
TEST_F(BrowserFixture, ListingWithoutContextFailsAtTheFirstListingCall) {
    // The fixture's Open is not called, so no context is held.
    FillObjectList(browser);
    EXPECT_EQ(Entries(), (std::vector<Entry>{{"..", okParent}}));
    // Only the country listing is attempted; it fails with -322, ending the listing, and the
    // buffer is still freed once.
    ASSERT_EQ(CountCalls("NWDSListByClassAndName"), 1);
    EXPECT_EQ(CallsOf("NWDSListByClassAndName")[0].arguments.at(0),
              std::to_string(netclient::kNoContext));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                              "NWDSListByClassAndName Country failed [-322].  currentContext [].  "
                              " localContext []."});
    EXPECT_EQ(CountCalls("FreeBuffer"), 1);
}

}  // namespace
}  // namespace zelvane::browser::testing
