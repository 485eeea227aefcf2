#pragma once

#include <stdexcept>
#include <string>

namespace zelvane::netclient::sim {

// Malformed LDIF; what() names the line number: "line 12: <reason>".
class LdifError : public std::runtime_error {
public:
    LdifError(int line, const std::string& reason);
    int Line() const { return line_; }

private:
    int line_;
};

}  // namespace zelvane::netclient::sim
