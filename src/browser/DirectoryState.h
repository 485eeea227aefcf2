#pragma once

// The directory browser's shared state: the one directory context and the
// name of the container being shown, in typed form (currentContext,
// "OU=Sales.O=Corp" or "[Root]") and typeless form (localContext,
// "Sales.Corp"), and the completion code of the latest client call.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "netclient/NetClient.h"

namespace zelvane::browser {

constexpr std::size_t kContextBufferSize = 258;  // 257 characters and the NUL
using ContextBuffer = std::array<char, kContextBufferSize>;

struct DirectoryState {
    std::optional<netclient::ContextHandle> DirContext;  // empty: no context held
    ContextBuffer currentContext{};
    ContextBuffer localContext{};
    std::int32_t LastStatus = 0;
};

// A context buffer read as text: up to its first NUL, never more than 258.
inline std::string_view ContextText(const ContextBuffer& buffer) {
    std::size_t length = 0;
    while (length < buffer.size() && buffer[length] != '\0') ++length;
    return {buffer.data(), length};
}

}  // namespace zelvane::browser
