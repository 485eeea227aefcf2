#pragma once

// The network client interface: every directory, connection and locale
// operation the program performs goes through one NetClient. Each operation
// returns a 32-bit signed completion code, 0 for success. Implementations may
// fail at any call; callers never assume an in-memory tree: buffers are opaque
// handles and listings are paged through the iteration handle.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelvane::netclient {

using CompletionCode = std::int32_t;
using ContextHandle = std::uint32_t;     // a directory context
using ConnectionHandle = std::uint32_t;  // a connection to a server
using BufferHandle = std::uint32_t;      // a result buffer
using ExtensionId = std::uint32_t;       // a server extension's ID

constexpr CompletionCode kSuccess = 0;

// A handle value that no backend ever hands out: what callers pass when they
// hold no context, so that the call fails with codes::kInvalidHandle.
constexpr ContextHandle kNoContext = 0;

// Room that every name output gets: 256 characters and the terminator.
constexpr std::size_t kMaxNameChars = 256;
constexpr std::size_t kNameRoom = kMaxNameChars + 1;

// Size of the result buffers the listing asks for.
constexpr std::size_t kResultBufferSize = 4096;

// Iteration handle value that starts a listing, and that comes back after
// its last portion.
constexpr std::int32_t kNoMoreIterations = -1;

// Context keys.
constexpr std::int32_t kContextFlags = 1;  // value: std::uint32_t
constexpr std::int32_t kContextName = 3;   // value: text, room kNameRoom

// Context flag bit that asks the client to canonicalise names.
constexpr std::uint32_t kFlagCanonicalizeNames = 0x10;

// Name of the top of the tree.
inline constexpr char kRootName[] = "[Root]";

// Completion codes the client layer itself produces. Every backend maps its
// failures onto negative codes; these are the ones shared by all of them.
namespace codes {
constexpr CompletionCode kNotInitialized = -300;      // NWCallsInit has not run
constexpr CompletionCode kInvalidHandle = -322;       // unknown or freed handle
constexpr CompletionCode kBadArgument = -331;         // null or malformed argument
constexpr CompletionCode kNameTooLong = -337;         // a name longer than its room
constexpr CompletionCode kNoSuchEntry = -601;         // the named object does not exist
constexpr CompletionCode kNoSuchClass = -604;         // unknown class name
constexpr CompletionCode kBufferFull = -649;          // an object does not fit the buffer
constexpr CompletionCode kNoMoreEntries = -650;       // read past the last name of a buffer
constexpr CompletionCode kIllegalName = -314;         // a name that cannot be parsed
constexpr CompletionCode kServerUnknown = -880;       // no server of that name
constexpr CompletionCode kNoConnection = -881;        // no connection to that server
constexpr CompletionCode kExtensionNotFound = -882;   // extension not registered there
constexpr CompletionCode kRequestTooLarge = -883;     // request or reply room out of bounds
}  // namespace codes

// The record filled by ReadLocaleRecord. Only two 32-bit values of it are
// used: the ones at byte offsets 56 and 60.
struct LocaleRecord {
    unsigned char bytes[64] = {};
};
constexpr std::size_t kLocaleValueAt56 = 56;
constexpr std::size_t kLocaleValueAt60 = 60;

// What NWDSGetObjectName and NWDSReadObjectInfo can also report about an
// object. The program never reads it; backends fill what they know.
struct ObjectInfo {
    std::uint32_t objectFlags = 0;
    std::uint32_t subordinateCount = 0;
    char baseClass[33] = {};
};

class NetClient {
public:
    virtual ~NetClient() = default;

    // Why the client could not start or the latest call failed, in words for
    // the operator, where the backend knows more than its code says; empty
    // otherwise. Never holds a secret.
    virtual std::string LastErrorText() const { return {}; }

    // --- Locale set-up, once at start-up (results are not examined). ---
    virtual CompletionCode SelectLocale(std::int32_t country, const char* codePage) = 0;
    virtual CompletionCode ReadLocaleRecord(LocaleRecord* record) = 0;
    // Receives the record's values at offsets 60 and 56, in that order.
    virtual CompletionCode FinishLocaleSetUp(std::int32_t valueAt60, std::int32_t valueAt56) = 0;

