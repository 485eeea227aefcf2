/*
 * Checks the profile-file reader and writer against a real ZELVANE.INI in a temporary folder. Each
 * read case writes a whole file text and looks up one key, covering case-insensitive names,
 * trimmed blanks, duplicate keys and sections, comments and line endings. The write tests then
 * check the exact bytes left on disk. They show that a write finds the same key a read would, that
 * a new key goes after the last key of the first matching section, and that the file's own line
 * ending is reused.
 */
#include <gtest/gtest.h>

#include <string>

#include "FileBytes.h"
#include "platform/PrivateProfile.h"
#include "support/TestSupport.h"

namespace zelvane::platform {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

class PrivateProfileTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test gets its own empty folder and no
    // file exists until a test writes one.
    std::filesystem::path File() const { return temp_.Path() / "ZELVANE.INI"; }
    std::string Read(std::string_view section, std::string_view key) const {
        // "<default>" is the fallback, so a missing key is told apart from a key whose value is
        // empty.
        return ReadPrivateProfileString(File(), section, key, "<default>");
    }

private:
    TempFolder temp_;
};

// One read row: a label for the failure trace, the whole file text, the section and key asked for,
// and the expected answer.
struct ReadCase {
    const char* what;
    const char* file;
    const char* section;
    const char* key;
    const char* value;
};

// A match needs a section header before the key, and names are compared ignoring case and
// surrounding blanks. The value keeps its own blanks, as " FS1 " shows, and keeps any later "=".
// Within the matching sections the first key wins, and a later section of the same name is still
// searched when an earlier one lacks the key.
const ReadCase kReadCases[] = {
    {"plain", "[Initialization]\nServer=FS1\n", "Initialization", "Server", "FS1"},
    {"section case", "[INITIALIZATION]\nServer=FS1\n", "Initialization", "Server", "FS1"},
    {"key case", "[Initialization]\nSERVER=FS1\n", "initialization", "server", "FS1"},
    {"blanks around key and header", "  [ Initialization ]  \n \t Server \t= FS1 \n",
     "Initialization", "Server", " FS1 "},
    {"value keeps later equals signs", "[Initialization]\nServer=a=b=c\n", "Initialization",
     "Server", "a=b=c"},
    {"empty value", "[Initialization]\nServer=\n", "Initialization", "Server", ""},
    {"CRLF ending dropped", "[Initialization]\r\nServer=FS1\r\n", "Initialization", "Server",
     "FS1"},
    {"last line without ending", "[Initialization]\nServer=FS1", "Initialization", "Server", "FS1"},
    {"first of two keys", "[Initialization]\nServer=one\nServer=two\n", "Initialization", "Server",
     "one"},
    {"key in a repeated section",
     "[Initialization]\nA=1\n[Other]\nServer=no\n"
     "[Initialization]\nServer=yes\n",
     "Initialization", "Server", "yes"},
    {"key of another section", "[Other]\nServer=FS1\n", "Initialization", "Server", "<default>"},
    {"key before any section", "Server=FS1\n[Initialization]\n", "Initialization", "Server",
     "<default>"},
    {"comment is no key", "[Initialization]\n;Server=FS1\n# Server=FS2\n", "Initialization",
     "Server", "<default>"},
    {"line without equals", "[Initialization]\nServer\n", "Initialization", "Server", "<default>"},
    {"longer key name", "[Initialization]\nServerName=FS1\n", "Initialization", "Server",
     "<default>"},
    {"empty file", "", "Initialization", "Server", "<default>"},
};

TEST_F(PrivateProfileTest, ReadsFindTheKeyOfTheSection) {
    // Each row overwrites the same file, so no row sees the text of the one before.
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.what);
        WriteBytes(File(), c.file);
        EXPECT_EQ(Read(c.section, c.key), c.value);
    }
}

