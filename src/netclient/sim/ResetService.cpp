/*
 * Runs the server side of a reset. Handle checks the block's request code and terminator, and
 * splits its text into target, password, mode and requester. It then checks these in a fixed
 * order: requester, mode, whether the target exists, whether it is a user, and whether the
 * password is empty. Only after all of them pass does it change the tree. Any message that quotes
 * request text passes through WithoutPassword. The mode is a bit set: 1 sets the password, 2
 * clears the lockout, and 3 does both.
 */
#include "netclient/sim/ResetService.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "netclient/sim/DottedName.h"
#include "netclient/sim/TextCase.h"

namespace zelvane::netclient::sim {

namespace {

constexpr char kMalformed[] = "The request is malformed.";
constexpr char kRefused[] = "The request was refused.";

// Starts from a zeroed block, writes status as the leading 32-bit little-endian word and copies at
// most kResetTextMaxChars of message at kResetTextOffset. Longer messages are cut, and an empty
// message leaves the text area all zero.
ResetBlock Reply(std::uint32_t status, std::string_view message) {
    ResetBlock block{};
    PutLittleEndian32(block, status);
    const std::size_t length = std::min(message.size(), kResetTextMaxChars);
    if (length > 0) std::memcpy(block.data() + kResetTextOffset, message.data(), length);
    return block;
}

// A message that quotes a name must still not show the password, should the
// password happen to be part of that name.
std::string WithoutPassword(std::string message, std::string_view password) {
    // There is nothing to hide when the password is empty or does not appear in the message.
    if (password.empty() || message.find(password) == std::string::npos) return message;
    // Otherwise the generic refusal is sent instead, unless the password appears in that too. Then
    // the text is empty: a password of "refused" gives an empty message.
    if (std::string_view(kRefused).find(password) == std::string_view::npos) return kRefused;
    return {};
}

// Only an all-digit mode of 1 to 10 characters is quoted back; any other mode text gets the fixed
// wording.
bool IsShortNumber(std::string_view text) {
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ResetService::ResetService(DirectoryTree& tree) : tree_(tree) {}

ResetBlock ResetService::Handle(const ResetBlock& request, std::string_view identity) {
    // The block is rejected before its text is read as a string if the code differs or no
    // terminator is present.
    if (GetLittleEndian32(request) != kResetRequestCode || !BlockTextTerminated(request)) {
        return Reply(kStatusMalformed, kMalformed);
    }
    // "target,password,mode,requester": the password sits between the first
    // comma and the comma before the mode, and may hold commas itself.
    const std::string_view text = BlockText(request);
    // The target cannot hold a comma and neither can the requester. For "T,a,b,1,R", firstComma is
    // 1 and lastComma is 7.
    const std::size_t firstComma = text.find(',');
    const std::size_t lastComma = text.rfind(',');
    // With no comma, or only one, there is no room for four fields.
    if (firstComma == std::string_view::npos || lastComma == firstComma) {
        return Reply(kStatusMalformed, kMalformed);
    }
    // At least three commas: the one before the mode lies after the first.
    const std::size_t modeComma = text.rfind(',', lastComma - 1);
    // With exactly two commas the search lands back on the first one, so the request is malformed.
    if (modeComma <= firstComma) return Reply(kStatusMalformed, kMalformed);
    const std::string_view target = text.substr(0, firstComma);
    const std::string_view password = text.substr(firstComma + 1, modeComma - firstComma - 1);
    const std::string_view modeText = text.substr(modeComma + 1, lastComma - modeComma - 1);
    const std::string_view requester = text.substr(lastComma + 1);

    // The requester field must name the identity logged in on this connection, ignoring the case
    // of A to Z.
    if (!EqualsIgnoringCase(requester, identity)) {
        return Reply(kStatusForgedRequester,
                     WithoutPassword("The request was refused: the requester is not the operator "
                                     "logged in on this connection.",
                                     password));
    }
    if (modeText != "1" && modeText != "2" && modeText != "3") {
        const std::string message =
            IsShortNumber(modeText)
                ? "The request was refused: mode " + std::string(modeText) + " is not 1, 2 or 3."
                : std::string(
                      "The request was refused: the mode is not 1, 2 "
                      "or 3.");
        return Reply(kStatusBadMode, WithoutPassword(message, password));
    }
    // At this point modeText is exactly "1", "2" or "3", so this gives 1 to 3.
    const int mode = modeText.front() - '0';

    const auto components = ParseDottedName(target);
    // A target that does not parse and one that does not resolve both get the no-such-user status.
    const auto found = components ? tree_.Resolve(*components) : std::nullopt;
    if (!found) {
        return Reply(
            kStatusNoSuchUser,
            WithoutPassword("The user \"" + std::string(target) + "\" does not exist.", password));
    }
    if (tree_.ClassOf(*found) != ObjectClass::kUser) {
        return Reply(
            kStatusNotAUser,
            WithoutPassword("The object \"" + std::string(target) + "\" is not a user.", password));
    }
    // This is checked after the target, so mode 2 with an empty password is accepted. The password
    // matters only when bit 1 is set. This message quotes nothing, so it skips WithoutPassword.
    if ((mode & 1) != 0 && password.empty()) {
        return Reply(kStatusEmptyPassword, "The request was refused: the new password is empty.");
    }

    // For mode 3 the password is set first and then the lockout is cleared. The success reply
    // carries status 0 and no text.
    if ((mode & 1) != 0) tree_.SetPassword(*found, std::string(password));
    if ((mode & 2) != 0) tree_.SetLockedOut(*found, false);
    return Reply(kStatusDone, {});
}

}  // namespace zelvane::netclient::sim
