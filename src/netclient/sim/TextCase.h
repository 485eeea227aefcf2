#pragma once

// Directory names compare without regard to the case of the letters a to z;
// every other byte compares as it is.

#include <string>
#include <string_view>

namespace zelvane::netclient::sim {

constexpr char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string Folded(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zelvane::netclient::sim
