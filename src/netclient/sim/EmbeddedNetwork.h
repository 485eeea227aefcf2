#pragma once

// The embedded network: an in-process directory tree loaded from LDIF, the
// operator's login, servers with their registered extensions, and the reset
// service. It records every call with its arguments and result, in order,
// and follows a fault plan ("fail this operation on its Nth call with this
// code"), so tests check orders and failure paths on the real thing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netclient/NetClient.h"
#include "netclient/sim/CallLog.h"
#include "netclient/sim/LdifError.h"

namespace zelvane::netclient::sim {

// What the embedded network answers where the client layer leaves values to
// the backend.
// The flags word of a new context.
constexpr std::uint32_t kInitialContextFlags = 0x17;
// The values ReadLocaleRecord puts at byte offsets 56 and 60 (32-bit,
// little-endian): a locale number and a code page.
constexpr std::int32_t kLocaleRecordValueAt56 = 1033;
constexpr std::int32_t kLocaleRecordValueAt60 = 1252;
// The ID of the reset service's extension on every server that has it.
constexpr ExtensionId kResetExtensionId = 0x0000A001;
// Result buffers: sizes NWDSAllocBuf accepts, and what a listing spends of
// them (a header per buffer, each name its length plus a fixed part).
constexpr std::size_t kMaxBufferSize = 65536;
constexpr std::size_t kBufferHeaderBytes = 16;
constexpr std::size_t kBufferBytesPerName = 8;
// The largest request the extension takes.
constexpr std::size_t kMaxRequestLength = 65536;

struct ServerConfig {
    std::string name;              // e.g. "ZELVANE-FS1"
    bool hasResetService = false;  // registers "PelkorClientServer"
};

struct NetworkConfig {
    // The operator's typed distinguished name, e.g. "CN=Admin.O=Corp".
    std::string operatorName;
    // The default context as the client keeps it (may be typeless, e.g.
    // "Sales.Corp"); NWDSReadObjectInfo resolves it.
    std::string defaultContext;
    // Servers; the first is the default connection's server.
    std::vector<ServerConfig> servers;
    // The flags a new context starts with.
    std::uint32_t initialContextFlags = kInitialContextFlags;
};

// The call log's arguments, per operation (output pointers and their rooms
// are left out; a pointer input shows as "null" or "set"; the flags of
// NWDSSetContext key 1 in decimal; ExtensionRequest shows lengths, never the
// request's text):
//   SelectLocale             country, code page
//   ReadLocaleRecord         -
//   FinishLocaleSetUp        value at 60, value at 56
//   NWCallsInit              reserved1, reserved2
//   NWGetDefaultConnectionID -
//   FindConnection, Attach   server name, flags
//   LookUpExtension          connection, extension name
//   ExtensionRequest         connection, extension ID, request length, reply room
//   NWDSCreateContextHandle  -
//   NWDSGetContext           context, key
//   NWDSSetContext           context, key, value (flags or name context)
//   FreeContext              context
//   NWDSReadObjectInfo       context, name
//   NWDSRemoveAllTypes       context, name
//   NWDSCanonicalizeName     context, name
//   NWDSWhoAmI               context
//   NWDSAllocBuf             size
//   FreeBuffer               buffer
//   NWDSListByClassAndName   context, container, class, subordinate name, iteration handle in,
//                            buffer
//   NWDSGetObjectCount       context, buffer
//   NWDSGetObjectName        context, buffer
//
// Failures other than planned faults leave text outputs empty (first byte
// NUL) when they have room; planned faults leave every output untouched.
class EmbeddedNetwork final : public NetClient {
public:
    // Raises LdifError on malformed LDIF.
    EmbeddedNetwork(std::string_view ldif, NetworkConfig config);
    ~EmbeddedNetwork() override;

    // The built-in demo directory and its login and servers.
    static std::unique_ptr<EmbeddedNetwork> Demo();
    static std::string_view DemoLdif();
    static NetworkConfig DemoConfig();

