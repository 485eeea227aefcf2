/*
 * Maps each box kind to the title a box carries when none is given.
 */
#include "platform/UserInterface.h"

namespace zelvane::platform {

std::string_view BoxTitle(BoxKind kind) {
    switch (kind) {
        case BoxKind::Error:
            return "Error";
        case BoxKind::Information:
            return "Information";
        case BoxKind::Warning:
            return "Warning";
    }
    // A value outside the three enumerators falls back to "Error".
    return "Error";
}

}  // namespace zelvane::platform