    // --- Calls: client start, connections, server extensions. ---
    virtual CompletionCode NWCallsInit(void* reserved1, void* reserved2) = 0;
    virtual CompletionCode NWGetDefaultConnectionID(ConnectionHandle* connection) = 0;
    // 0 only if a connection to that server exists already.
    virtual CompletionCode FindConnection(const char* serverName, std::uint32_t flags,
                                          ConnectionHandle* connection) = 0;
    // Opens a new connection to the server.
    virtual CompletionCode Attach(const char* serverName, std::uint32_t flags,
                                  ConnectionHandle* connection) = 0;
    // 0 only if the server has the extension registered. queryData may be
    // null; the program never reads it.
    virtual CompletionCode LookUpExtension(ConnectionHandle connection, const char* extensionName,
                                           ExtensionId* extensionId, void* queryData,
                                           std::size_t queryDataSize) = 0;
    // Sends one request block and fills the reply block. *replyLength holds
    // the room on the way in and the length filled on the way out.
    virtual CompletionCode ExtensionRequest(ConnectionHandle connection, ExtensionId extensionId,
                                            const void* request, std::size_t requestLength,
                                            void* reply, std::size_t* replyLength) = 0;

    // --- Directory services. ---
    virtual CompletionCode NWDSCreateContextHandle(ContextHandle* context) = 0;
    // key kContextFlags: value is a std::uint32_t (valueSize >= 4);
    // key kContextName: value is text, room valueSize (>= kNameRoom).
    virtual CompletionCode NWDSGetContext(ContextHandle context, std::int32_t key, void* value,
                                          std::size_t valueSize) = 0;
    // key kContextFlags: value points to a std::uint32_t;
    // key kContextName: value is zero-terminated text.
    virtual CompletionCode NWDSSetContext(ContextHandle context, std::int32_t key,
                                          const void* value) = 0;
    virtual CompletionCode FreeContext(ContextHandle context) = 0;

    // Writes the object's complete typed distinguished name. info may be null.
    virtual CompletionCode NWDSReadObjectInfo(ContextHandle context, const char* objectName,
                                              char* distinguishedName, std::size_t nameRoom,
                                              ObjectInfo* info) = 0;
    virtual CompletionCode NWDSRemoveAllTypes(ContextHandle context, const char* typedName,
                                              char* typelessName, std::size_t nameRoom) = 0;
    virtual CompletionCode NWDSCanonicalizeName(ContextHandle context, const char* name,
                                                char* canonicalName, std::size_t nameRoom) = 0;
    virtual CompletionCode NWDSWhoAmI(ContextHandle context, char* objectName,
                                      std::size_t nameRoom) = 0;

    virtual CompletionCode NWDSAllocBuf(std::size_t size, BufferHandle* buffer) = 0;
    virtual CompletionCode FreeBuffer(BufferHandle buffer) = 0;

    // Fills buffer with the next portion of the container's subordinates of
    // that class. *iterationHandle: kNoMoreIterations starts; it comes back
    // as kNoMoreIterations after the last portion. subordinateName may be null.
    virtual CompletionCode NWDSListByClassAndName(ContextHandle context, const char* containerName,
                                                  const char* className,
                                                  const char* subordinateName,
                                                  std::int32_t* iterationHandle,
                                                  BufferHandle buffer) = 0;
    virtual CompletionCode NWDSGetObjectCount(ContextHandle context, BufferHandle buffer,
                                              std::int32_t* count) = 0;
    // Reads the next name of the buffer: the object's own name, typed
    // ("CN=Bob"), relative to the listed container. attributeCount and info
    // may be null.
    virtual CompletionCode NWDSGetObjectName(ContextHandle context, BufferHandle buffer,
                                             char* objectName, std::size_t nameRoom,
                                             std::uint32_t* attributeCount, ObjectInfo* info) = 0;
};

}  // namespace zelvane::netclient