// "server" and "initialization" match "Server" and "Initialization". The line keeps its spelling
// and its blanks before "=", and only the text after "=" is replaced.
TEST_F(PrivateProfileTest, WriteMatchesNamesAsReadsDo) {
    WriteBytes(File(), "[initialization]\n  server = old\n");
    ASSERT_TRUE(WritePrivateProfileString(File(), "Initialization", "Server", "new"));
    // The value is all that follows the "=", so its blank goes with it.
    EXPECT_EQ(ReadBytes(File()), "[initialization]\n  server =new\n");
}

// With two "Server" lines, the first is replaced, which is the one Read returns. The second stays
// as it was.
TEST_F(PrivateProfileTest, WriteReplacesTheKeyThatReadsFind) {
    WriteBytes(File(), "[Initialization]\nServer=one\nServer=two\n");
    ASSERT_TRUE(WritePrivateProfileString(File(), "Initialization", "Server", "new"));
    EXPECT_EQ(ReadBytes(File()), "[Initialization]\nServer=new\nServer=two\n");
    EXPECT_EQ(Read("Initialization", "Server"), "new");
}

// The new line goes straight after "B=2", ahead of the blank line and the comment that leads into
// [Other]. The second [Initialization] section is left alone.
TEST_F(PrivateProfileTest, NewKeyGoesAfterTheLastKeyOfTheFirstSectionOfThatName) {
    WriteBytes(File(),
               "[Initialization]\nA=1\n; about B\nB=2\n\n; the next section\n[Other]\nC=3\n"
               "[Initialization]\nD=4\n");
    ASSERT_TRUE(WritePrivateProfileString(File(), "Initialization", "Server", "FS1"));
    EXPECT_EQ(ReadBytes(File()),
              "[Initialization]\nA=1\n; about B\nB=2\nServer=FS1\n\n; the next section\n"
              "[Other]\nC=3\n[Initialization]\nD=4\n");
}

// A section without keys takes the new key right after its header. The file's CRLF ending is
// copied onto the new line.
TEST_F(PrivateProfileTest, NewKeyInAnEmptySectionFollowsItsHeader) {
    WriteBytes(File(), "[Initialization]\r\n[Other]\r\n");
    ASSERT_TRUE(WritePrivateProfileString(File(), "Initialization", "Server", "FS1"));
    EXPECT_EQ(ReadBytes(File()), "[Initialization]\r\nServer=FS1\r\n[Other]\r\n");
}

// The unended "C=3" first gets a CRLF, the file's own ending, and then the new section and key
// follow with that same ending.
TEST_F(PrivateProfileTest, NewSectionAfterALastLineWithoutEnding) {
    WriteBytes(File(), "[Other]\r\nC=3");
    ASSERT_TRUE(WritePrivateProfileString(File(), "Initialization", "Server", "FS1"));
    EXPECT_EQ(ReadBytes(File()), "[Other]\r\nC=3\r\n[Initialization]\r\nServer=FS1\r\n");
}

// No file exists, so the write creates one with "\n" endings. The blank-padded names are trimmed
// on the way in and are still found by an unpadded read.
TEST_F(PrivateProfileTest, NamesAreWrittenWithoutSurroundingBlanks) {
    ASSERT_TRUE(WritePrivateProfileString(File(), " Initialization ", " Server ", "FS1"));
    EXPECT_EQ(ReadBytes(File()), "[Initialization]\nServer=FS1\n");
    EXPECT_EQ(Read("Initialization", "Server"), "FS1");
}

// The file is never written, so the read falls back to the default, and the default is cut to
// kMaxProfileValueChars just as a stored value would be.
TEST_F(PrivateProfileTest, DefaultIsCutLikeAValue) {
    const std::string longDefault(1500, 'd');
    EXPECT_EQ(ReadPrivateProfileString(File(), "Initialization", "Server", longDefault),
              longDefault.substr(0, kMaxProfileValueChars));
}

}  // namespace
}  // namespace zelvane::platform
