#pragma once

// The audit trail: one line per login and per request, with the time (UTC),
// the operator, the target, the mode and the result. Values are quoted and
// escaped, so a name cannot forge a line. No password ever reaches it: the
// fields it takes have none.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace zelvane::server {

struct AuditRecord {
    std::string event;         // "login" or "reset"
    std::string operatorName;  // the operator's DN as presented
    std::string target;        // the target as sent, empty when unread
    std::string mode;          // as sent, empty when unread
    std::uint32_t status = 0;
    std::string result;  // the reply's message, or "done"
};

class AuditLog {
public:
    using Now = std::function<std::chrono::system_clock::time_point()>;

    // "-" writes to standard error (the journal under systemd); otherwise
    // the file is opened for appending, and created with mode 0640.
    // Raises std::runtime_error when it cannot be opened.
    explicit AuditLog(const std::string& path, Now now = &std::chrono::system_clock::now);
    ~AuditLog();
    AuditLog(const AuditLog&) = delete;
    AuditLog& operator=(const AuditLog&) = delete;

    // False when the line could not be written whole.
    bool Write(const AuditRecord& record);

    // The line Write would write, without its newline.
    static std::string Format(const AuditRecord& record, std::chrono::system_clock::time_point at);

private:
    int fd_ = -1;
    bool ownsFd_ = false;
    Now now_;
    std::mutex mutex_;
};

}  // namespace zelvane::server
