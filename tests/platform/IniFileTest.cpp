/*
 * Tests IniFile, the settings-file reader and writer, together with ParseInt32 and
 * WritePrivateProfileString that it shares rules with. Reads parse integers by the settings rules,
 * treat any nonzero integer as true, keep at most 1023 characters of a value, and give the default
 * when the file, section or key is missing or the text does not parse. Writes create the folder
 * with mode 0700 and the file with mode 0600, change only the bytes of the one value, and keep the
 * mode of an existing file. Refused writes raise IniWriteError "Unable to write to ZELVANE.INI"
 * and leave the file and its folder as they were.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "FileBytes.h"
#include "platform/IniFile.h"
#include "platform/IntegerText.h"
#include "platform/PrivateProfile.h"
#include "support/TestSupport.h"

namespace zelvane::platform {
namespace {

using testing::FolderEntries;
using testing::ModeOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

constexpr const char* kSection = "Initialization";

// Each test has its own TempFolder, and Seed writes raw bytes so tests can control line endings
// and layout exactly.
class IniFileTest : public ::testing::Test {
protected:
    // The settings file's own folder does not exist yet: writes must make it.
    std::filesystem::path Folder() const { return temp_.Path() / "config" / "zelvane"; }
    // A new object on each call. Objects on one file read the file afresh, as
    // TwoObjectsOnOneFileSeeEachOthersWrites shows.
    IniFile Ini() const { return IniFile("ZELVANE.INI", Folder()); }
    // Overwrites the whole file, so each loop iteration in a test starts from only the seeded
    // bytes.
    void Seed(std::string_view bytes) {
        std::filesystem::create_directories(Folder());
        WriteBytes(Ini().Path(), bytes);
    }

private:
    TempFolder temp_;
};

// --- Integers --------------------------------------------------------------

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> parsed;  // ParseInt32 of the text itself
    std::int32_t read;                   // ReadInteger with default 99
};

constexpr std::int32_t kDefault = 99;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// ParseInt32 takes leading spaces only, an optional sign, then decimal digits or '$' with hex
// digits. A settings read also takes "0x" or "0X" at the very start. Hex is read as a 32-bit
// pattern, so "$FFFFFFFF" is -1 and "$80000000" is the minimum. A value out of range, trailing
// text or a tab gives nullopt, and the read falls back to 99. For example, "0x0A" is nullopt from
// ParseInt32 but reads as 10.
const IntegerCase kIntegerCases[] = {
    {"0x0A", std::nullopt, 10},  // the C form is a settings-file rule only
    {"0X1a", std::nullopt, 26},
    {"0x1A", std::nullopt, 26},
    {"$1A", 26, 26},
    {"$1a", 26, 26},
    {" 12", 12, 12},
    {"   -3", -3, -3},
    {"+7", 7, 7},
    {"-5", -5, -5},
    {"007", 7, 7},
    {"$0000001", 1, 1},
    {"$FFFFFFFF", -1, -1},
    {"0xFFFFFFFF", std::nullopt, -1},
    {"$80000000", kMin, kMin},
    {"2147483647", kMax, kMax},
    {"-2147483648", kMin, kMin},
    {"2147483648", std::nullopt, kDefault},
    {"-2147483649", std::nullopt, kDefault},
    {"99999999999999999999", std::nullopt, kDefault},
    {"0x", std::nullopt, kDefault},     // too short for the C form
    {" 0x1A", std::nullopt, kDefault},  // the C form must start the text
    {"0x-1", std::nullopt, kDefault},
    {"12abc", std::nullopt, kDefault},
    {"", std::nullopt, kDefault},
    {"12 ", std::nullopt, kDefault},
    {"1 2", std::nullopt, kDefault},
    {"-$5", std::nullopt, kDefault},
    {"$", std::nullopt, kDefault},
    {"+", std::nullopt, kDefault},
    {"-", std::nullopt, kDefault},
    {" ", std::nullopt, kDefault},
    {"\t5", std::nullopt, kDefault},  // only spaces are skipped
    {"$100000000", std::nullopt, kDefault},
    {"$G", std::nullopt, kDefault},
    {"yes", std::nullopt, kDefault},
};

TEST_F(IniFileTest, IntegersParseByTheSettingsRules) {
    for (const IntegerCase& c : kIntegerCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(ParseInt32(c.text), c.parsed);
        Seed(std::string("[Initialization]\nMinPasswordLength=") + c.text + "\n");
        // The same text goes through both paths, so a settings read can differ from ParseInt32
        // only by the C hex form.
        EXPECT_EQ(Ini().ReadInteger(kSection, "MinPasswordLength", kDefault), c.read);
    }
}

TEST_F(IniFileTest, MissingIntegerGivesTheDefault) {
    // A key with the right name in another section does not count. The default is returned as
    // given, even when it is negative.
    Seed("[Initialization]\nOther=5\n[Elsewhere]\nMinPasswordLength=7\n");
    EXPECT_EQ(Ini().ReadInteger(kSection, "MinPasswordLength", 2), 2);
    EXPECT_EQ(Ini().ReadInteger(kSection, "MinPasswordLength", -40), -40);
}

// --- Booleans --------------------------------------------------------------

struct BoolCase {
    const char* text;  // nullptr: no such key
    bool defaultValue;
    bool read;
};

// A value that parses as a nonzero integer is true, and "0" is false even with a true default. A
// value that does not parse, such as "yes" or empty text, gives the default rather than false.
const BoolCase kBoolCases[] = {
    {"1", false, true},     {"2", false, true},    {"-1", false, true},     {"0x1", false, true},
    {"$1", false, true},    {"0", false, false},   {"0", true, false},      {"yes", false, false},
    {"true", false, false}, {"", false, false},    {nullptr, false, false}, {"yes", true, true},
    {"", true, true},       {nullptr, true, true},
};

TEST_F(IniFileTest, BooleansReadAsNonZeroIntegers) {
    for (const BoolCase& c : kBoolCases) {
        SCOPED_TRACE(std::string("text ") +
                     (c.text ? std::string("\"") + c.text + "\"" : "missing") + ", default " +
                     (c.defaultValue ? "true" : "false"));
        Seed(c.text ? std::string("[Initialization]\nResetIntruderLockout=") + c.text + "\n"
                    : std::string("[Initialization]\n"));
        EXPECT_EQ(Ini().ReadBool(kSection, "ResetIntruderLockout", c.defaultValue), c.read);
    }
}

// --- Strings ---------------------------------------------------------------

TEST_F(IniFileTest, LongValueReadsAsItsFirst1023Characters) {
    std::string value;
    // The letters cycle a to z, so a cut at any other place than 1023 characters would not match
    // the expected prefix.
    for (int i = 0; i < 2000; ++i) value += static_cast<char>('a' + i % 26);
    Seed("[Initialization]\nServer=" + value + "\nAfter=x\n");
    const std::string read = Ini().ReadString(kSection, "Server", "");
    EXPECT_EQ(read, value.substr(0, 1023));
    // The part of the long line past 1023 characters is skipped and not read as a line of its own,
    // so the next key is still found.
    EXPECT_EQ(Ini().ReadString(kSection, "After", ""), "x");
}

TEST_F(IniFileTest, ValueOfExactly1023CharactersIsKept) {
    const std::string value(1023, 'q');
    Ini().WriteString(kSection, "Server", value);
    EXPECT_EQ(Ini().ReadString(kSection, "Server", ""), value);
}

// --- Writing ---------------------------------------------------------------

struct WrittenCase {
    const char* what;
    void (*write)(IniFile&);
    const char* line;
};

// Booleans are written as 1 or 0 and integers in decimal. Strings are written exactly, so spaces
// and '=' inside a value are kept.
const WrittenCase kWrittenCases[] = {
    {"true", [](IniFile& f) { f.WriteBool(kSection, "RandomPassword", true); }, "RandomPassword=1"},
    {"false", [](IniFile& f) { f.WriteBool(kSection, "RandomPassword", false); },
     "RandomPassword=0"},
    {"-5", [](IniFile& f) { f.WriteInteger(kSection, "MinPasswordLength", -5); },
     "MinPasswordLength=-5"},
    {"7", [](IniFile& f) { f.WriteInteger(kSection, "MinPasswordLength", 7); },
     "MinPasswordLength=7"},
    {"0", [](IniFile& f) { f.WriteInteger(kSection, "MinPasswordLength", 0); },
     "MinPasswordLength=0"},
    {"min", [](IniFile& f) { f.WriteInteger(kSection, "MinPasswordLength", kMin); },
     "MinPasswordLength=-2147483648"},
    {"string", [](IniFile& f) { f.WriteString(kSection, "Server", " FS1 = main "); },
     "Server= FS1 = main "},
    {"empty", [](IniFile& f) { f.WriteString(kSection, "Server", ""); }, "Server="},
};

TEST_F(IniFileTest, WritesCreateFolderFileSectionAndKey) {
    for (const WrittenCase& c : kWrittenCases) {
        SCOPED_TRACE(c.what);
        // The folder is removed for each case, so every write must make the folder, the file and
        // the section from nothing.
        std::filesystem::remove_all(Folder());
        IniFile ini = Ini();
        c.write(ini);
        EXPECT_EQ(ReadBytes(ini.Path()), std::string("[Initialization]\n") + c.line + "\n");
        EXPECT_EQ(ModeOf(Folder()), 0700u);
        EXPECT_EQ(ModeOf(ini.Path()), 0600u);
    }
}

TEST_F(IniFileTest, WrittenValuesReadBack) {
    IniFile ini = Ini();
    ini.WriteInteger(kSection, "MinPasswordLength", -5);
    ini.WriteBool(kSection, "RandomPassword", true);
    ini.WriteString(kSection, "Server", "FS1");
    EXPECT_EQ(ini.ReadInteger(kSection, "MinPasswordLength", 2), -5);
    EXPECT_TRUE(ini.ReadBool(kSection, "RandomPassword", false));
    EXPECT_EQ(ini.ReadString(kSection, "Server", ""), "FS1");
    // New keys are appended in the order they are written, each on its own "\n"-ended line under
    // one section header.
    EXPECT_EQ(ReadBytes(ini.Path()),
              "[Initialization]\nMinPasswordLength=-5\nRandomPassword=1\nServer=FS1\n");
}

TEST_F(IniFileTest, ReadsOfAMissingFileGiveDefaultsAndCreateNothing) {
    const IniFile ini = Ini();
    EXPECT_EQ(ini.ReadString(kSection, "Server", "none"), "none");
    EXPECT_EQ(ini.ReadInteger(kSection, "MinPasswordLength", 2), 2);
    EXPECT_FALSE(ini.ReadBool(kSection, "RandomPassword", false));
    EXPECT_FALSE(std::filesystem::exists(Folder()));
}

TEST_F(IniFileTest, TwoObjectsOnOneFileSeeEachOthersWrites) {
    IniFile first = Ini();
    IniFile second = Ini();
    first.WriteString(kSection, "Server", "FS1");
    EXPECT_EQ(second.ReadString(kSection, "Server", ""), "FS1");
    second.WriteString(kSection, "Server", "FS2");
    EXPECT_EQ(first.ReadString(kSection, "Server", ""), "FS2");
}

// CRLF endings, comments, blank lines, the same key in another section and a last line without an
// ending must all survive. Spaces around a key name still match it, and only the value after '='
// is replaced.
TEST_F(IniFileTest, ReplacesAValueInPlaceAndKeepsEveryOtherByte) {
    const std::string before =
        "; Zelvane settings\r\n"
        "\r\n"
        "[Other]\r\n"
        "Server=keep\r\n"
        "[Initialization]\r\n"
        "RandomPassword=0\r\n"
        "  Server  =old value\r\n"
        "; trailing comment\r\n"
        "\r\n"
        "[Last]\r\n"
        "x=1";
    Seed(before);
    Ini().WriteString(kSection, "Server", "FS2");
    std::string expected = before;
    expected.replace(expected.find("old value"), 9, "FS2");
    EXPECT_EQ(ReadBytes(Ini().Path()), expected);
}

TEST_F(IniFileTest, AppendsANewKeyAtTheEndOfItsSection) {
    // The new key goes after the section's last key line and before the blank line that ends the
    // section, using the file's CRLF endings.
    Seed("[Initialization]\r\nRandomPassword=0\r\n\r\n[Other]\r\nServer=keep\r\n");
    Ini().WriteString(kSection, "Server", "FS1");
    EXPECT_EQ(ReadBytes(Ini().Path()),
              "[Initialization]\r\nRandomPassword=0\r\nServer=FS1\r\n\r\n"
              "[Other]\r\nServer=keep\r\n");
    EXPECT_EQ(Ini().ReadString("Other", "Server", ""), "keep");
}

TEST_F(IniFileTest, AppendsANewSectionAtTheEndOfTheFile) {
    // The missing line ending is added before the new section, so the new header does not join
    // "keep".
    Seed("[Other]\nServer=keep");  // no line ending after the last line
    Ini().WriteBool(kSection, "ResetIntruderLockout", true);
    EXPECT_EQ(ReadBytes(Ini().Path()),
              "[Other]\nServer=keep\n[Initialization]\nResetIntruderLockout=1\n");
}

// An existing file keeps its mode, here 0640, and is not reset to 0600.
TEST_F(IniFileTest, KeepsTheModeOfAnExistingFile) {
    Seed("[Initialization]\nServer=a\n");
    std::filesystem::permissions(Ini().Path(), static_cast<std::filesystem::perms>(0640));
    Ini().WriteString(kSection, "Server", "b");
    EXPECT_EQ(ModeOf(Ini().Path()), 0640u);
    EXPECT_EQ(ReadBytes(Ini().Path()), "[Initialization]\nServer=b\n");
}

// --- Refused writes --------------------------------------------------------

// Caps the size of files this process may write, for the life of the object.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so that writing past the limit makes the write call fail instead of
    // ending the test process. Only the soft limit is lowered, and the destructor restores the
    // limit and then the handler.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

// Runs a write that must be refused and returns the error's text, or a note
// that nothing was raised.
template <typename Write>
std::string RefusalText(Write&& write) {
    // Only IniWriteError is caught, so any other exception fails the test instead of counting as a
    // refusal.
    try {
        write();
    } catch (const IniWriteError& error) {
        return error.what();
    }
    return "(no error raised)";
}

TEST_F(IniFileTest, WriteRefusedWhenTheFileIsAFolder) {
    // The file's own path is a folder. The write is refused, the folder stays, and no other entry
    // is left beside it.
    std::filesystem::create_directories(Ini().Path());
    IniFile ini = Ini();
    EXPECT_EQ(RefusalText([&] { ini.WriteString(kSection, "Server", "FS1"); }),
              "Unable to write to ZELVANE.INI");
    EXPECT_TRUE(std::filesystem::is_directory(ini.Path()));
    EXPECT_EQ(FolderEntries(Folder()), std::set<std::string>{"ZELVANE.INI"});
}

TEST_F(IniFileTest, WriteRefusedWhenTheFolderCannotBeMade) {
    const std::filesystem::path blocked = Folder().parent_path();
    std::filesystem::create_directories(blocked.parent_path());
    // A plain file sits where the settings folder's parent should be, so the folder cannot be
    // made, and that file must not be overwritten.
    WriteBytes(blocked, "a file where the folder should be");
    IniFile ini = Ini();
    EXPECT_EQ(RefusalText([&] { ini.WriteInteger(kSection, "MinPasswordLength", 3); }),
              "Unable to write to ZELVANE.INI");
    EXPECT_EQ(ReadBytes(blocked), "a file where the folder should be");
}

// The limit is the size of the old file, so only the larger new content fails to be written. The
// old bytes must remain, and no other entry may be left in the folder.
TEST_F(IniFileTest, WriteRefusedWhenTheDiskIsFullLeavesTheFileAsItWas) {
    const std::string before = "; keep me\n[Initialization]\nServer=FS1\nRandomPassword=0\n";
    Seed(before);
    IniFile ini = Ini();
    std::string text;
    {
        // The new content is larger than the limit; the old file is not.
        FileSizeLimit limit(before.size());
        // The inner scope lifts the limit before the file is read back and compared.
        text = RefusalText([&] { ini.WriteString(kSection, "Server", std::string(200, 'x')); });
    }
    EXPECT_EQ(text, "Unable to write to ZELVANE.INI");
    EXPECT_EQ(ReadBytes(ini.Path()), before);
    EXPECT_EQ(FolderEntries(Folder()), std::set<std::string>{"ZELVANE.INI"});
}

struct InjectionCase {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
};

// Each case could add or split a line: CR or LF anywhere, '=' or ']' in a key, ']' in a section
// name, or an empty key or section.
const InjectionCase kInjectionCases[] = {
    {"newline in value", "Initialization", "Server", "FS1\n[Initialization]\nPassword=x"},
    {"carriage return in value", "Initialization", "Server", "FS1\rPassword=x"},
    {"equals in key", "Initialization", "Pass=word", "x"},
    {"bracket in key", "Initialization", "Server]", "x"},
    {"newline in key", "Initialization", "A\nB", "x"},
    {"bracket in section", "Init]ialization", "Server", "x"},
    {"newline in section", "Initialization\n[X", "Server", "x"},
    {"empty key", "Initialization", "", "x"},
    {"empty section", "", "Server", "x"},
};

TEST_F(IniFileTest, NamesAndValuesThatWouldAddLinesAreRefused) {
    const std::string before = "[Initialization]\nServer=FS1\n";
    for (const InjectionCase& c : kInjectionCases) {
        SCOPED_TRACE(c.what);
        Seed(before);
        IniFile ini = Ini();
        // The lower-level function reports the refusal by returning false, and IniFile turns that
        // into IniWriteError.
        EXPECT_FALSE(WritePrivateProfileString(ini.Path(), c.section, c.key, c.value));
        EXPECT_EQ(RefusalText([&] { ini.WriteString(c.section, c.key, c.value); }),
                  "Unable to write to ZELVANE.INI");
        EXPECT_EQ(ReadBytes(ini.Path()), before);
        // No injected Password key became readable.
        EXPECT_EQ(ini.ReadString(kSection, "Password", "none"), "none");
    }
}

}  // namespace
}  // namespace zelvane::platform
