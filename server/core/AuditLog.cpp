/*
 * Writes audit records as single text lines to a file or to standard error. Format builds the line
 * from a UTC timestamp to the second followed by key=value fields, with each text value passed
 * through Quoted. Write stamps the record with the injected clock and appends the line under a
 * mutex.
 */
#include "server/core/AuditLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace zelvane::server {

namespace {

// Puts a backslash before a quote or a backslash, and writes control bytes and DEL as \xNN in
// lowercase hex, so a newline (0x0a) becomes \x0a. Bytes from 0x80 up pass through unchanged.
std::string Quoted(const std::string& value) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xf]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}

}  // namespace

AuditLog::AuditLog(const std::string& path, Now now) : now_(std::move(now)) {
    if (path == "-") {
        // Standard error is borrowed, not owned: ownsFd_ stays false, so the destructor leaves it
        // open.
        fd_ = STDERR_FILENO;
        return;
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
    if (fd_ < 0)
        throw std::runtime_error("cannot open the audit file " + path + ": " +
                                 std::strerror(errno));
    ownsFd_ = true;
}

AuditLog::~AuditLog() {
    if (ownsFd_) ::close(fd_);
}

std::string AuditLog::Format(const AuditRecord& record, std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(stamp) + " event=" + record.event +
           " operator=" + Quoted(record.operatorName) + " target=" + Quoted(record.target) +
           " mode=" + Quoted(record.mode) + " status=" + std::to_string(record.status) +
           " result=" + Quoted(record.result);
}

bool AuditLog::Write(const AuditRecord& record) {
    // The line is built before the lock is taken, so only the writing itself is serialized.
    const std::string line = Format(record, now_()) + "\n";
    std::lock_guard lock(mutex_);
    // One write per line: with O_APPEND, lines of concurrent writers never
    // interleave.
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t written = ::write(fd_, line.data() + done, line.size() - done);
        if (written < 0) {
            // A write cut short by a signal is retried, and a partial write carries on from the
            // first unwritten byte.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace zelvane::server
