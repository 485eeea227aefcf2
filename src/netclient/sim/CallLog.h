#pragma once

// The embedded network's record of every client call, in order, and its
// fault plan: "the nth call of this operation, counted from now, fails with
// this code".

#include <optional>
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

class CallLog {
public:
    // Counts one call of operation against the plan: the code the call must
    // fail with, if its turn has come. A fault fires once.
    std::optional<CompletionCode> CountCall(std::string_view operation);
    void Record(std::string_view operation, std::vector<std::string> arguments,
                CompletionCode result);

    // nthCall is 1-based; raises std::invalid_argument when it is below 1.
    void FailOn(std::string_view operation, int nthCall, CompletionCode code);

    const std::vector<CallRecord>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    // Whether calls are kept (the fault plan counts them either way).
    void SetRecording(bool recording) { recording_ = recording; }

private:
    struct PlannedFault {
        std::string operation;
        int callsToGo = 0;
        CompletionCode code = 0;
    };
    std::vector<PlannedFault> faults_;
    std::vector<CallRecord> calls_;
    bool recording_ = true;
};

}  // namespace zelvane::netclient::sim
