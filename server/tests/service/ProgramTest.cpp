// The program's own command line: --check, and what it says when it cannot
// start.

#include <filesystem>

#include "ServiceEnvironment.h"

namespace zelvane::server::testing {
namespace {

TEST_F(ServiceTest, ChecksItsConfigurationAndSaysWhatIsWrong) {
    StartDaemon();
    const std::string config = daemon_->ConfigFile().string();
    std::string output;
    // A usable file exits 0 and prints one line that names the file it read.
    EXPECT_EQ(RunResetd({"--config", config, "--check"}, &output), 0);
    EXPECT_EQ(output, "zelvane-resetd: " + config + " is usable\n");

    std::string text = ReadText(config);
    // The 12 characters of "Kind=ppolicy" are replaced by "Kind=nds", which leaves the rest of the
    // file valid, so the bad Kind is the only error --check can report.
    text.replace(text.find("Kind=ppolicy"), 12, "Kind=nds");
    const auto broken = Scratch().Path() / "broken.conf";
    WriteText(broken, text);
    EXPECT_EQ(RunResetd({"--config", broken.string(), "--check"}, &output), 1);
    EXPECT_NE(output.find("zelvane-resetd: " + broken.string() + ":"), std::string::npos) << output;
    EXPECT_NE(output.find(": Kind must be ppolicy or intruder"), std::string::npos) << output;

    // An unreadable file exits 1 even without --check, while an unknown option exits 2 and prints
    // the usage line.
    EXPECT_EQ(RunResetd({"--config", (Scratch().Path() / "missing.conf").string()}, &output), 1);
    EXPECT_NE(output.find("missing.conf: cannot be read"), std::string::npos) << output;
    EXPECT_EQ(RunResetd({"--verbose"}, &output), 2);
    EXPECT_EQ(output, "usage: zelvane-resetd [--config FILE] [--check]\n");
}

}  // namespace
}  // namespace zelvane::server::testing
