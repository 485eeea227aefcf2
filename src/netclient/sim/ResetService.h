#pragma once

// The reset service as it runs on a server, behind the extension
// "PelkorClientServer": it reads one ResetRequest block, checks it as a
// real service must, sets the password and/or clears the intruder lockout,
// and answers with a ResetReply block. Its messages never hold the
// password.

#include <cstdint>
#include <string_view>

#include "netclient/ResetProtocol.h"
#include "netclient/sim/DirectoryTree.h"

namespace zelvane::netclient::sim {

class ResetService {
public:
    // Reply statuses; 0 means the user was reset.
    static constexpr std::uint32_t kStatusDone = 0;
    static constexpr std::uint32_t kStatusMalformed = 1;
    static constexpr std::uint32_t kStatusForgedRequester = 2;
    static constexpr std::uint32_t kStatusBadMode = 3;
    static constexpr std::uint32_t kStatusNoSuchUser = 4;
    static constexpr std::uint32_t kStatusNotAUser = 5;
    static constexpr std::uint32_t kStatusEmptyPassword = 6;

    explicit ResetService(DirectoryTree& tree);

    // Answers a request that came on a connection logged in as identity
    // (a complete typed name).
    ResetBlock Handle(const ResetBlock& request, std::string_view identity);

private:
    DirectoryTree& tree_;
};

}  // namespace zelvane::netclient::sim
