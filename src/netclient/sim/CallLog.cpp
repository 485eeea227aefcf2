/*
 * Plans faults and records simulated calls. FailOn queues a code for the nth later call of an
 * operation. CountCall counts each call against those plans, and Record keeps calls while
 * recording_ is on.
 */
#include "netclient/sim/CallLog.h"

#include <stdexcept>

namespace zelvane::netclient::sim {

std::optional<CompletionCode> CallLog::CountCall(std::string_view operation) {
    std::optional<CompletionCode> code;
    for (auto fault = faults_.begin(); fault != faults_.end();) {
        // Every matching plan counts down, even after a code is chosen. For example, after
        // FailOn("Open", 2, X), the first call returns nothing and the second returns X and drops
        // the plan.
        if (fault->operation == operation && --fault->callsToGo == 0) {
            // Two faults due on the same call: the one planned first wins.
            if (!code) code = fault->code;
            fault = faults_.erase(fault);
        } else {
            ++fault;
        }
    }
    return code;
}

void CallLog::Record(std::string_view operation, std::vector<std::string> arguments,
                     CompletionCode result) {
    if (!recording_) return;
    calls_.push_back({std::string(operation), std::move(arguments), result});
}

void CallLog::FailOn(std::string_view operation, int nthCall, CompletionCode code) {
    // A call number below 1 would start the countdown at or below zero, so the fault could never
    // come due.
    if (nthCall < 1) throw std::invalid_argument("a fault needs a call number of 1 or more");
    faults_.push_back({std::string(operation), nthCall, code});
}

}  // namespace zelvane::netclient::sim
