#pragma once

// The blocks exchanged with the reset service's extension
// ("PelkorClientServer"): one 260-byte request, one 260-byte reply. Shared
// by the client side and by every implementation of the service.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zelvane::netclient {

inline constexpr char kResetExtensionName[] = "PelkorClientServer";

constexpr std::size_t kResetBlockSize = 260;
constexpr std::size_t kResetTextOffset = 4;
constexpr std::size_t kResetTextRoom = kResetBlockSize - kResetTextOffset;  // 256
constexpr std::size_t kResetTextMaxChars = kResetTextRoom - 1;              // 255
constexpr std::uint32_t kResetRequestCode = 0x1111;

// ResetRequest: offset 0, the request code (32-bit little-endian); offset 4,
// the zero-terminated text "target,password,mode,requester".
// ResetReply: offset 0, the status (32-bit little-endian, 0 = reset done);
// offset 4, a zero-terminated message for the operator.
using ResetBlock = std::array<unsigned char, kResetBlockSize>;

inline void PutLittleEndian32(ResetBlock& block, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) block[i] = static_cast<unsigned char>(value >> (8 * i));
}

inline std::uint32_t GetLittleEndian32(const ResetBlock& block) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{block[i]} << (8 * i);
    return value;
}

// The text at offset 4: up to its terminator, and never more than
// kResetTextMaxChars characters when no terminator comes earlier.
inline std::string_view BlockText(const ResetBlock& block) {
    const char* text = reinterpret_cast<const char*>(block.data() + kResetTextOffset);
    const void* nul = std::memchr(text, 0, kResetTextMaxChars);
    return {text, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text)
                      : kResetTextMaxChars};
}

// True when the text at offset 4 has its terminator inside the block.
inline bool BlockTextTerminated(const ResetBlock& block) {
    return std::memchr(block.data() + kResetTextOffset, 0, kResetTextRoom) != nullptr;
}

}  // namespace zelvane::netclient
