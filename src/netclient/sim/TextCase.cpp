/*
 * Lowers only the ASCII letters A to Z, byte by byte through FoldCase. Every other byte, including
 * each byte of a multi-byte character, compares unchanged.
 */
#include "netclient/sim/TextCase.h"

namespace zelvane::netclient::sim {

std::string Folded(std::string_view text) {
    std::string folded(text);
    for (char& c : folded) c = FoldCase(c);
    return folded;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

}  // namespace zelvane::netclient::sim
