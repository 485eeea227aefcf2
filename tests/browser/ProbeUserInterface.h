#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "netclient/sim/EmbeddedNetwork.h"
#include "platform/UserInterface.h"
#include "support/ScriptedUserInterface.h"

namespace zelvane::browser::testing {

// The message box double that also notes, at every box, how many calls the
// network had received by then, so a test can tell what ran before and
// after the box.
class ProbeUserInterface final : public platform::UserInterface {
public:
    explicit ProbeUserInterface(const netclient::sim::EmbeddedNetwork& network)
        : network_(network) {}

    int ShowMessage(std::string_view text, platform::BoxKind kind, platform::BoxButtons buttons,
                    std::string_view title = {}) override;
    void SetCursor(int cursor) override { scripted_.SetCursor(cursor); }

    const zelvane::testing::ScriptedUserInterface& Scripted() const { return scripted_; }
    void ClearLog() { scripted_.ClearLog(); }
    // Calls the network had received when each box was shown.
    const std::vector<std::size_t>& CallsAtBoxes() const { return callsAtBoxes_; }

private:
    const netclient::sim::EmbeddedNetwork& network_;
    zelvane::testing::ScriptedUserInterface scripted_;
    std::vector<std::size_t> callsAtBoxes_;
};

}  // namespace zelvane::browser::testing
