#pragma once

// The client interface over a real directory: names, contexts and listings
// through LDAP (LdapConnection), with the operator's stored login. Typed
// dotted names map to DNs both ways; "[Root]" lists the directory's naming
// contexts. Listings are paged searches: the iteration handle carries one
// listing forward, and each result buffer holds as many names as fit.
//
// Connections to servers go to the reset services that client.conf's
// [Servers] names, over their own TLS transport, logged in with the same
// stored login; the first server listed is the default connection's.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netclient/NetClient.h"
#include "netclient/ldap/ClientConfig.h"
#include "netclient/ldap/DirectoryName.h"
#include "netclient/ldap/LdapConnection.h"
#include "netclient/transport/ResetServicePool.h"

namespace zelvane::netclient::ldap {

class LdapClient final : public NetClient {
public:
    // The login is read from configFolder when NWCallsInit runs.
    LdapClient(ClientConfig config, std::filesystem::path configFolder);
    // A client whose configuration could not be used: NWCallsInit fails
    // with codes::kBadConfiguration and LastErrorText() says why.
    static std::unique_ptr<LdapClient> Unusable(std::string reason);
    ~LdapClient() override;

    // Why the latest failing call failed, in words for the operator (never
    // a password); empty after a success of NWCallsInit.
    std::string LastErrorText() const override { return lastErrorText_; }
    // The URI of the server in use, empty when not connected.
    std::string ConnectedUri() const;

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
    struct Context {
        std::uint32_t flags = 0x17;
        std::string nameContext;
    };
    // A result buffer: its bytes hold a 4-byte count, then one record per
    // name (2-byte length, the name's bytes).
    struct Buffer {
        std::vector<unsigned char> bytes;
        std::size_t used = 0;
        std::uint32_t count = 0;
        std::uint32_t read = 0;
        std::size_t readOffset = 0;
        std::string className;
    };
    // One listing in progress: the names fetched and not yet handed out,
    // and where the server's paging stands.
    struct Listing {
        std::string baseDn;
        std::string filter;
        std::string subordinatePattern;
        std::string className;
        std::string cookie;
        bool morePages = true;
        std::deque<std::string> pending;
    };

    struct UnusableTag {};
    LdapClient(UnusableTag, std::string reason);

    CompletionCode Fail(CompletionCode code, std::string text);
    CompletionCode AttachServer(const std::string& serverName, ConnectionHandle* connection);
    Context* FindContext(ContextHandle handle);
    // name made complete: a name not starting with "." is relative to the
    // context's name context, as the client reads names.
    std::optional<DirectoryName> CompleteName(const Context& context, const char* name) const;
    // Connects and binds if there is no live connection.
    CompletionCode EnsureConnected();
    // Finds the entry a (possibly typeless) complete name stands for; its
    // DN as the directory spells it.
    CompletionCode Resolve(const DirectoryName& name, std::string* entryDn);
    CompletionCode ResolveOnce(const DirectoryName& name, std::string* entryDn);
    CompletionCode FetchRootListing(Listing& listing, const std::string& objectClass);
    CompletionCode FetchNextPage(Listing& listing);
    void Accept(Listing& listing, std::string_view dn);
    bool Append(Buffer& buffer, const std::string& name);

    std::optional<ClientConfig> config_;
    std::filesystem::path configFolder_;
    std::unique_ptr<LdapConnection> connection_;
    std::unique_ptr<transport::ResetServicePool> services_;
    bool initialized_ = false;
    std::string bindDn_;
    std::string password_;
    std::string lastErrorText_;

    std::map<ContextHandle, Context> contexts_;
    ContextHandle nextContext_ = 1;
    std::map<BufferHandle, Buffer> buffers_;
    BufferHandle nextBuffer_ = 1;
    std::map<std::int32_t, Listing> listings_;
    std::int32_t nextListing_ = 1;
};

// The backend the configuration in configFolder asks for: nothing when there
// is no client.conf (the embedded network serves), an LdapClient otherwise.
// A client.conf that cannot be used gives a client whose NWCallsInit fails
// with codes::kBadConfiguration; *error (if given) then holds the reason.
std::unique_ptr<NetClient> OpenConfiguredClient(const std::filesystem::path& configFolder,
                                                std::string* error);

}  // namespace zelvane::netclient::ldap
