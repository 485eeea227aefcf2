/*
 * Builds the browser test fixture: an embedded network loaded from an LDIF text and a
 * configuration naming the operator, a default context and one server, with a probe message box
 * and a Browser bound to the fixture's own state, tags, pending names and list. Tests open the
 * context through Open, jump to a container with SetContext, relist with Refresh, then check the
 * list through Entries and the network's call log through CountCalls and CallsOf. Tags are created
 * before any test body runs, so entries filled into the list can point at them.
 */
#include "BrowserFixture.h"

namespace zelvane::browser::testing {

namespace {

constexpr std::string_view kFixtureLdif = R"(# A small tree for the browser's tests.
dn: c=DE
objectClass: country

dn: c=US
objectClass: country

dn: o=Acme,c=US
objectClass: organization

dn: o=beta
objectClass: organization

dn: o=Corp
objectClass: organization

dn: ou=Zulu,o=Corp
objectClass: organizationalUnit

dn: ou=Empty,o=Corp
objectClass: organizationalUnit

dn: ou=Sales,o=Corp
objectClass: organizationalUnit

dn: ou=Big,o=Corp
objectClass: organizationalUnit

dn: cn=Zed,ou=Big,o=Corp
objectClass: user

dn: cn=aaron,ou=Big,o=Corp
objectClass: user

dn: cn=Aaron,o=Corp
objectClass: user

dn: cn=Admin,o=Corp
objectClass: user

dn: ou=East,ou=Sales,o=Corp
objectClass: organizationalUnit

dn: cn=gamma,ou=Sales,o=Corp
objectClass: user

dn: cn=Beta,ou=Sales,o=Corp
objectClass: user

dn: cn=alpha,ou=Sales,o=Corp
objectClass: user
)";

}  // namespace

std::string_view FixtureLdif() {
    return kFixtureLdif;
}

// With no argument the header's default, "OU=Sales.O=Corp", becomes the operator's default
// container.
netclient::sim::NetworkConfig FixtureConfig(std::string defaultContext) {
    netclient::sim::NetworkConfig config;
    config.operatorName = "CN=Admin.O=Corp";
    config.defaultContext = std::move(defaultContext);
    config.servers.push_back({"ZELVANE-FS1", true});
    return config;
}

// Members are initialised in declaration order, so network exists before ui is built on it, and
// browser, declared last, binds only to members that already exist.
BrowserFixture::BrowserFixture(std::string defaultContext, std::string_view ldif)
    : network(std::make_unique<netclient::sim::EmbeddedNetwork>(
          ldif, FixtureConfig(std::move(defaultContext)))),
      ui(*network),
      browser{*network, state, tags, pendingNames, list, ui} {
    tags.Create();
}

void BrowserFixture::Open() {
    // A failed ASSERT in a helper ends only the helper, not the test; the message prints every box
    // text the probe recorded, so the reason for the failure shows.
    ASSERT_TRUE(OpenDirectoryContext(*network, state, ui)) << ::testing::PrintToString(BoxTexts());
}

// The name must leave room for a terminating zero. Both buffers are zeroed first, so no tail of a
// longer earlier name survives. NWDSRemoveAllTypes then writes the typeless form into
// localContext, for example "OU=Sales.O=Corp" into "Sales.Corp", and must return 0.
void BrowserFixture::SetContext(std::string_view typedName) {
    ASSERT_LT(typedName.size(), kContextBufferSize);
    ASSERT_TRUE(state.DirContext.has_value());
    state.currentContext.fill('\0');
    state.localContext.fill('\0');
    std::copy(typedName.begin(), typedName.end(), state.currentContext.begin());
    ASSERT_EQ(network->NWDSRemoveAllTypes(*state.DirContext, state.currentContext.data(),
                                          state.localContext.data(), state.localContext.size()),
              0);
}

void BrowserFixture::Refresh() {
    list.Clear();
    FillObjectList(browser);
}

// A row with no tag is given kind 0.
std::vector<Entry> BrowserFixture::Entries() const {
    std::vector<Entry> entries;
    for (int row = 0; row < list.Count(); ++row) {
        const KindTag* tag = list.Tag(row);
        entries.emplace_back(list.Text(row).toStdString(), tag ? KindOf(*tag) : 0);
    }
    return entries;
}

int BrowserFixture::CountCalls(std::string_view operation) const {
    return static_cast<int>(CallsOf(operation).size());
}

// Copies the matching records in log order; CountCalls is the size of this result.
std::vector<netclient::sim::CallRecord> BrowserFixture::CallsOf(std::string_view operation) const {
    std::vector<netclient::sim::CallRecord> calls;
    for (const auto& call : network->Calls())
        if (call.operation == operation) calls.push_back(call);
    return calls;
}

}  // namespace zelvane::browser::testing
