#include "shell/LocaleSetUp.h"

#include <cstdint>
#include <cstring>

namespace zelvane::shell {

namespace {

// The record's bytes are not aligned for a 32-bit read: copy them out.
std::int32_t ValueAt(const netclient::LocaleRecord& record, std::size_t offset) {
    static_assert(sizeof(record.bytes) >= netclient::kLocaleValueAt60 + sizeof(std::int32_t));
    std::int32_t value = 0;
    std::memcpy(&value, record.bytes + offset, sizeof value);
    return value;
}

}  // namespace

void SetUpLocale(netclient::NetClient& client) {
    client.SelectLocale(0, "");
    netclient::LocaleRecord record;
    client.ReadLocaleRecord(&record);
    client.FinishLocaleSetUp(ValueAt(record, netclient::kLocaleValueAt60),
                             ValueAt(record, netclient::kLocaleValueAt56));
}

}  // namespace zelvane::shell
