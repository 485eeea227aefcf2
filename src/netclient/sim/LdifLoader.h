#pragma once

// Reads a directory from LDIF: records separated by blank lines, each
// starting with "dn: cn=Bob,ou=Sales,o=Corp"; "#" comment lines; lines
// that start with one space continue the line before; "attr:: value" for
// base64 values. objectClass picks the class (country, organization,
// organizationalUnit, or a person class for users; "top" is ignored);
// users carry userPassword and lockedByIntruder (TRUE or FALSE); other
// attributes are ignored. A parent must come before its children.

#include <string_view>

#include "netclient/sim/DirectoryTree.h"
#include "netclient/sim/LdifError.h"

namespace zelvane::netclient::sim {

class LdifLoader {
public:
    // Adds every record to tree. Raises LdifError, naming the line, on the
    // first fault; the records before it stay added.
    static void Load(std::string_view ldif, DirectoryTree& tree);
};

}  // namespace zelvane::netclient::sim
