/*
 * Splits the text of a reset request block into its four fields after checking the code and the
 * terminator. A bad mode is reported with the other fields already filled.
 */
#include "server/core/RequestText.h"

#include <string_view>

namespace zelvane::server {

ParsedRequest ParseResetRequest(const netclient::ResetBlock& block) {
    ParsedRequest parsed;
    if (netclient::GetLittleEndian32(block) != netclient::kResetRequestCode) {
        parsed.fault = RequestFault::kWrongCode;
        return parsed;
    }
    if (!netclient::BlockTextTerminated(block)) {
        parsed.fault = RequestFault::kNoTerminator;
        return parsed;
    }
    const std::string_view text = netclient::BlockText(block);
    const std::size_t firstComma = text.find(',');
    const std::size_t lastComma = text.rfind(',');
    if (firstComma == std::string_view::npos || lastComma == firstComma) {
        parsed.fault = RequestFault::kTooFewFields;
        return parsed;
    }
    // The mode's comma is the last one before lastComma, and it must lie after firstComma.
    // Example: in "a,b,c" it is firstComma itself, so a text with three fields is refused.
    const std::size_t modeComma = text.rfind(',', lastComma - 1);
    if (modeComma == std::string_view::npos || modeComma <= firstComma) {
        parsed.fault = RequestFault::kTooFewFields;
        return parsed;
    }
    ResetFields& fields = parsed.fields;
    fields.target = std::string(text.substr(0, firstComma));
    fields.password = Secret(text.substr(firstComma + 1, modeComma - firstComma - 1));
    fields.modeText = std::string(text.substr(modeComma + 1, lastComma - modeComma - 1));
    fields.requester = std::string(text.substr(lastComma + 1));
    if (fields.modeText == "1" || fields.modeText == "2" || fields.modeText == "3") {
        // Only the exact texts 1, 2 and 3 reach this point, so subtracting '0' from the single
        // character gives the mode.
        fields.mode = fields.modeText.front() - '0';
    } else {
        parsed.fault = RequestFault::kBadMode;
    }
    return parsed;
}

}  // namespace zelvane::server
