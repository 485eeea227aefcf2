/*
 * Plays the network client in memory: a directory tree loaded from LDIF, a reset service reached
 * through an extension request, and contexts, buffers, connections and listings held in maps under
 * numeric handles. Every client member renders its arguments as text and hands them, with a body
 * lambda, to Impl::Run, which asks the call log's fault plan first and then records the call with
 * the code it returns. Names are parsed with DottedName and resolved in the tree, first as
 * complete names and then relative to the calling context's name context. A listing fills a buffer
 * with one portion of names, which NWDSGetObjectCount and NWDSGetObjectName then read; an
 * iteration handle carries the position from one portion to the next.
 */
#include "netclient/sim/EmbeddedNetwork.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "netclient/ResetProtocol.h"
#include "netclient/sim/DirectoryTree.h"
#include "netclient/sim/DottedName.h"
#include "netclient/sim/LdifLoader.h"
#include "netclient/sim/ResetService.h"
#include "netclient/sim/TextCase.h"

namespace zelvane::netclient::sim {

// Demo and DemoLdif read this as exactly kDemoLdifSize bytes, not up to a NUL.
extern const char kDemoLdif[];
extern const std::size_t kDemoLdifSize;

namespace {

// The names FailOn accepts. Every member below passes one of these strings to Run, so a fault
// planned under any other name could never fire.
constexpr std::string_view kOperations[] = {
    "SelectLocale",
    "ReadLocaleRecord",
    "FinishLocaleSetUp",
    "NWCallsInit",
    "NWGetDefaultConnectionID",
    "FindConnection",
    "Attach",
    "LookUpExtension",
    "ExtensionRequest",
    "NWDSCreateContextHandle",
    "NWDSGetContext",
    "NWDSSetContext",
    "FreeContext",
    "NWDSReadObjectInfo",
    "NWDSRemoveAllTypes",
    "NWDSCanonicalizeName",
    "NWDSWhoAmI",
    "NWDSAllocBuf",
    "FreeBuffer",
    "NWDSListByClassAndName",
    "NWDSGetObjectCount",
    "NWDSGetObjectName",
};

// One overload per width, so each value is logged in decimal as CallRecord describes; Pointer
// records only whether a pointer was passed.
std::string Number(std::uint64_t value) {
    return std::to_string(value);
}
std::string Number(std::uint32_t value) {
    return std::to_string(value);
}
std::string Number(std::int32_t value) {
    return std::to_string(value);
}
std::string Text(const char* text) {
    return text ? std::string(text) : std::string("null");
}
std::string Pointer(const void* pointer) {
    return pointer ? "set" : "null";
}

// Writes text with its NUL only when both fit the room; otherwise leaves
// the output empty.
CompletionCode WriteText(char* output, std::size_t room, std::string_view text) {
    // The text needs room for its NUL as well: 10 characters fit in a room of 11 but not in 10. On
    // overflow the output is made empty and kNameTooLong is returned.
    if (text.size() >= room) {
        if (room > 0) output[0] = '\0';
        return codes::kNameTooLong;
    }
    std::memcpy(output, text.data(), text.size());
    output[text.size()] = '\0';
    return kSuccess;
}

void EmptyText(char* output, std::size_t room) {
    // Unlike WriteText, this tolerates a null output; error paths call it before the pointer has
    // been checked.
    if (output && room > 0) output[0] = '\0';
}

// Case-insensitive match with "*" standing for any run of characters.
bool MatchesPattern(std::string_view text, std::string_view pattern) {
    // A wildcard match that backtracks only to the most recent "*", letting it cover one more
    // character after each mismatch. Example: "Jo*n" against "Johnson": the star first ends before
    // the first "n", fails at "s", and grows until it covers "hnso".
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starAt = std::string_view::npos;
    std::size_t matchedAt = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            matchedAt = t;
        } else if (p < pattern.size() && FoldCase(pattern[p]) == FoldCase(text[t])) {
            ++p;
            ++t;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            t = ++matchedAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

void FillInfo(const DirectoryTree& tree, EntryId id, ObjectInfo* info) {
    if (!info) return;
    *info = ObjectInfo{};
    // The child count is clamped to the 32-bit field instead of wrapping.
    info->subordinateCount = static_cast<std::uint32_t>(
        std::min<std::size_t>(tree.ChildCount(id), std::numeric_limits<std::uint32_t>::max()));
    const std::string_view className = ClassName(tree.ClassOf(id));
    std::memcpy(info->baseClass, className.data(),
                std::min(className.size(), sizeof(info->baseClass) - 1));
}

// Hands out handles from 1 upward and never 0, skipping values in use.
template <typename Map>
typename Map::key_type NewHandle(const Map& map, typename Map::key_type& next) {
    while (next == 0 || map.count(next) != 0) ++next;
    // next is left one past the handle returned, so the following call starts its search there and
    // not at 1.
    return next++;
}

}  // namespace

// Holds all mutable state of the network. Members are built in declaration order, so tree exists
// before resetService is handed it.
struct EmbeddedNetwork::Impl {
    struct Context {
        // A context made by NWDSCreateContextHandle takes its flags from the config, not from this
        // default.
        std::uint32_t flags = kInitialContextFlags;
        std::string nameContext;
    };
    struct Buffer {
        std::size_t size = 0;
        // entries and names run in parallel. nextName is the read cursor that NWDSGetObjectName
        // advances and each listing resets.
        std::vector<EntryId> entries;
        std::vector<std::string> names;
        std::size_t nextName = 0;
    };
    struct Connection {
        // Index into config.servers: the server this connection was opened to.
        std::size_t server = 0;
    };
    // A listing in progress: where its next portion starts. It ends with
    // its last portion, or when its context or the buffer it last filled is
    // freed (the program never abandons a listing otherwise).
    struct Iteration {
        ContextHandle context = kNoContext;
        BufferHandle buffer = 0;
        EntryId container = kTopId;
        ObjectClass objectClass = ObjectClass::kUser;
        std::string filter;
        std::size_t position = 0;
    };

