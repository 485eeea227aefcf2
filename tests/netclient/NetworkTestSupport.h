#pragma once

// Helpers for driving the embedded network the way the program does.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "netclient/sim/EmbeddedNetwork.h"

namespace zelvane::netclient::sim::testing {

// A network over that LDIF, with the operator "CN=Admin.O=Corp", the
// default context "O=Corp" and the servers "FS1" (reset service, default
// connection) and "FS2".
std::unique_ptr<EmbeddedNetwork> NetworkOf(std::string_view ldif);

// A context set up as the program sets it: name context "[Root]".
ContextHandle OpenRootContext(EmbeddedNetwork& network);

struct Listing {
    std::vector<std::string> names;    // as NWDSGetObjectName gives them
    std::vector<std::int32_t> counts;  // objects per portion
    CompletionCode result = kSuccess;  // the first failing call's code
};

// Lists one class of a container through one buffer of bufferSize bytes,
// portion by portion, as the program does.
Listing ListClass(EmbeddedNetwork& network, ContextHandle context, const std::string& container,
                  const std::string& className, std::size_t bufferSize = kResultBufferSize);

// The text a call wrote into a name output.
std::string NameFrom(const std::vector<char>& room);

}  // namespace zelvane::netclient::sim::testing
