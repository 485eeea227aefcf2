// The password is typed with echo off on a terminal, and the terminal is
// left as it was.

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <sstream>
#include <streambuf>

#include "netclient/ldap/LoginCommand.h"

namespace zelvane::netclient::ldap {
namespace {

// Input that notes, when the reader first asks for characters, whether
// standard input echoes at that moment.
class EchoProbe final : public std::streambuf {
public:
    // Starts true so that a reader that never reads from this buffer leaves the check failing.
    bool echoWhileReading = true;

protected:
    // Called when the istream first needs characters, which is while the reader is reading; the
    // ECHO flag of standard input is noted then. The line is served once, then end of input.
    int_type underflow() override {
        if (served_) return traits_type::eof();
        termios now{};
        ::tcgetattr(STDIN_FILENO, &now);
        echoWhileReading = (now.c_lflag & ECHO) != 0;
        served_ = true;
        // The end leaves out the terminating NUL, so the eight characters up to and including the
        // newline are served.
        setg(line_, line_, line_ + sizeof(line_) - 1);
        return traits_type::to_int_type(*gptr());
    }

private:
    char line_[9] = "s3cr3t!\n";
    bool served_ = false;
};

// Standard input on a new pseudo-terminal for the test's length.
class PseudoTerminalInput {
public:
    PseudoTerminalInput() {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        termios settings{};
        ::tcgetattr(slave_, &settings);
        // Echo is forced on so the test can see it turned off and then put back.
        settings.c_lflag |= ECHO;
        ::tcsetattr(slave_, TCSANOW, &settings);
        // Standard input is kept in saved_ and replaced by the terminal's slave side for the
        // reader to change.
        saved_ = ::dup(STDIN_FILENO);
        ::dup2(slave_, STDIN_FILENO);
    }
    ~PseudoTerminalInput() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
        ::close(slave_);
        ::close(master_);
    }
    // Reads the slave directly; it is the same terminal that standard input names.
    bool Echoes() const {
        termios settings{};
        ::tcgetattr(slave_, &settings);
        return (settings.c_lflag & ECHO) != 0;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    int saved_ = -1;
};

TEST(TerminalPasswordReader, TurnsEchoOffWhileReadingAndBackOnAfter) {
    PseudoTerminalInput terminal;
    EchoProbe probe;
    std::istream in(&probe);
    std::ostringstream out;
    TerminalPasswordReader reader;
    // Text comes from in, while echo is changed on standard input, which is the pseudo-terminal
    // here.
    const auto password = reader.Read("Password: ", in, out);
    // The newline is stripped from the password.
    EXPECT_EQ(password, std::optional<std::string>("s3cr3t!"));
    EXPECT_FALSE(probe.echoWhileReading);
    EXPECT_TRUE(terminal.Echoes());
    EXPECT_EQ(out.str(), "Password: ");
}

TEST(TerminalPasswordReader, ReadsALineFromInputThatIsNoTerminal) {
    std::istringstream in("from a pipe\r\nnext\n");
    std::ostringstream out;
    TerminalPasswordReader reader;
    // The reader decides by looking at standard input, so the pipe case can only be checked when
    // that is no terminal.
    if (::isatty(STDIN_FILENO) == 1) GTEST_SKIP() << "standard input is a terminal here";
    // The trailing \r is stripped along with the newline.
    EXPECT_EQ(reader.Read("Password: ", in, out), std::optional<std::string>("from a pipe"));
    EXPECT_EQ(reader.Read("Password: ", in, out), std::optional<std::string>("next"));
    // At end of input the reader gives no password rather than an empty one.
    EXPECT_EQ(reader.Read("Password: ", in, out), std::nullopt);
}

}  // namespace
}  // namespace zelvane::netclient::ldap
