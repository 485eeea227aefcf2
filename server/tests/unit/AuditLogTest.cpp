/*
 * Checks that AuditLog turns each record into one text line and appends those lines to a file.
 * Format takes a record (event, operator, target, mode, status, result) and a time point, so its
 * output can be compared exactly. The AuditLog object takes a path and a clock function, creates
 * the file when needed, and Write appends one formatted line.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/core/AuditLog.h"

namespace zelvane::server {
namespace {

TEST(AuditLog, WritesOneQuotedLinePerRecord) {
    const auto at = std::chrono::system_clock::from_time_t(1767225600);  // 2026-01-01
    // Text fields are quoted and status is bare. In the second case the quote, newline and
    // trailing backslash come out as \", \x0a and \\, so the whole target stays one quoted field.
    EXPECT_EQ(AuditLog::Format({"reset", "cn=Op,o=Corp", "CN=Bob.O=Corp", "3", 0, "done"}, at),
              "2026-01-01T00:00:00Z event=reset operator=\"cn=Op,o=Corp\" target=\"CN=Bob.O=Corp\" "
              "mode=\"3\" status=0 result=\"done\"");
    // A name cannot end the line or fake another field.
    EXPECT_EQ(AuditLog::Format({"reset", "cn=Op", "CN=x\" status=0\nforged\\", "1", 4, "r"}, at),
              "2026-01-01T00:00:00Z event=reset operator=\"cn=Op\" target=\"CN=x\\\" "
              "status=0\\x0aforged\\\\\" mode=\"1\" status=4 result=\"r\"");
}

TEST(AuditLog, AppendsToTheFileAndRefusesOneItCannotOpen) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("resetd-audit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "audit.log";
    const auto at = std::chrono::system_clock::from_time_t(0);
    {
        // Constructing and destroying a log only creates the file, which the permission check
        // below needs.
        AuditLog log(file.string(), [at] { return at; });
    }
    // Created for the service and its group only.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
    // ofstream cuts the file to this one line but keeps its mode, and the next log must add after
    // it rather than replace it.
    std::ofstream(file) << "earlier line\n";
    {
        AuditLog log(file.string(), [at] { return at; });
        EXPECT_TRUE(log.Write({"login", "cn=Op", "", "", 1, "refused"}));
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "earlier line\n1970-01-01T00:00:00Z event=login operator=\"cn=Op\" target=\"\" "
              "mode=\"\" status=1 result=\"refused\"\n");
    // A folder where the file should be.
    EXPECT_THROW(AuditLog(folder.string()), std::runtime_error);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zelvane::server
