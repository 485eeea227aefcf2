#pragma once

// The embedded network: an in-process directory tree loaded from LDIF, the
// operator's login, servers with their registered extensions, and the reset
// service. It records every call with its arguments and result, in order,
// and follows a fault plan ("fail this operation on its Nth call with this
// code"), so tests check orders and failure paths on the real thing.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "netclient/NetClient.h"

namespace zelvane::netclient::sim {

// One call as the client saw it. arguments are the inputs in call order,
// rendered as text (names as passed, numbers in decimal, handles as numbers,
// null pointers as "null").
struct CallRecord {
    std::string operation;  // the NetClient member's name, e.g. "NWDSListByClassAndName"
    std::vector<std::string> arguments;
    CompletionCode result = 0;
};

// Malformed LDIF; what() names the line number.
class LdifError : public std::runtime_error {
public:
    LdifError(int line, const std::string& reason);
    int Line() const { return line_; }

private:
    int line_;
};

struct ServerConfig {
    std::string name;                      // e.g. "ZELVANE-FS1"
    bool hasResetService = false;          // registers "PelkorClientServer"
};

struct NetworkConfig {
    // The operator's typed distinguished name, e.g. "CN=Admin.O=Corp".
    std::string operatorName;
    // The default context as the client keeps it (may be typeless, e.g.
    // "Sales.Corp"); NWDSReadObjectInfo resolves it.
    std::string defaultContext;
    // Servers; the first is the default connection's server.
    std::vector<ServerConfig> servers;
};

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
    // does nothing else.
    void FailOn(std::string_view operation, int nthCall, CompletionCode code);

    // --- Directory inspection for tests. ---
    // A user's password and intruder lockout, by typed distinguished name.
    std::optional<std::string> PasswordOf(std::string_view userName) const;
    std::optional<bool> IsLockedOut(std::string_view userName) const;
    // Adds count users "User000001".. under container (typed name), for
    // benchmarks and large listings.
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