    explicit Impl(NetworkConfig networkConfig) : config(std::move(networkConfig)) {}

    NetworkConfig config;
    DirectoryTree tree;
    ResetService resetService{tree};
    CallLog log;
    // Set once by the constructor; serves as the caller's identity for the reset service and
    // NWDSWhoAmI.
    std::string operatorCanonicalName;

    std::unordered_map<ContextHandle, Context> contexts;
    ContextHandle nextContext = 1;
    std::unordered_map<BufferHandle, Buffer> buffers;
    BufferHandle nextBuffer = 1;
    std::unordered_map<ConnectionHandle, Connection> connections;
    ConnectionHandle nextConnection = 1;
    // 0 means there is no default; the constructor sets one only when servers are configured.
    ConnectionHandle defaultConnection = 0;
    std::unordered_map<std::int32_t, Iteration> iterations;
    // Iteration handles are int32; NewIteration wraps them from the maximum back to 1.
    std::int32_t nextIteration = 1;

    template <typename Operation>
    CompletionCode Run(std::string_view operation, std::vector<std::string> arguments,
                       Operation&& body) {
        // The fault plan is asked before the body runs. A planned failure skips the body entirely,
        // so outputs stay as the caller left them, yet the call is still counted and recorded with
        // the planned code.
        const auto planned = log.CountCall(operation);
        const CompletionCode result = planned ? *planned : body();
        log.Record(operation, std::move(arguments), result);
        return result;
    }

    std::optional<EntryId> Resolve(std::string_view name, const Context* context) const {
        auto components = ParseDottedName(name);
        if (!components) return std::nullopt;
        // First tried as a complete name from the top.
        if (const auto id = tree.Resolve(*components)) return id;
        // A name relative to a name context other than the top.
        if (context && !IsRootName(context->nameContext)) {
            if (const auto base = ParseDottedName(context->nameContext)) {
                // The name context is leaf first too, so appending it puts its components above
                // the name: "Bob" in context "Sales.Corp" becomes Bob, Sales, Corp.
                components->insert(components->end(), base->begin(), base->end());
                return tree.Resolve(*components);
            }
        }
        return std::nullopt;
    }

