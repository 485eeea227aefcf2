/*
 * Serves the NetClient calls from an LDAP directory and from the reset services named in
 * client.conf. NWCallsInit must succeed first: it reads the stored login, binds one LdapConnection
 * with it, and builds the ResetServicePool with the same credentials. Until then most calls return
 * kNotInitialized, and afterwards the bind DN and password are kept so EnsureConnected can reopen
 * a dropped connection. Contexts hold a name context that CompleteName appends to relative names
 * before Resolve turns them into entry DNs. Listings page one-level searches into caller buffers
 * and keep their state in listings_ between calls; NWDSGetObjectCount and NWDSGetObjectName read
 * those buffers back.
 */
#include "netclient/ldap/LdapClient.h"

#include <cstring>
#include <limits>

#include "netclient/ldap/LdapCodes.h"
#include "netclient/ldap/StoredLogin.h"

namespace zelvane::netclient::ldap {

namespace {

// Live listings that a caller started and never finished are dropped,
// oldest first, past this many.
constexpr std::size_t kMaxListings = 64;
// These bound the sizes NWDSAllocBuf accepts: from 16 bytes up to 1 MiB (1,048,576 bytes).
constexpr std::size_t kMinBufferSize = 16;
constexpr std::size_t kMaxBufferSize = std::size_t{1} << 20;
// Each buffer starts with its name count in this many little-endian bytes, and names follow from
// offset 4.
constexpr std::size_t kCountBytes = 4;

// The length of an incoming name, or nothing when it runs past its room.
std::optional<std::size_t> NameLength(const char* name) {
    // strnlen reads at most kMaxNameChars + 1 bytes, so a name with no terminator within that room
    // is refused rather than scanned further.
    const std::size_t length = ::strnlen(name, kMaxNameChars + 1);
    if (length > kMaxNameChars) return std::nullopt;
    return length;
}

// The text is written with its terminator, so room must exceed the text length. With room 10, a
// 9-character name fits and a 10-character one gives kNameTooLong.
CompletionCode CopyOut(const std::string& text, char* out, std::size_t room) {
    if (out == nullptr || room == 0) return codes::kBadArgument;
    if (text.size() >= room || text.size() > kMaxNameChars) return codes::kNameTooLong;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return kSuccess;
}

// A directory component matches a wanted one when each wanted value has a
// value of the same text (and type, if the wanted value has one).
bool Matches(const NameComponent& found, const NameComponent& wanted) {
    // Components with different value counts never match. Example: a wanted typeless "Sales"
    // matches a found "ou=sales", but a wanted "CN=Bob" does not match "uid=Bob".
    if (found.size() != wanted.size()) return false;
    for (const NameValue& want : wanted) {
        bool matched = false;
        for (const NameValue& have : found)
            matched = matched || ((want.type.empty() || SameText(want.type, have.type)) &&
                                  SameText(want.value, have.value));
        if (!matched) return false;
    }
    return true;
}

// The naming attributes a typeless component may stand for. The match is
// checked again against the entry's own name, so this only narrows the
// search.
constexpr const char* kNamingTypes[] = {"cn", "ou", "o", "c", "l", "dc", "uid"};

// Example: typeless "Sales" gives "(|(cn=Sales)(ou=Sales)...(uid=Sales))", and the typed pair
// CN=Bob+UID=bob gives "(&(CN=Bob)(UID=bob))". Values go through EscapeFilterValue; types are
// inserted as they stand.
std::string FilterFor(const NameComponent& component) {
    std::string filter = component.size() > 1 ? "(&" : "";
    for (const NameValue& value : component) {
        const std::string escaped = EscapeFilterValue(value.value);
        if (!value.type.empty()) {
            filter += "(" + value.type + "=" + escaped + ")";
        } else {
            filter += "(|";
            for (const char* type : kNamingTypes)
                filter += std::string("(") + type + "=" + escaped + ")";
            filter += ")";
        }
    }
    if (component.size() > 1) filter += ")";
    return filter;
}

// "*" stands for any run of characters; letters match without case.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
    // Backtracks only to the last '*': on a mismatch the star absorbs one more text character and
    // matching resumes after it. Example: "A*z" against "abcZ" matches 'a', lets '*' take "bc"
    // after two retries, then matches 'Z'. An empty text matches only a pattern made of stars.
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && SameText(pattern.substr(p, 1), text.substr(t, 1))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

LdapClient::LdapClient(ClientConfig config, std::filesystem::path configFolder)
    : config_(std::move(config)), configFolder_(std::move(configFolder)) {}

// An unusable client has no configuration, so NWCallsInit answers kBadConfiguration while
// lastErrorText_ keeps the reason given here.
LdapClient::LdapClient(UnusableTag, std::string reason) : lastErrorText_(std::move(reason)) {}

std::unique_ptr<LdapClient> LdapClient::Unusable(std::string reason) {
    return std::unique_ptr<LdapClient>(new LdapClient(UnusableTag{}, std::move(reason)));
}

// The pool and the connection are released first; then explicit_bzero overwrites the stored
// password with zeros.
LdapClient::~LdapClient() {
    services_.reset();
    connection_.reset();
    if (!password_.empty()) ::explicit_bzero(password_.data(), password_.size());
}

std::string LdapClient::ConnectedUri() const {
    return connection_ && connection_->IsOpen() ? connection_->Uri() : std::string();
}

// Records the text for the caller to read and hands the code back, so each failure can be returned
// in a single statement.
CompletionCode LdapClient::Fail(CompletionCode code, std::string text) {
    lastErrorText_ = std::move(text);
    return code;
}

// Returns null for an unknown or freed handle. The pointer stays usable only until that context is
// freed.
LdapClient::Context* LdapClient::FindContext(ContextHandle handle) {
    const auto found = contexts_.find(handle);
    return found == contexts_.end() ? nullptr : &found->second;
}

// --- Locale set-up: nothing to set up over LDAP; the record stays zero. ---

CompletionCode LdapClient::SelectLocale(std::int32_t, const char*) {
    return kSuccess;
}

// LocaleRecord is value-initialised, so every field reads zero.
CompletionCode LdapClient::ReadLocaleRecord(LocaleRecord* record) {
    if (record == nullptr) return codes::kBadArgument;
    *record = LocaleRecord{};
    return kSuccess;
}

CompletionCode LdapClient::FinishLocaleSetUp(std::int32_t, std::int32_t) {
    return kSuccess;
}

// --- Client start. ---

CompletionCode LdapClient::NWCallsInit(void*, void*) {
    if (!config_) return codes::kBadConfiguration;  // lastErrorText_ holds the reason
    // A repeat call after success does nothing and keeps the open connection.
    if (initialized_) return kSuccess;
    const LoginStore store(configFolder_);
    if (!store.Exists())
        return Fail(codes::kNotLoggedIn, "Not logged in to the directory: run zelvane-login.");
    auto login = store.Load();
    if (!login)
        return Fail(codes::kLoginUnreadable, "The stored login in " + store.File().string() +
                                                 " cannot be read: run zelvane-login again.");
    // The login name must be a typed dotted name other than the top, because FormatDn refuses
    // untyped names. "Admin.Corp" is rejected, while "CN=Admin.O=Corp" becomes "cn=Admin,o=Corp".
    const auto name = ParseDotted(login->name);
    const auto dn = name ? FormatDn(*name) : std::nullopt;
    if (!dn || name->IsRoot())
        return Fail(netclient::codes::kIllegalName,
                    "The stored login name \"" + login->name + "\" is not a typed name.");

    // The connection takes its URIs, CA file, StartTLS choice and timeouts from client.conf and
    // binds with the stored login. On failure initialized_ stays false, so the next NWCallsInit
    // repeats the whole sequence.
    connection_ = std::make_unique<LdapConnection>(
        ConnectSettings{config_->uris, config_->caFile, config_->startTls,
                        config_->connectTimeoutSeconds, config_->operationTimeoutSeconds});
    const CompletionCode code = connection_->Open(*dn, login->password);
    if (code != kSuccess) {
        return Fail(code, "Cannot log in to the directory as " + login->name + ": " +
                              std::string(DescribeCode(code)) + ".");
    }
    bindDn_ = *dn;
    services_ = std::make_unique<transport::ResetServicePool>(
        config_->caFile, *dn, login->password,
        transport::TransportTimeouts{config_->connectTimeoutSeconds,
                                     config_->operationTimeoutSeconds});
    // The password is moved only after the pool has been handed it. It is kept here together with
    // bindDn_ for EnsureConnected.
    password_ = std::move(login->password);
    initialized_ = true;
    lastErrorText_.clear();
    return kSuccess;
}

// Reopens the connection with the same bind DN and password when it has closed. Callers then retry
// their operation, as Resolve and NWDSWhoAmI do.
CompletionCode LdapClient::EnsureConnected() {
    if (!initialized_) return codes::kNotInitialized;
    if (connection_->IsOpen()) return kSuccess;
    const CompletionCode code = connection_->Open(bindDn_, password_);
    if (code != kSuccess) return Fail(code, std::string(DescribeCode(code)));
    return kSuccess;
}

// --- Connections and extensions: the reset services' transport. ---

CompletionCode LdapClient::AttachServer(const std::string& serverName,
                                        ConnectionHandle* connection) {
    // [Servers] keys are upper case, so the name is upper-cased in ASCII first: "zelvane-fs1"
    // finds "ZELVANE-FS1".
    std::string key = serverName;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto found = config_->servers.find(key);
    if (found == config_->servers.end())
        return Fail(codes::kServerUnknown,
                    "The server \"" + serverName + "\" is not named in client.conf's [Servers].");
    const CompletionCode code =
        services_->Attach(key, found->second.host, found->second.port, connection);
    // The pool's own error text is kept so the caller sees the transport's reason.
    if (code != kSuccess) return Fail(code, services_->LastError().text);
    return kSuccess;
}

CompletionCode LdapClient::NWGetDefaultConnectionID(ConnectionHandle* connection) {
    if (connection == nullptr) return codes::kBadArgument;
    if (!initialized_) return codes::kNotInitialized;
    if (config_->defaultServer.empty())
        return Fail(codes::kServerUnknown, "client.conf names no server in [Servers].");
    // The default connection is the one kept to the first server, made
    // afresh when the service has dropped it.
    if (services_->Find(config_->defaultServer, connection) == kSuccess) return kSuccess;
    return AttachServer(config_->defaultServer, connection);
}

CompletionCode LdapClient::FindConnection(const char* serverName, std::uint32_t,
                                          ConnectionHandle* connection) {
    if (serverName == nullptr || connection == nullptr) return codes::kBadArgument;
    if (!initialized_) return codes::kNotInitialized;
    const auto length = NameLength(serverName);
    if (!length) return codes::kNameTooLong;
    // Only looks up a connection already attached through the pool; it attaches none.
    return services_->Find(std::string(serverName, *length), connection);
}

CompletionCode LdapClient::Attach(const char* serverName, std::uint32_t,
                                  ConnectionHandle* connection) {
    if (serverName == nullptr || connection == nullptr) return codes::kBadArgument;
    if (!initialized_) return codes::kNotInitialized;
    const auto length = NameLength(serverName);
    if (!length) return codes::kNameTooLong;
    // The name's length is checked before AttachServer looks it up in [Servers] and attaches
    // through the pool.
    return AttachServer(std::string(serverName, *length), connection);
}

CompletionCode LdapClient::LookUpExtension(ConnectionHandle connection, const char* extensionName,
                                           ExtensionId* extensionId, void* queryData,
                                           std::size_t queryDataSize) {
    if (extensionName == nullptr || extensionId == nullptr) return codes::kBadArgument;
    if (!initialized_) return codes::kNotInitialized;
    // The services keep no query data; what the caller offers stays blank.
    if (queryData != nullptr) std::memset(queryData, 0, queryDataSize);
    const CompletionCode code = services_->LookUpExtension(connection, extensionName, extensionId);
    if (code != kSuccess) return Fail(code, services_->LastError().text);
    return kSuccess;
}

CompletionCode LdapClient::ExtensionRequest(ConnectionHandle connection, ExtensionId extensionId,
                                            const void* request, std::size_t requestLength,
                                            void* reply, std::size_t* replyLength) {
    if (request == nullptr || reply == nullptr || replyLength == nullptr)
        return codes::kBadArgument;
    if (!initialized_) return codes::kNotInitialized;
    const CompletionCode code =
        services_->Request(connection, extensionId, request, requestLength, reply, replyLength);
    if (code != kSuccess) return Fail(code, services_->LastError().text);
    return kSuccess;
}

// --- Contexts. ---

CompletionCode LdapClient::NWDSCreateContextHandle(ContextHandle* context) {
    if (context == nullptr) return codes::kBadArgument;
    if (!initialized_) return codes::kNotInitialized;
    // Handles count up from nextContext_; once the counter reaches kNoContext, no more are handed
    // out.
    if (nextContext_ == kNoContext) return codes::kInvalidHandle;  // handles used up
    const ContextHandle handle = nextContext_++;
    // A new context starts with the fixed flag value and with client.conf's DefaultContext as its
    // name context.
    contexts_[handle] = Context{0x17, config_->defaultContext};
    *context = handle;
    return kSuccess;
}

CompletionCode LdapClient::NWDSGetContext(ContextHandle context, std::int32_t key, void* value,
                                          std::size_t valueSize) {
    const Context* found = FindContext(context);
    if (found == nullptr) return codes::kInvalidHandle;
    if (value == nullptr) return codes::kBadArgument;
    // Flags are copied as four raw bytes, so valueSize must be at least 4. Any key other than
    // flags or name is a bad argument.
    if (key == kContextFlags) {
        if (valueSize < sizeof(std::uint32_t)) return codes::kBadArgument;
        std::memcpy(value, &found->flags, sizeof(std::uint32_t));
        return kSuccess;
    }
    if (key == kContextName)
        return CopyOut(found->nameContext, static_cast<char*>(value), valueSize);
    return codes::kBadArgument;
}

CompletionCode LdapClient::NWDSSetContext(ContextHandle context, std::int32_t key,
                                          const void* value) {
    Context* found = FindContext(context);
    if (found == nullptr) return codes::kInvalidHandle;
    if (value == nullptr) return codes::kBadArgument;
    if (key == kContextFlags) {
        // Four bytes are read from value with no size given, so the caller must supply at least a
        // 32-bit value.
        std::memcpy(&found->flags, value, sizeof(std::uint32_t));
        return kSuccess;
    }
    if (key == kContextName) {
        const char* text = static_cast<const char*>(value);
        const auto length = NameLength(text);
        if (!length) return codes::kNameTooLong;
        const std::string name(text, *length);
        // The name context must parse as a dotted name, but it is stored as given and parsed again
        // by CompleteName for each relative name.
        if (!ParseDotted(name)) return codes::kIllegalName;
        found->nameContext = name;
        return kSuccess;
    }
    return codes::kBadArgument;
}

CompletionCode LdapClient::FreeContext(ContextHandle context) {
    // erase returns 1 only for a live handle, so freeing the same handle twice reports
    // kInvalidHandle.
    return contexts_.erase(context) == 1 ? kSuccess : codes::kInvalidHandle;
}

std::optional<DirectoryName> LdapClient::CompleteName(const Context& context,
                                                      const char* name) const {
    const auto length = NameLength(name);
    if (!length) return std::nullopt;
    std::string_view text(name, *length);
    // A leading '.' marks a name from the top, so ".O=Corp" is used as is, without the name
    // context. The root name is never extended either.
    const bool fromTop = !text.empty() && text.front() == '.';
    if (fromTop) text.remove_prefix(1);
    auto parsed = ParseDotted(text);
    if (!parsed || parsed->IsRoot() || fromTop) return parsed;
    const auto base = ParseDotted(context.nameContext);
    if (!base) return std::nullopt;
    // Components are leaf first, so the name context goes after the name: "CN=Bob" in context
    // "OU=Sales.O=Corp" becomes CN=Bob.OU=Sales.O=Corp. An empty or malformed name context makes
    // every relative name fail.
    parsed->components.insert(parsed->components.end(), base->components.begin(),
                              base->components.end());
    return parsed;
}

// --- Names. ---

CompletionCode LdapClient::Resolve(const DirectoryName& name, std::string* entryDn) {
    // ResolveOnce reports a dropped connection as kServerDown; any other code is returned at once.
    CompletionCode code = ResolveOnce(name, entryDn);
    if (code == codes::kServerDown) {
        // A connection lost since the last call: connect again, once.
        code = EnsureConnected();
        if (code == kSuccess) code = ResolveOnce(name, entryDn);
    }
    return code;
}

CompletionCode LdapClient::ResolveOnce(const DirectoryName& name, std::string* entryDn) {
    CompletionCode code = EnsureConnected();
    if (code != kSuccess) return code;
    // The top is the empty DN and needs no search.
    if (name.IsRoot()) {
        entryDn->clear();
        return kSuccess;
    }
    if (name.IsTyped()) {
        std::vector<std::string> found;
        // A fully typed name is confirmed with a base search, and the first DN that search returns
        // is used instead of the formatted one. FormatDn cannot fail here because the name is
        // typed.
        code = connection_->Search(*FormatDn(name), SearchScope::Base, "(objectClass=*)", &found);
        if (code != kSuccess) return code;
        if (found.empty()) return netclient::codes::kNoSuchEntry;
        *entryDn = found.front();
        return kSuccess;
    }
    // A typeless or partly typed name: walk down from the top, one component
    // at a time, asking the directory which entry each one names.
    const std::vector<NameComponent> topFirst(name.components.rbegin(), name.components.rend());
    std::string current;
    std::size_t next = 0;
    while (next < topFirst.size()) {
        std::vector<std::pair<std::string, std::size_t>> matches;  // DN, components used
        // The first step matches the server's naming contexts against the top components. A
        // context with several RDNs, such as "o=Corp,c=US", uses that many components at once.
        // Example: "Bob.Sales.Corp" with context "o=Corp" uses one component, leaving Sales and
        // then Bob for one-level searches.
        if (next == 0) {
            std::vector<std::string> contexts;
            code = connection_->NamingContexts(&contexts);
            if (code != kSuccess) return code;
            for (const std::string& context : contexts) {
                const auto parsed = ParseDn(context);
                if (!parsed || parsed->IsRoot()) continue;
                const std::size_t size = parsed->components.size();
                if (size > topFirst.size()) continue;
                bool all = true;
                for (std::size_t i = 0; i < size && all; ++i)
                    all = Matches(parsed->components[size - 1 - i], topFirst[i]);
                if (all) matches.emplace_back(context, size);
            }
        } else {
            std::vector<std::string> found;
            code = connection_->Search(current, SearchScope::OneLevel, FilterFor(topFirst[next]),
                                       &found);
            if (code != kSuccess) return code;
            for (const std::string& dn : found) {
                const auto leaf = ParseLeafOfDn(dn);
                // The filter only narrows the search; each result's leaf is checked again with
                // Matches.
                if (leaf && Matches(*leaf, topFirst[next])) matches.emplace_back(dn, 1);
            }
        }
        // No match means no such entry. Two or more, such as two naming contexts or a typeless
        // value matching both a cn and an ou, make the name ambiguous.
        if (matches.empty()) return netclient::codes::kNoSuchEntry;
        if (matches.size() > 1) return codes::kAmbiguousName;
        current = matches.front().first;
        next += matches.front().second;
    }
    *entryDn = current;
    return kSuccess;
}

CompletionCode LdapClient::NWDSReadObjectInfo(ContextHandle context, const char* objectName,
                                              char* distinguishedName, std::size_t nameRoom,
                                              ObjectInfo* info) {
    const Context* found = FindContext(context);
    if (found == nullptr) return codes::kInvalidHandle;
    if (objectName == nullptr || distinguishedName == nullptr) return codes::kBadArgument;
    const auto name = CompleteName(*found, objectName);
    if (!name) return codes::kIllegalName;
    std::string entryDn;
    const CompletionCode code = Resolve(*name, &entryDn);
    if (code != kSuccess) return code;
    // The resolved DN is returned in typed dotted form, so a typeless or differently cased request
    // gets the entry's typed name back; ObjectInfo is only zeroed.
    const auto entry = ParseDn(entryDn);
    if (!entry) return codes::kIllegalName;
    if (info != nullptr) *info = ObjectInfo{};
    return CopyOut(FormatDotted(*entry), distinguishedName, nameRoom);
}

CompletionCode LdapClient::NWDSRemoveAllTypes(ContextHandle context, const char* typedName,
                                              char* typelessName, std::size_t nameRoom) {
    // This is purely textual: the context handle is checked, but its name context is not applied
    // and the directory is not asked.
    if (FindContext(context) == nullptr) return codes::kInvalidHandle;
    if (typedName == nullptr || typelessName == nullptr) return codes::kBadArgument;
    const auto length = NameLength(typedName);
    if (!length) return codes::kNameTooLong;
    const auto typeless = TypelessForm(std::string_view(typedName, *length));
    if (!typeless) return codes::kIllegalName;
    return CopyOut(*typeless, typelessName, nameRoom);
}

CompletionCode LdapClient::NWDSCanonicalizeName(ContextHandle context, const char* name,
                                                char* canonicalName, std::size_t nameRoom) {
    const Context* found = FindContext(context);
    if (found == nullptr) return codes::kInvalidHandle;
    if (name == nullptr || canonicalName == nullptr) return codes::kBadArgument;
    const auto complete = CompleteName(*found, name);
    if (!complete) return codes::kIllegalName;
    // This makes no directory access: after the name context is added, typeless components get
    // default types. For example, ".Bob.Sales.Corp" becomes "CN=Bob.OU=Sales.O=Corp".
    return CopyOut(FormatDotted(WithDefaultTypes(*complete)), canonicalName, nameRoom);
}

CompletionCode LdapClient::NWDSWhoAmI(ContextHandle context, char* objectName,
                                      std::size_t nameRoom) {
    if (FindContext(context) == nullptr) return codes::kInvalidHandle;
    if (objectName == nullptr) return codes::kBadArgument;
    CompletionCode code = EnsureConnected();
    if (code != kSuccess) return code;
    std::string identity;
    code = connection_->WhoAmI(&identity);
    if (code == codes::kServerDown) {
        code = EnsureConnected();
        if (code == kSuccess) code = connection_->WhoAmI(&identity);
    }
    if (code != kSuccess) return code;
    // Only a "dn:" identity with something after the prefix names an entry; any other form, or an
    // empty answer, counts as not logged in.
    if (identity.size() < 4 || !SameText(std::string_view(identity).substr(0, 3), "dn:"))
        return codes::kNotLoggedIn;
    std::string dn = identity.substr(3);
    // The server answers with its normalised spelling; the entry itself
    // keeps the letter case the operator knows.
    std::vector<std::string> found;
    // If this search fails or finds anything other than one entry, the server's spelling is kept.
    if (connection_->Search(dn, SearchScope::Base, "(objectClass=*)", &found) == kSuccess &&
        found.size() == 1)
        dn = found.front();
    const auto name = ParseDn(dn);
    if (!name || name->IsRoot()) return codes::kIllegalName;
    return CopyOut(FormatDotted(*name), objectName, nameRoom);
}

// --- Buffers and listings. ---

CompletionCode LdapClient::NWDSAllocBuf(std::size_t size, BufferHandle* buffer) {
    if (buffer == nullptr || size < kMinBufferSize || size > kMaxBufferSize)
        return codes::kBadArgument;
    // A counter that has wrapped to zero ends allocation.
    if (nextBuffer_ == 0) return codes::kInvalidHandle;  // handles used up
    const BufferHandle handle = nextBuffer_++;
    Buffer& created = buffers_[handle];
    // The bytes start zeroed, so the count field reads 0 and reading begins right after it.
    created.bytes.assign(size, 0);
    created.used = kCountBytes;
    created.readOffset = kCountBytes;
    *buffer = handle;
    return kSuccess;
}

CompletionCode LdapClient::FreeBuffer(BufferHandle buffer) {
    return buffers_.erase(buffer) == 1 ? kSuccess : codes::kInvalidHandle;
}

// Appends one name as a two-byte little-endian length followed by its bytes, then rewrites the
// count. Example: "CN=Bob" in an empty buffer writes 6,0 at offsets 4–5 and the name at 6–11, sets
// used to 12 and the first four bytes to 1,0,0,0. A name over 65535 bytes, or one that does not
// fit, is refused and the buffer is left unchanged.
bool LdapClient::Append(Buffer& buffer, const std::string& name) {
    if (name.size() > std::numeric_limits<std::uint16_t>::max()) return false;
    if (buffer.bytes.size() - buffer.used < 2 + name.size()) return false;
    buffer.bytes[buffer.used] = static_cast<unsigned char>(name.size() & 0xff);
    buffer.bytes[buffer.used + 1] = static_cast<unsigned char>(name.size() >> 8);
    std::memcpy(buffer.bytes.data() + buffer.used + 2, name.data(), name.size());
    buffer.used += 2 + name.size();
    ++buffer.count;
    for (std::size_t i = 0; i < kCountBytes; ++i)
        buffer.bytes[i] = static_cast<unsigned char>(buffer.count >> (8 * i));
    return true;
}

// Called for each DN a page search returns; a kept entry's typed leaf name joins pending.
void LdapClient::Accept(Listing& listing, std::string_view dn) {
    if (listing.subordinatePattern.empty()) {
        // An entry whose name has no typed dotted spelling (a binary value,
        // a numeric type) cannot be named by the program; it is left out.
        if (auto name = DottedLeafOfDn(dn)) listing.pending.push_back(std::move(*name));
        return;
    }
    // With a pattern, the leaf goes through the full parser and is kept when any of its values
    // matches. For example, "B*" keeps "cn=Bob,o=Corp" as "CN=Bob".
    const auto leaf = ParseLeafOfDn(dn);
    if (!leaf) return;
    bool any = false;
    for (const NameValue& value : *leaf)
        any = any || WildcardMatch(listing.subordinatePattern, value.value);
    if (!any) return;
    DirectoryName own;
    own.components.push_back(*leaf);
    listing.pending.push_back(FormatDotted(own));
}

// At the top, the entries are the naming contexts themselves. Each is base-searched for the class
// and listed by its full name, such as "O=Corp.C=US", while the pattern is tested against its leaf
// values only. Everything is fetched in one pass, so morePages ends false.
CompletionCode LdapClient::FetchRootListing(Listing& listing, const std::string& objectClass) {
    std::vector<std::string> contexts;
    CompletionCode code = connection_->NamingContexts(&contexts);
    if (code != kSuccess) return code;
    for (const std::string& context : contexts) {
        std::vector<std::string> found;
        code = connection_->Search(context, SearchScope::Base, "(objectClass=" + objectClass + ")",
                                   &found);
        if (code == netclient::codes::kNoSuchEntry) continue;  // a suffix with no entry yet
        if (code != kSuccess) return code;
        if (found.empty()) continue;
        // A naming context is named in full: at the top, that is its own name.
        const auto name = ParseDn(found.front());
        if (!name || name->IsRoot()) continue;
        if (!listing.subordinatePattern.empty()) {
            bool any = false;
            for (const NameValue& value : name->components.front())
                any = any || WildcardMatch(listing.subordinatePattern, value.value);
            if (!any) continue;
        }
        listing.pending.push_back(FormatDotted(*name));
    }
    listing.morePages = false;
    return kSuccess;
}

// An empty cookie marks the first page. SearchPage hands each DN to Accept and updates the cookie,
// and an empty cookie afterwards means no pages remain.
CompletionCode LdapClient::FetchNextPage(Listing& listing) {
    const bool first = listing.cookie.empty();
    const auto accept = [this, &listing](std::string_view dn) { Accept(listing, dn); };
    CompletionCode code =
        connection_->SearchPage(listing.baseDn, SearchScope::OneLevel, listing.filter,
                                config_->pageSize, &listing.cookie, accept);
    // Only a first page can start again on a new connection: a paging
    // cookie belongs to the connection that issued it.
    if (code == codes::kServerDown && first) {
        code = EnsureConnected();
        if (code == kSuccess)
            code = connection_->SearchPage(listing.baseDn, SearchScope::OneLevel, listing.filter,
                                           config_->pageSize, &listing.cookie, accept);
    }
    if (code != kSuccess) return code;
    listing.morePages = !listing.cookie.empty();
    return kSuccess;
}

CompletionCode LdapClient::NWDSListByClassAndName(ContextHandle context, const char* containerName,
                                                  const char* className,
                                                  const char* subordinateName,
                                                  std::int32_t* iterationHandle,
                                                  BufferHandle buffer) {
    const Context* found = FindContext(context);
    if (found == nullptr) return codes::kInvalidHandle;
    const auto target = buffers_.find(buffer);
    if (target == buffers_.end()) return codes::kInvalidHandle;
    if (containerName == nullptr || className == nullptr || iterationHandle == nullptr)
        return codes::kBadArgument;
    Buffer& out = target->second;
    // Every call empties the buffer first, so names from an earlier call are gone even if this one
    // fails.
    out.used = kCountBytes;
    out.count = 0;
    out.read = 0;
    out.readOffset = kCountBytes;
    std::memset(out.bytes.data(), 0, kCountBytes);

    std::int32_t id = *iterationHandle;
    // kNoMoreIterations starts a new listing; any other value continues the listing stored under
    // it.
    if (id == kNoMoreIterations) {
        const auto classLength = NameLength(className);
        if (!classLength) return codes::kNoSuchClass;
        const std::string classText(className, *classLength);
        // The class name is looked up in [Classes] through ObjectClassFor, ignoring case.
        const auto objectClass = config_ ? config_->ObjectClassFor(classText) : std::nullopt;
        if (!objectClass) return netclient::codes::kNoSuchClass;
        const auto container = CompleteName(*found, containerName);
        if (!container) return netclient::codes::kIllegalName;
        Listing listing;
        listing.className = classText;
        if (subordinateName != nullptr) {
            const auto patternLength = NameLength(subordinateName);
            if (!patternLength) return codes::kNameTooLong;
            listing.subordinatePattern.assign(subordinateName, *patternLength);
        }
        CompletionCode code = EnsureConnected();
        if (code != kSuccess) return code;
        if (container->IsRoot()) {
            code = FetchRootListing(listing, *objectClass);
            if (code == codes::kServerDown) {
                code = EnsureConnected();
                if (code == kSuccess) code = FetchRootListing(listing, *objectClass);
            }
            if (code != kSuccess) return code;
        } else if (container->IsTyped()) {
            listing.baseDn = *FormatDn(*container);
        } else {
            code = Resolve(*container, &listing.baseDn);
            if (code != kSuccess) return code;
        }
        listing.filter = "(objectClass=" + *objectClass + ")";

        // At the limit, the first entry of listings_ is dropped before the new one is stored.
        if (listings_.size() >= kMaxListings) listings_.erase(listings_.begin());
        // Ids count up, wrap from the largest int32 back to 1, and skip any id still held by a
        // live listing.
        do {
            id = nextListing_;
            nextListing_ =
                nextListing_ == std::numeric_limits<std::int32_t>::max() ? 1 : nextListing_ + 1;
        } while (listings_.count(id) != 0);
        listings_.emplace(id, std::move(listing));
    }
    const auto current = listings_.find(id);
    if (current == listings_.end()) return codes::kInvalidHandle;
    Listing& listing = current->second;
    out.className = listing.className;

    // Moves names from pending into the buffer, fetching further pages while pages remain and
    // everything pending has fit.
    for (;;) {
        while (!listing.pending.empty() && Append(out, listing.pending.front()))
            listing.pending.pop_front();
        if (!listing.pending.empty()) {
            // A name that does not fit an empty buffer never will, so the listing is dropped and
            // kBufferFull returned instead of handing back the same handle forever.
            if (out.count == 0) {
                listings_.erase(current);
                return netclient::codes::kBufferFull;
            }
            break;  // the buffer is full; the rest waits for the next call
        }
        if (!listing.morePages) break;
        const CompletionCode code = FetchNextPage(listing);
        // A failed page drops the listing and empties the buffer, so no partial results come back
        // with the error.
        if (code != kSuccess) {
            listings_.erase(current);
            out.used = kCountBytes;
            out.count = 0;
            std::memset(out.bytes.data(), 0, kCountBytes);
            return code;
        }
    }
    // A finished listing is dropped and the handle set to kNoMoreIterations; otherwise the caller
    // passes id back to continue.
    if (listing.pending.empty() && !listing.morePages) {
        listings_.erase(current);
        *iterationHandle = kNoMoreIterations;
    } else {
        *iterationHandle = id;
    }
    return kSuccess;
}

CompletionCode LdapClient::NWDSGetObjectCount(ContextHandle context, BufferHandle buffer,
                                              std::int32_t* count) {
    if (FindContext(context) == nullptr) return codes::kInvalidHandle;
    const auto found = buffers_.find(buffer);
    if (found == buffers_.end()) return codes::kInvalidHandle;
    if (count == nullptr) return codes::kBadArgument;
    *count = static_cast<std::int32_t>(found->second.count);
    return kSuccess;
}

CompletionCode LdapClient::NWDSGetObjectName(ContextHandle context, BufferHandle buffer,
                                             char* objectName, std::size_t nameRoom,
                                             std::uint32_t* attributeCount, ObjectInfo* info) {
    if (FindContext(context) == nullptr) return codes::kInvalidHandle;
    const auto found = buffers_.find(buffer);
    if (found == buffers_.end()) return codes::kInvalidHandle;
    if (objectName == nullptr || nameRoom == 0) return codes::kBadArgument;
    Buffer& in = found->second;
    // Names are read in order from readOffset. After count names, every call gives kNoMoreEntries
    // until a listing call refills the buffer.
    if (in.read >= in.count) return codes::kNoMoreEntries;
    const std::size_t length =
        std::size_t{in.bytes[in.readOffset]} | (std::size_t{in.bytes[in.readOffset + 1]} << 8);
    // A name that does not fit is not consumed, so the caller can call again with more room.
    if (length >= nameRoom || length > kMaxNameChars) return codes::kNameTooLong;
    std::memcpy(objectName, in.bytes.data() + in.readOffset + 2, length);
    objectName[length] = '\0';
    in.readOffset += 2 + length;
    ++in.read;
    if (attributeCount != nullptr) *attributeCount = 0;
    if (info != nullptr) {
        *info = ObjectInfo{};
        // ObjectInfo was zeroed, so a class name cut to fit baseClass still ends with a
        // terminator.
        const std::size_t classChars = std::min(in.className.size(), sizeof(info->baseClass) - 1);
        std::memcpy(info->baseClass, in.className.data(), classChars);
    }
    return kSuccess;
}

std::unique_ptr<NetClient> OpenConfiguredClient(const std::filesystem::path& configFolder,
                                                std::string* error) {
    try {
        auto config = LoadClientConfig(configFolder);
        // Without a client.conf, the result is nullptr and error is left untouched.
        if (!config) return nullptr;
        return std::make_unique<LdapClient>(std::move(*config), configFolder);
    } catch (const ConfigError& problem) {
        // A broken client.conf still yields a client, one whose NWCallsInit refuses with this
        // message. The message also goes to error when the caller passed one.
        if (error != nullptr) *error = problem.what();
        return LdapClient::Unusable(problem.what());
    }
}

}  // namespace zelvane::netclient::ldap
