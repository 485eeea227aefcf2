/*
 * Converts between dotted name text and lists of NameComponent. ParseDottedName splits the text at
 * unescaped dots, strips a recognised type prefix and resolves escapes. FormatComponent and
 * FormatName escape the values again and join the components. RemoveTypes works on the raw text
 * alone, so escapes and unrecognised prefixes come through it unchanged.
 */
#include "netclient/sim/DottedName.h"

#include "netclient/NetClient.h"
#include "netclient/sim/TextCase.h"

namespace zelvane::netclient::sim {

namespace {

// The raw text of each component (escapes kept), split at unescaped dots.
// A trailing lone backslash makes the name unparsable.
std::optional<std::vector<std::string_view>> SplitComponents(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // A backslash swallows the next character, so "J\.Smith.Corp" splits into "J\.Smith" and
    // "Corp".
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '\\') {
            if (i + 1 == name.size()) return std::nullopt;
            ++i;
        } else if (name[i] == '.') {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last part is always pushed, so "" gives one empty part and "Bob." ends in an empty part;
    // ParseDottedName rejects both.
    parts.push_back(name.substr(start));
    return parts;
}

// Position of the first unescaped "=" in a component, if any.
std::optional<std::size_t> FindTypeSeparator(std::string_view raw) {
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\') {
            // Skips the escaped character, so "\=" is never taken for the separator.
            ++i;
        } else if (raw[i] == '=') {
            return i;
        }
    }
    return std::nullopt;
}

std::string Unescape(std::string_view raw) {
    std::string value;
    value.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end is kept as a literal. ParseDottedName never passes one here,
        // because SplitComponents rejects a trailing lone backslash.
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value.push_back(raw[i]);
    }
    return value;
}

}  // namespace

bool IsRootName(std::string_view name) {
    return EqualsIgnoringCase(name, kRootName);
}

std::optional<std::vector<NameComponent>> ParseDottedName(std::string_view name) {
    // "[Root]" in any letter case gives the empty list, which stands for the top itself.
    if (IsRootName(name)) return std::vector<NameComponent>{};
    const auto parts = SplitComponents(name);
    if (!parts) return std::nullopt;
    std::vector<std::string_view> raws = *parts;
    // "[Root]" is dropped only when it trails other components: "CN=Bob.[Root]" parses as the
    // single component CN=Bob.
    if (raws.size() > 1 && IsRootName(raws.back())) raws.pop_back();

    std::vector<NameComponent> components;
    components.reserve(raws.size());
    for (std::string_view raw : raws) {
        NameComponent component;
        std::string_view valueText = raw;
        if (const auto separator = FindTypeSeparator(raw)) {
            // A prefix that is not a naming type makes the whole name fail; it is not read as part
            // of the value.
            component.type = ClassFromAbbreviation(raw.substr(0, *separator));
            if (!component.type) return std::nullopt;
            valueText = raw.substr(*separator + 1);
        }
        // Rejects empty components and a type with no value, such as "CN=".
        if (valueText.empty()) return std::nullopt;
        component.value = Unescape(valueText);
        components.push_back(std::move(component));
    }
    return components;
}

std::string EscapeValue(std::string_view value) {
    std::string escaped;
    escaped.reserve(value.size() + 2);
    for (char c : value) {
        // Escapes exactly the three characters that SplitComponents, FindTypeSeparator and
        // Unescape treat specially.
        if (c == '.' || c == '=' || c == '\\') escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

std::string FormatComponent(const NameComponent& component) {
    std::string text;
    if (component.type) {
        text.append(TypeAbbreviation(*component.type));
        text.push_back('=');
    }
    text.append(EscapeValue(component.value));
    return text;
}

std::string FormatName(const std::vector<NameComponent>& components) {
    // Example: {CN Bob, OU Sales} becomes "CN=Bob.OU=Sales".
    if (components.empty()) return kRootName;
    std::string text;
    for (const NameComponent& component : components) {
        if (!text.empty()) text.push_back('.');
        text.append(FormatComponent(component));
    }
    return text;
}

std::string RemoveTypes(std::string_view name) {
    std::string typeless;
    typeless.reserve(name.size());
    std::size_t start = 0;
    // Walks the components as text; a component whose text before its first
    // unescaped "=" is a naming type loses that prefix.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        const bool atEnd = i == name.size();
        if (!atEnd && name[i] == '\\') {
            // Escapes are stepped over but kept in the output; a lone trailing backslash is copied
            // as it is.
            if (i + 1 < name.size()) ++i;
            continue;
        }
        if (!atEnd && name[i] != '.') continue;
        std::string_view raw = name.substr(start, i - start);
        if (const auto separator = FindTypeSeparator(raw)) {
            // Example: "OU=Sales.O=Corp" gives "Sales.Corp". A component whose prefix is not a
            // naming type keeps its "=" and everything else.
            if (ClassFromAbbreviation(raw.substr(0, *separator))) raw.remove_prefix(*separator + 1);
        }
        typeless.append(raw);
        if (!atEnd) typeless.push_back('.');
        start = i + 1;
    }
    return typeless;
}

}  // namespace zelvane::netclient::sim
