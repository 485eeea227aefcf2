#pragma once

// Dotted directory names, leaf first: "CN=Bob.OU=Sales.O=Corp" (typed),
// "Bob.Sales.Corp" (typeless), or a mixture; "[Root]" names the top. Inside
// a value, "\." stands for a dot, "\=" for an equals sign and "\\" for a
// backslash.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "netclient/sim/ObjectClass.h"

namespace zelvane::netclient::sim {

struct NameComponent {
    std::optional<ObjectClass> type;  // none: typeless
    std::string value;                // escapes resolved
};

// The components, leaf first; empty for "[Root]" (any letter case), and a
// trailing "[Root]" component is dropped. Nothing for a name that cannot be
// parsed: empty, an empty component, a lone backslash at the end, or an
// unescaped "=" after something that is not a naming type.
std::optional<std::vector<NameComponent>> ParseDottedName(std::string_view name);

bool IsRootName(std::string_view name);

// The value with ".", "=" and "\" escaped.
std::string EscapeValue(std::string_view value);
// "CN=J\.Smith"; the bare escaped value when the component is typeless.
std::string FormatComponent(const NameComponent& component);
// Components joined with "." (leaf first); "[Root]" when there are none.
std::string FormatName(const std::vector<NameComponent>& components);

// Drops the naming type of every component ("OU=Sales.O=Corp" ->
// "Sales.Corp"). Pure text work: escapes and everything else stay as they
// are, and the name need not exist.
std::string RemoveTypes(std::string_view name);

}  // namespace zelvane::netclient::sim
