/*
 * Builds the what() text by putting "line N: " before the reason, and keeps N for Line().
 */
#include "netclient/sim/LdifError.h"

namespace zelvane::netclient::sim {

LdifError::LdifError(int line, const std::string& reason)
    : std::runtime_error("line " + std::to_string(line) + ": " + reason), line_(line) {}

}  // namespace zelvane::netclient::sim