    // The complete typed form: the directory's own when the name exists,
    // else leaf CN, rightmost O, those between OU (typed components stay).
    std::optional<std::string> Canonical(std::string_view name, const Context* context) const {
        auto components = ParseDottedName(name);
        if (!components) return std::nullopt;
        if (const auto id = Resolve(name, context)) return tree.TypedName(*id);
        // Example: an unknown "Bob.Sales.Corp" becomes "CN=Bob.OU=Sales.O=Corp". The leaf test
        // comes first, so a lone "Bob" becomes "CN=Bob" and "Sales.Corp" becomes
        // "CN=Sales.O=Corp".
        for (std::size_t i = 0; i < components->size(); ++i) {
            NameComponent& component = (*components)[i];
            if (component.type) continue;
            if (i == 0) {
                component.type = ObjectClass::kUser;
            } else if (i + 1 == components->size()) {
                component.type = ObjectClass::kOrganization;
            } else {
                component.type = ObjectClass::kOrganizationalUnit;
            }
        }
        return FormatName(*components);
    }

    std::int32_t NewIteration(Iteration iteration) {
        // emplace would not replace a live listing, so handles still in use are skipped before one
        // is taken.
        while (iterations.count(nextIteration) != 0) {
            nextIteration =
                nextIteration == std::numeric_limits<std::int32_t>::max() ? 1 : nextIteration + 1;
        }
        const std::int32_t handle = nextIteration;
        nextIteration =
            nextIteration == std::numeric_limits<std::int32_t>::max() ? 1 : nextIteration + 1;
        iterations.emplace(handle, std::move(iteration));
        return handle;
    }
};

EmbeddedNetwork::EmbeddedNetwork(std::string_view ldif, NetworkConfig config)
    : impl_(std::make_unique<Impl>(std::move(config))) {
    // The tree is filled before the operator name is canonicalised, because Canonical looks the
    // name up in it.
    LdifLoader::Load(ldif, impl_->tree);
    // With no context, the operator name must resolve as a complete name. If it does not,
    // Canonical types it by position; text that cannot be parsed is kept as given.
    const auto canonical = impl_->Canonical(impl_->config.operatorName, nullptr);
    impl_->operatorCanonicalName = canonical ? *canonical : impl_->config.operatorName;
    if (!impl_->config.servers.empty()) {
        // The default connection always goes to the first configured server.
        impl_->defaultConnection = NewHandle(impl_->connections, impl_->nextConnection);
        impl_->connections[impl_->defaultConnection] = Impl::Connection{0};
    }
}

EmbeddedNetwork::~EmbeddedNetwork() = default;

std::unique_ptr<EmbeddedNetwork> EmbeddedNetwork::Demo() {
    return std::make_unique<EmbeddedNetwork>(DemoLdif(), DemoConfig());
}

std::string_view EmbeddedNetwork::DemoLdif() {
    return {kDemoLdif, kDemoLdifSize};
}

NetworkConfig EmbeddedNetwork::DemoConfig() {
    NetworkConfig config;
    config.operatorName = "CN=Admin.OU=Admins.O=Corp";
    config.defaultContext = "Sales.Corp";
    config.servers = {{"ZELVANE-FS1", true}, {"ZELVANE-FS2", false}};
    return config;
}

// --- Call log and fault plan. ---

const std::vector<CallRecord>& EmbeddedNetwork::Calls() const {
    return impl_->log.Calls();
}
void EmbeddedNetwork::ClearCalls() {
    impl_->log.Clear();
}
void EmbeddedNetwork::SetCallRecording(bool recording) {
    impl_->log.SetRecording(recording);
}

void EmbeddedNetwork::FailOn(std::string_view operation, int nthCall, CompletionCode code) {
    // Unknown names are refused here; CountCall would otherwise wait for calls that never come.
    if (std::find(std::begin(kOperations), std::end(kOperations), operation) ==
        std::end(kOperations)) {
        throw std::invalid_argument("no client operation is called \"" + std::string(operation) +
                                    "\"");
    }
    impl_->log.FailOn(operation, nthCall, code);
}

// --- Directory inspection. ---

std::optional<std::string> EmbeddedNetwork::PasswordOf(std::string_view userName) const {
    const auto id = impl_->Resolve(userName, nullptr);
    if (!id || impl_->tree.ClassOf(*id) != ObjectClass::kUser) return std::nullopt;
    return impl_->tree.PasswordOf(*id);
}

std::optional<bool> EmbeddedNetwork::IsLockedOut(std::string_view userName) const {
    const auto id = impl_->Resolve(userName, nullptr);
    if (!id || impl_->tree.ClassOf(*id) != ObjectClass::kUser) return std::nullopt;
    return impl_->tree.IsLockedOut(*id);
}

void EmbeddedNetwork::AddUsers(std::string_view containerName, int count) {
    if (count < 0) throw std::invalid_argument("a negative count of users");
    const auto container = impl_->Resolve(containerName, nullptr);
    if (!container || !CanContain(impl_->tree.ClassOf(*container), ObjectClass::kUser)) {
        throw std::invalid_argument("\"" + std::string(containerName) +
                                    "\" is no container that can hold users");
    }
    // Reserving once up front keeps a large count from growing the vector step by step.
    impl_->tree.Reserve(static_cast<std::size_t>(count));
    char name[32];
    long long number = 1;
    // number moves on every turn, but added moves only when a name was free: if User000001 already
    // exists, a count of 2 adds User000002 and User000003.
    for (int added = 0; added < count; ++number) {
        // Six digits with leading zeros; numbers past 999999 simply print longer.
        std::snprintf(name, sizeof(name), "User%06lld", number);
        if (impl_->tree.FindChild(*container, ObjectClass::kUser, name)) continue;
        impl_->tree.Add(*container, ObjectClass::kUser, name);
        ++added;
    }
}

// --- Locale. ---

CompletionCode EmbeddedNetwork::SelectLocale(std::int32_t country, const char* codePage) {
    return impl_->Run("SelectLocale", {Number(country), Text(codePage)}, [] { return kSuccess; });
}

CompletionCode EmbeddedNetwork::ReadLocaleRecord(LocaleRecord* record) {
    return impl_->Run("ReadLocaleRecord", {}, [&] {
        if (!record) return codes::kBadArgument;
        *record = LocaleRecord{};
        // Stores the value as four bytes, lowest first, whatever the host's byte order.
        const auto put = [record](std::size_t offset, std::int32_t value) {
            const auto bits = static_cast<std::uint32_t>(value);
            for (std::size_t i = 0; i < 4; ++i) {
                record->bytes[offset + i] = static_cast<unsigned char>(bits >> (8 * i));
            }
        };
        put(kLocaleValueAt56, kLocaleRecordValueAt56);
        put(kLocaleValueAt60, kLocaleRecordValueAt60);
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::FinishLocaleSetUp(std::int32_t valueAt60, std::int32_t valueAt56) {
    return impl_->Run("FinishLocaleSetUp", {Number(valueAt60), Number(valueAt56)},
                      [] { return kSuccess; });
}

// --- Calls: client start, connections, extensions. ---

CompletionCode EmbeddedNetwork::NWCallsInit(void* reserved1, void* reserved2) {
    return impl_->Run("NWCallsInit", {Pointer(reserved1), Pointer(reserved2)},
                      [] { return kSuccess; });
}

CompletionCode EmbeddedNetwork::NWGetDefaultConnectionID(ConnectionHandle* connection) {
    return impl_->Run("NWGetDefaultConnectionID", {}, [&] {
        if (!connection) return codes::kBadArgument;
        // 0 marks the absence of a default connection, which is the case when no servers are
        // configured.
        if (impl_->defaultConnection == 0) return codes::kNoConnection;
        *connection = impl_->defaultConnection;
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::FindConnection(const char* serverName, std::uint32_t flags,
                                               ConnectionHandle* connection) {
    return impl_->Run("FindConnection", {Text(serverName), Number(flags)}, [&] {
        if (!serverName || !connection) return codes::kBadArgument;
        // The oldest open connection to that server.
        ConnectionHandle found = 0;
        for (const auto& [handle, open] : impl_->connections) {
            // Each connection's server index comes from Attach or the constructor, so it always
            // lies within config.servers.
            if (EqualsIgnoringCase(impl_->config.servers[open.server].name, serverName) &&
                (found == 0 || handle < found)) {
                found = handle;
            }
        }
        if (found == 0) return codes::kNoConnection;
        *connection = found;
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::Attach(const char* serverName, std::uint32_t flags,
                                       ConnectionHandle* connection) {
    return impl_->Run("Attach", {Text(serverName), Number(flags)}, [&] {
        if (!serverName || !connection) return codes::kBadArgument;
        const auto& servers = impl_->config.servers;
        const auto server = std::find_if(servers.begin(), servers.end(), [&](const auto& known) {
            return EqualsIgnoringCase(known.name, serverName);
        });
        // The server is matched by name with case ignored. Each Attach opens a new connection,
        // even to a server already attached.
        if (server == servers.end()) return codes::kServerUnknown;
        const ConnectionHandle handle = NewHandle(impl_->connections, impl_->nextConnection);
        impl_->connections[handle] =
            Impl::Connection{static_cast<std::size_t>(server - servers.begin())};
        *connection = handle;
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::LookUpExtension(ConnectionHandle connection,
                                                const char* extensionName, ExtensionId* extensionId,
                                                void* queryData, std::size_t queryDataSize) {
    return impl_->Run("LookUpExtension", {Number(connection), Text(extensionName)}, [&] {
        const auto open = impl_->connections.find(connection);
        if (open == impl_->connections.end()) return codes::kInvalidHandle;
        if (!extensionName || !extensionId) return codes::kBadArgument;
        const ServerConfig& server = impl_->config.servers[open->second.server];
        // Only a server configured with the reset service answers, and only to that extension's
        // name, with case ignored.
        if (!server.hasResetService || !EqualsIgnoringCase(extensionName, kResetExtensionName)) {
            return codes::kExtensionNotFound;
        }
        *extensionId = kResetExtensionId;
        // The query data says nothing this network needs to tell.
        if (queryData) std::memset(queryData, 0, std::min<std::size_t>(queryDataSize, 32));
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::ExtensionRequest(ConnectionHandle connection,
                                                 ExtensionId extensionId, const void* request,
                                                 std::size_t requestLength, void* reply,
                                                 std::size_t* replyLength) {
    // Built before Run so the log shows the caller's replyLength, not the value the body writes
    // back.
    std::vector<std::string> arguments = {
        Number(connection), Number(extensionId), Number(std::uint64_t{requestLength}),
        replyLength ? Number(std::uint64_t{*replyLength}) : std::string("null")};
    return impl_->Run("ExtensionRequest", std::move(arguments), [&] {
        const auto open = impl_->connections.find(connection);
        if (open == impl_->connections.end()) return codes::kInvalidHandle;
        if (!request || !reply || !replyLength) return codes::kBadArgument;
        const ServerConfig& server = impl_->config.servers[open->second.server];
        if (!server.hasResetService || extensionId != kResetExtensionId) {
            return codes::kExtensionNotFound;
        }
        // The request must hold at least one reset block and at most kMaxRequestLength bytes, and
        // the reply room must fit one block. Only the first kResetBlockSize bytes of the request
        // are read.
        if (requestLength < kResetBlockSize || requestLength > kMaxRequestLength ||
            *replyLength < kResetBlockSize) {
            return codes::kRequestTooLarge;
        }
        ResetBlock block{};
        std::memcpy(block.data(), request, kResetBlockSize);
        // The service acts for the operator's canonical name worked out at construction.
        const ResetBlock answer = impl_->resetService.Handle(block, impl_->operatorCanonicalName);
        std::memcpy(reply, answer.data(), kResetBlockSize);
        *replyLength = kResetBlockSize;
        return kSuccess;
    });
}

// --- Directory services. ---

CompletionCode EmbeddedNetwork::NWDSCreateContextHandle(ContextHandle* context) {
    return impl_->Run("NWDSCreateContextHandle", {}, [&] {
        if (!context) return codes::kBadArgument;
        const ContextHandle handle = NewHandle(impl_->contexts, impl_->nextContext);
        // Each new context starts from the configured flags and default name context.
        impl_->contexts[handle] =
            Impl::Context{impl_->config.initialContextFlags, impl_->config.defaultContext};
        *context = handle;
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::NWDSGetContext(ContextHandle context, std::int32_t key, void* value,
                                               std::size_t valueSize) {
    return impl_->Run("NWDSGetContext", {Number(context), Number(key)}, [&] {
        const auto found = impl_->contexts.find(context);
        if (found == impl_->contexts.end()) {
            // Even for an unknown handle, a name request leaves an empty string in the caller's
            // output.
            if (key == kContextName) EmptyText(static_cast<char*>(value), valueSize);
            return codes::kInvalidHandle;
        }
        if (!value) return codes::kBadArgument;
        if (key == kContextFlags) {
            // Flags are copied as exactly four bytes.
            if (valueSize < sizeof(std::uint32_t)) return codes::kBadArgument;
            std::memcpy(value, &found->second.flags, sizeof(std::uint32_t));
            return kSuccess;
        }
        if (key == kContextName) {
            return WriteText(static_cast<char*>(value), valueSize, found->second.nameContext);
        }
        return codes::kBadArgument;
    });
}

CompletionCode EmbeddedNetwork::NWDSSetContext(ContextHandle context, std::int32_t key,
                                               const void* value) {
    // value is read here, before Run's checks, as flags or as a C string according to key, so the
    // log shows what was set.
    std::vector<std::string> arguments = {Number(context), Number(key)};
    if (!value) {
        arguments.push_back("null");
    } else if (key == kContextFlags) {
        std::uint32_t flags = 0;
        std::memcpy(&flags, value, sizeof(flags));
        arguments.push_back(Number(flags));
    } else if (key == kContextName) {
        arguments.push_back(static_cast<const char*>(value));
    } else {
        arguments.push_back("set");
    }
    return impl_->Run("NWDSSetContext", std::move(arguments), [&] {
        const auto found = impl_->contexts.find(context);
        if (found == impl_->contexts.end()) return codes::kInvalidHandle;
        if (!value) return codes::kBadArgument;
        if (key == kContextFlags) {
            std::memcpy(&found->second.flags, value, sizeof(std::uint32_t));
            return kSuccess;
        }
        if (key == kContextName) {
            const std::string_view name = static_cast<const char*>(value);
            // Length is tested before parsing, so an overlong name gets kNameTooLong even when it
            // is malformed.
            if (name.size() > kMaxNameChars) return codes::kNameTooLong;
            if (!IsRootName(name) && !ParseDottedName(name)) return codes::kIllegalName;
            // Impl::Resolve later uses this name context to resolve relative names.
            found->second.nameContext = std::string(name);
            return kSuccess;
        }
        return codes::kBadArgument;
    });
}

CompletionCode EmbeddedNetwork::FreeContext(ContextHandle context) {
    return impl_->Run("FreeContext", {Number(context)}, [&] {
        // Freeing a context also ends the listings started with it; a later continuation with one
        // of their handles fails with kBadArgument.
        if (impl_->contexts.erase(context) == 0) return codes::kInvalidHandle;
        std::erase_if(impl_->iterations,
                      [context](const auto& entry) { return entry.second.context == context; });
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::NWDSReadObjectInfo(ContextHandle context, const char* objectName,
                                                   char* distinguishedName, std::size_t nameRoom,
                                                   ObjectInfo* info) {
    return impl_->Run("NWDSReadObjectInfo", {Number(context), Text(objectName)}, [&] {
        const auto found = impl_->contexts.find(context);
        CompletionCode code = kSuccess;
        if (found == impl_->contexts.end()) {
            code = codes::kInvalidHandle;
        } else if (!objectName || !distinguishedName) {
            code = codes::kBadArgument;
        } else if (!ParseDottedName(objectName)) {
            code = codes::kIllegalName;
        } else if (const auto id = impl_->Resolve(objectName, &found->second)) {
            code = WriteText(distinguishedName, nameRoom, impl_->tree.TypedName(*id));
            // Info is filled only when the name fits; otherwise WriteText has already emptied the
            // output and kNameTooLong is returned.
            if (code == kSuccess) FillInfo(impl_->tree, *id, info);
            return code;
        } else {
            code = codes::kNoSuchEntry;
        }
        // Every failure path ends with an empty output.
        EmptyText(distinguishedName, nameRoom);
        return code;
    });
}

CompletionCode EmbeddedNetwork::NWDSRemoveAllTypes(ContextHandle context, const char* typedName,
                                                   char* typelessName, std::size_t nameRoom) {
    return impl_->Run("NWDSRemoveAllTypes", {Number(context), Text(typedName)}, [&] {
        if (impl_->contexts.count(context) == 0) {
            EmptyText(typelessName, nameRoom);
            return codes::kInvalidHandle;
        }
        if (!typedName || !typelessName) {
            EmptyText(typelessName, nameRoom);
            return codes::kBadArgument;
        }
        // Pure text work, so names that do not exist are converted too.
        return WriteText(typelessName, nameRoom, RemoveTypes(typedName));
    });
}

CompletionCode EmbeddedNetwork::NWDSCanonicalizeName(ContextHandle context, const char* name,
                                                     char* canonicalName, std::size_t nameRoom) {
    return impl_->Run("NWDSCanonicalizeName", {Number(context), Text(name)}, [&] {
        const auto found = impl_->contexts.find(context);
        // Starts as kIllegalName because the one path that leaves it unchanged is Canonical
        // failing, which happens only when the name cannot be parsed.
        CompletionCode code = codes::kIllegalName;
        if (found == impl_->contexts.end()) {
            code = codes::kInvalidHandle;
        } else if (!name || !canonicalName) {
            code = codes::kBadArgument;
        } else if (const auto canonical = impl_->Canonical(name, &found->second)) {
            return WriteText(canonicalName, nameRoom, *canonical);
        }
        EmptyText(canonicalName, nameRoom);
        return code;
    });
}

CompletionCode EmbeddedNetwork::NWDSWhoAmI(ContextHandle context, char* objectName,
                                           std::size_t nameRoom) {
    return impl_->Run("NWDSWhoAmI", {Number(context)}, [&] {
        if (impl_->contexts.count(context) == 0) {
            EmptyText(objectName, nameRoom);
            return codes::kInvalidHandle;
        }
        // With a valid handle, a null output returns kBadArgument without touching memory.
        if (!objectName) return codes::kBadArgument;
        // The answer is typeless, so a typed operator name such as "CN=Admin.OU=Admins.O=Corp"
        // comes back as "Admin.Admins.Corp".
        return WriteText(objectName, nameRoom, RemoveTypes(impl_->operatorCanonicalName));
    });
}

CompletionCode EmbeddedNetwork::NWDSAllocBuf(std::size_t size, BufferHandle* buffer) {
    return impl_->Run("NWDSAllocBuf", {Number(std::uint64_t{size})}, [&] {
        // Size 0 and sizes above kMaxBufferSize are refused. The size only limits how many names a
        // listing puts into the buffer.
        if (!buffer || size == 0 || size > kMaxBufferSize) return codes::kBadArgument;
        const BufferHandle handle = NewHandle(impl_->buffers, impl_->nextBuffer);
        // operator[] creates the buffer with no names, so counting it before any listing gives 0.
        impl_->buffers[handle].size = size;
        *buffer = handle;
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::FreeBuffer(BufferHandle buffer) {
    return impl_->Run("FreeBuffer", {Number(buffer)}, [&] {
        if (impl_->buffers.erase(buffer) == 0) return codes::kInvalidHandle;
        // Listings whose last portion went into this buffer end along with it.
        std::erase_if(impl_->iterations,
                      [buffer](const auto& entry) { return entry.second.buffer == buffer; });
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::NWDSListByClassAndName(
    ContextHandle context, const char* containerName, const char* className,
    const char* subordinateName, std::int32_t* iterationHandle, BufferHandle buffer) {
    // Built before Run so the log shows the iteration handle as it was passed in, before the body
    // replaces it.
    std::vector<std::string> arguments = {
        Number(context),
        Text(containerName),
        Text(className),
        Text(subordinateName),
        iterationHandle ? Number(*iterationHandle) : std::string("null"),
        Number(buffer)};
    return impl_->Run("NWDSListByClassAndName", std::move(arguments), [&] {
        const auto found = impl_->contexts.find(context);
        if (found == impl_->contexts.end()) return codes::kInvalidHandle;
        const auto target = impl_->buffers.find(buffer);
        if (target == impl_->buffers.end()) return codes::kInvalidHandle;
        if (!containerName || !className || !iterationHandle) return codes::kBadArgument;
        const auto objectClass = ClassFromName(className);
        if (!objectClass) return codes::kNoSuchClass;
        if (!ParseDottedName(containerName)) return codes::kIllegalName;
        const auto container = impl_->Resolve(containerName, &found->second);
        if (!container) return codes::kNoSuchEntry;

        // A fresh listing starts at position 0. A continuation copies only the position from its
        // saved state; the filter given in this call is the one applied.
        Impl::Iteration iteration{
            context, buffer, *container, *objectClass, subordinateName ? subordinateName : "", 0};
        // Any handle other than kNoMoreIterations must name a live listing of the same container
        // and class, or the call fails with kBadArgument.
        const bool continuing = *iterationHandle != kNoMoreIterations;
        if (continuing) {
            const auto state = impl_->iterations.find(*iterationHandle);
            if (state == impl_->iterations.end() || state->second.container != *container ||
                state->second.objectClass != *objectClass) {
                return codes::kBadArgument;
            }
            iteration.position = state->second.position;
        }
        // An empty filter or a lone "*" lists everything without pattern matching.
        const bool filtered = !iteration.filter.empty() && iteration.filter != "*";

        // Takes names from where the last portion ended until the buffer is
        // full: each costs its length and a fixed part, past the header.
        const std::vector<EntryId>& children = impl_->tree.Children(*container, *objectClass);
        std::vector<EntryId> entries;
        std::vector<std::string> names;
        std::size_t used = kBufferHeaderBytes;
        std::size_t position = iteration.position;
        for (; position < children.size(); ++position) {
            const EntryId child = children[position];
            if (filtered && !MatchesPattern(impl_->tree.ValueOf(child), iteration.filter)) {
                continue;
            }
            std::string name = impl_->tree.RelativeName(child);
            const std::size_t cost = name.size() + kBufferBytesPerName;
            // Written this way so that size - cost cannot underflow. Example: with a 100-byte
            // buffer, 90 bytes used and a name costing 15, 90 > 85, so the name waits for the next
            // portion.
            if (cost > target->second.size || used > target->second.size - cost) break;
            used += cost;
            entries.push_back(child);
            names.push_back(std::move(name));
        }
        // Fails only when the first name due does not fit even in an empty buffer; the buffer and
        // the listing are then left untouched. A filter that matches nothing up to the end gives
        // success with zero names.
        if (names.empty() && position < children.size()) return codes::kBufferFull;

        // A successful call replaces the buffer's names and resets its read cursor, so names from
        // an earlier portion are gone.
        Impl::Buffer& filled = target->second;
        filled.entries = std::move(entries);
        filled.names = std::move(names);
        filled.nextName = 0;
        // At the end, the handle becomes kNoMoreIterations and any saved state is dropped.
        // Otherwise the position is saved under the existing or a new handle together with this
        // buffer, so freeing the buffer ends the listing.
        if (position >= children.size()) {
            if (continuing) impl_->iterations.erase(*iterationHandle);
            *iterationHandle = kNoMoreIterations;
        } else if (continuing) {
            Impl::Iteration& state = impl_->iterations[*iterationHandle];
            state.position = position;
            state.buffer = buffer;
        } else {
            iteration.position = position;
            *iterationHandle = impl_->NewIteration(std::move(iteration));
        }
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::NWDSGetObjectCount(ContextHandle context, BufferHandle buffer,
                                                   std::int32_t* count) {
    return impl_->Run("NWDSGetObjectCount", {Number(context), Number(buffer)}, [&] {
        if (impl_->contexts.count(context) == 0) return codes::kInvalidHandle;
        const auto found = impl_->buffers.find(buffer);
        if (found == impl_->buffers.end()) return codes::kInvalidHandle;
        if (!count) return codes::kBadArgument;
        // A buffer holds at most kMaxBufferSize / kBufferBytesPerName names.
        *count = static_cast<std::int32_t>(found->second.names.size());
        return kSuccess;
    });
}

CompletionCode EmbeddedNetwork::NWDSGetObjectName(ContextHandle context, BufferHandle buffer,
                                                  char* objectName, std::size_t nameRoom,
                                                  std::uint32_t* attributeCount, ObjectInfo* info) {
    return impl_->Run("NWDSGetObjectName", {Number(context), Number(buffer)}, [&] {
        const auto found = impl_->buffers.find(buffer);
        CompletionCode code = kSuccess;
        if (impl_->contexts.count(context) == 0 || found == impl_->buffers.end()) {
            code = codes::kInvalidHandle;
        } else if (!objectName) {
            code = codes::kBadArgument;
        } else if (found->second.nextName >= found->second.names.size()) {
            // Once every name has been read, each further call returns kNoMoreEntries until the
            // next listing refills the buffer.
            code = codes::kNoMoreEntries;
        } else {
            Impl::Buffer& source = found->second;
            // When the name is too long, the cursor stays where it is, so a retry with more room
            // gets the same name.
            code = WriteText(objectName, nameRoom, source.names[source.nextName]);
            if (code != kSuccess) return code;
            // Always reports zero attributes.
            if (attributeCount) *attributeCount = 0;
            FillInfo(impl_->tree, source.entries[source.nextName], info);
            ++source.nextName;
            return code;
        }
        // Failure paths leave an empty output.
        EmptyText(objectName, nameRoom);
        return code;
    });
}

}  // namespace zelvane::netclient::sim