    // --- Call log and fault plan. ---
    const std::vector<CallRecord>& Calls() const;
    void ClearCalls();
    // The nth call (1-based, counted from now) of operation returns code and
    // does nothing else. Raises std::invalid_argument for an operation that
    // is not a NetClient member or nthCall below 1.
    void FailOn(std::string_view operation, int nthCall, CompletionCode code);
    // Whether calls are kept in the log (on at first); long benchmarks turn
    // it off. The fault plan counts calls either way.
    void SetCallRecording(bool recording);

    // --- Directory inspection for tests. ---
    // A user's password and intruder lockout, by complete name (typed,
    // typeless or mixed); nothing when that names no user.
    std::optional<std::string> PasswordOf(std::string_view userName) const;
    std::optional<bool> IsLockedOut(std::string_view userName) const;
    // Adds count users "User000001".. under container (typed name), for
    // benchmarks and large listings; numbers already taken there are
    // skipped. Raises std::invalid_argument when the container does not
    // exist or cannot hold users, or count is negative.
    void AddUsers(std::string_view containerName, int count);

    // --- NetClient. ---
    CompletionCode SelectLocale(std::int32_t country, const char* codePage) override;
    CompletionCode ReadLocaleRecord(LocaleRecord* record) override;
    CompletionCode FinishLocaleSetUp(std::int32_t valueAt60, std::int32_t valueAt56) override;
    CompletionCode NWCallsInit(void* reserved1, void* reserved2) override;
    CompletionCode NWGetDefaultConnectionID(ConnectionHandle* connection) override;
    CompletionCode FindConnection(const char* serverName, std::uint32_t flags,
                                  ConnectionHandle* connection) override;
    CompletionCode Attach(const char* serverName, std::uint32_t flags,
                          ConnectionHandle* connection) override;
    CompletionCode LookUpExtension(ConnectionHandle connection, const char* extensionName,
                                   ExtensionId* extensionId, void* queryData,
                                   std::size_t queryDataSize) override;
    CompletionCode ExtensionRequest(ConnectionHandle connection, ExtensionId extensionId,
                                    const void* request, std::size_t requestLength, void* reply,
                                    std::size_t* replyLength) override;
    CompletionCode NWDSCreateContextHandle(ContextHandle* context) override;
    CompletionCode NWDSGetContext(ContextHandle context, std::int32_t key, void* value,
                                  std::size_t valueSize) override;
    CompletionCode NWDSSetContext(ContextHandle context, std::int32_t key,
                                  const void* value) override;
    CompletionCode FreeContext(ContextHandle context) override;
    CompletionCode NWDSReadObjectInfo(ContextHandle context, const char* objectName,
                                      char* distinguishedName, std::size_t nameRoom,
                                      ObjectInfo* info) override;
    CompletionCode NWDSRemoveAllTypes(ContextHandle context, const char* typedName,
                                      char* typelessName, std::size_t nameRoom) override;
    CompletionCode NWDSCanonicalizeName(ContextHandle context, const char* name,
                                        char* canonicalName, std::size_t nameRoom) override;
    CompletionCode NWDSWhoAmI(ContextHandle context, char* objectName,
                              std::size_t nameRoom) override;
    CompletionCode NWDSAllocBuf(std::size_t size, BufferHandle* buffer) override;
    CompletionCode FreeBuffer(BufferHandle buffer) override;
    CompletionCode NWDSListByClassAndName(ContextHandle context, const char* containerName,
                                          const char* className, const char* subordinateName,
                                          std::int32_t* iterationHandle,
                                          BufferHandle buffer) override;
    CompletionCode NWDSGetObjectCount(ContextHandle context, BufferHandle buffer,
                                      std::int32_t* count) override;
    CompletionCode NWDSGetObjectName(ContextHandle context, BufferHandle buffer, char* objectName,
                                     std::size_t nameRoom, std::uint32_t* attributeCount,
                                     ObjectInfo* info) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zelvane::netclient::sim
