#pragma once

// The program's one integer parser: the syntax of settings values, the
// password length edits and the kind tags.
//
// Any run of leading spaces is skipped; then either an optional "+" or "-"
// and one or more decimal digits whose value lies in the signed 32-bit range,
// or "$" and one or more hexadecimal digits (either case) whose value fits in
// 32 bits and is taken as a 32-bit pattern ($FFFFFFFF is -1). Leading zeros
// are allowed; no sign before "$"; nothing may follow the digits.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvane::platform {

std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace zelvane::platform
