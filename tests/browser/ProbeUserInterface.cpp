/*
 * Records how many network calls had been made before each box, then leaves the box itself to the
 * scripted double.
 */
#include "ProbeUserInterface.h"

namespace zelvane::browser::testing {

int ProbeUserInterface::ShowMessage(std::string_view text, platform::BoxKind kind,
                                    platform::BoxButtons buttons, std::string_view title) {
    callsAtBoxes_.push_back(network_.Calls().size());
    return scripted_.ShowMessage(text, kind, buttons, title);
}

}  // namespace zelvane::browser::testing
