// libFuzzer target for everything the service reads from the network before
// it trusts anything: frame headers, payloads, the request block and the
// names inside it. Besides "no crash", it checks what the parsers promise.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "netclient/ResetProtocol.h"
#include "server/core/EntryName.h"
#include "server/core/RequestText.h"
#include "server/wire/Frame.h"

namespace {

// Aborting turns a broken parser promise into a crash, which libFuzzer reports together with the
// input that caused it.
void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zelvane::server;
    using namespace zelvane::netclient;

    // Headers are only tried when the input holds a whole one; any header that decodes without
    // fault must announce a length within the limit MaxPayloadFor gives for its first byte, and
    // dereferencing that result requires it to be set for every such byte.
    if (size >= wire::kHeaderSize) {
        unsigned char header[wire::kHeaderSize];
        std::memcpy(header, data, sizeof header);
        wire::FrameHeader decoded;
        if (wire::DecodeHeader(header, &decoded) == wire::HeaderFault::kNone)
            Require(decoded.length <= *wire::MaxPayloadFor(header[0]));
    }

    // The same bytes are offered as every payload kind; login and request must round-trip, so
    // re-encoding the decoded values has to give back exactly the input bytes.
    const std::vector<unsigned char> payload(data, data + size);
    if (const auto login = wire::DecodeLogin(payload)) {
        // A decoded login must carry a non-empty dn and password, each within its byte limit.
        Require(!login->dn.empty() && login->dn.size() <= wire::kMaxDnBytes);
        Require(!login->password.empty() && login->password.size() <= wire::kMaxPasswordBytes);
        Require(wire::EncodeLogin(login->dn, login->password) == payload);
    }
    (void)wire::DecodeStatus(payload);
    (void)wire::DecodeLookUpReply(payload);
    if (const auto request = wire::DecodeRequest(payload))
        Require(wire::EncodeRequest(request->extensionId, request->block) == payload);

    // The block starts zeroed, so shorter input leaves zeros after it and longer input is cut at
    // the block's size.
    ResetBlock block{};
    std::memcpy(block.data(), data, size < block.size() ? size : block.size());
    const ParsedRequest parsed = ParseResetRequest(block);
    if (parsed.fault == RequestFault::kNone) {
        Require(parsed.fields.mode >= 1 && parsed.fields.mode <= 3);
        Require(parsed.fields.target.find(',') == std::string::npos);
        Require(parsed.fields.requester.find(',') == std::string::npos);
        // The three added characters are the commas between the four fields, so a parsed request
        // always fits the text area it came from.
        Require(parsed.fields.target.size() + parsed.fields.password.Reveal().size() +
                    parsed.fields.requester.size() + 3 <=
                kResetTextMaxChars);
    }

    // The raw bytes, zero bytes included, are read as text for the two name parsers.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Whatever we read as a name must come back the same through its DN.
    if (const auto dotted = ParseDottedName(text)) {
        const auto again = ParseDn(FormatDn(*dotted));
        Require(again && SameEntry(*again, *dotted));
    }
    // A parsed DN must survive formatting and parsing again, and must lie within itself.
    if (const auto dn = ParseDn(text)) {
        const auto again = ParseDn(FormatDn(*dn));
        Require(again && SameEntry(*again, *dn));
        Require(IsWithin(*dn, *dn));
    }
    return 0;
}
