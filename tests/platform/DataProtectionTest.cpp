/*
 * Tests DataProtection, which turns clear text into printable text starting with "sealed1:" and
 * back, using a 32-byte key file in the folder it is given. The first Seal creates that folder
 * with mode 0700 and the key with mode 0600, and later objects on the same folder reuse the key.
 * Unseal gives nullopt for damaged text, text sealed under another key, unsealed text, or when no
 * key exists, and it never creates a key. A key file with loose permissions, a foreign owner, the
 * wrong size, or that is not a plain file makes Seal throw ProtectionError and Unseal give
 * nullopt.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "FileBytes.h"
#include "platform/DataProtection.h"
#include "platform/IniFile.h"
#include "support/TestSupport.h"

namespace zelvane::platform {
namespace {

using testing::ModeOf;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Each test gets a fresh TempFolder, so the key folder starts out missing and key files never
// carry over between tests.
class DataProtectionTest : public ::testing::Test {
protected:
    // Missing at first: the first Seal makes it.
    std::filesystem::path Folder() const { return temp_.Path() / "home" / ".config" / "zelvane"; }
    std::filesystem::path KeyFile() const { return Folder() / "zelvane.key"; }
    // A new object on each call, so a test can check that two objects on one folder share the key
    // file rather than something held in one object.
    DataProtection Protection() const { return DataProtection(Folder()); }

    TempFolder temp_;
};

TEST_F(DataProtectionTest, SealedTextUnsealsToTheClearText) {
    // The cases cover the empty text, one character, a long text, UTF-8 bytes and an embedded NUL.
    // The explicit length 10 keeps the NUL and the bytes after it in the string.
    const std::string texts[] = {"Secret-123",
                                 "",
                                 "x",
                                 std::string(500, 'p'),
                                 "p\xC3\xA4ss w\xC3\xB6rd",
                                 std::string("nul\0inside", 10)};
    const DataProtection protection = Protection();
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string sealed = protection.Seal(text);
        EXPECT_TRUE(sealed.starts_with("sealed1:"));
        EXPECT_TRUE(DataProtection::IsSealed(sealed));
        // A short text could turn up in random printable data by chance.
        if (text.size() >= 8) {
            EXPECT_EQ(sealed.find(text), std::string::npos);
        }
        // Every sealed character is printable and not a blank, so the sealed form fits on one
        // settings-file line, as the next test relies on.
        for (const char c : sealed) EXPECT_TRUE(c > ' ' && c < 127) << "unprintable " << int(c);
        EXPECT_EQ(protection.Unseal(sealed), text);
        // Another object on the same folder uses the same key.
        EXPECT_EQ(Protection().Unseal(sealed), text);
    }
}

TEST_F(DataProtectionTest, SealingTwiceGivesDifferentForms) {
    const DataProtection protection = Protection();
    // The two forms differ, so each Seal mixes in fresh random data and the sealed text cannot be
    // compared to spot equal passwords.
    EXPECT_NE(protection.Seal("Secret-123"), protection.Seal("Secret-123"));
}

TEST_F(DataProtectionTest, SealedTenCharacterPasswordSurvivesTheSettingsFile) {
    const DataProtection protection = Protection();
    const std::string sealed = protection.Seal("0123456789");
    // Well below the 1023 characters an IniFile read keeps, so a sealed password is never cut
    // short when read back from the settings file.
    EXPECT_LT(sealed.size(), 200u);
    IniFile ini("ZELVANE.INI", Folder());
    ini.WriteString("Initialization", "Password", sealed);
    EXPECT_EQ(protection.Unseal(ini.ReadString("Initialization", "Password", "")), "0123456789");
}

TEST_F(DataProtectionTest, FirstSealCreatesAPrivateKeyFile) {
    Protection().Seal("Secret-123");
    ASSERT_TRUE(std::filesystem::is_regular_file(KeyFile()));
    EXPECT_EQ(ModeOf(KeyFile()), 0600u);
    // The key is raw bytes: exactly 32 of them, with no header or line ending.
    EXPECT_EQ(std::filesystem::file_size(KeyFile()), 32u);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    // Later seals keep the key.
    const std::string key = ReadBytes(KeyFile());
    Protection().Seal("other");
    EXPECT_EQ(ReadBytes(KeyFile()), key);
}

TEST_F(DataProtectionTest, NothingUnsealsWithoutAKeyAndNoKeyIsMade) {
    // The text after the marker is arbitrary. The point is that Unseal with no key file reports
    // failure and, as the next line checks, does not create the folder.
    EXPECT_EQ(
        Protection().Unseal("sealed1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
        std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(Folder()));
}

TEST_F(DataProtectionTest, AnotherAccountsKeyCannotUnseal) {
    const std::string sealed = Protection().Seal("Secret-123");
    const DataProtection other(temp_.Path() / "other");
    other.Seal("makes its own key");
    EXPECT_EQ(other.Unseal(sealed), std::nullopt);
}

TEST_F(DataProtectionTest, DamagedTextCannotBeUnsealed) {
    const DataProtection protection = Protection();
    const std::string sealed = protection.Seal("Secret-123");
    // Index of the first character after the marker, so the cuts below are measured from the start
    // of the body.
    const std::size_t body = DataProtection::kSealedMarker.size();

    std::string flipped = sealed;
    // Swapping between 'A' and 'B' always changes the character, whatever it was.
    flipped[body + 10] = flipped[body + 10] == 'A' ? 'B' : 'A';
    std::string lastFlipped = sealed;
    lastFlipped.back() = lastFlipped.back() == 'A' ? 'B' : 'A';

    const std::pair<const char*, std::string> damaged[] = {
        {"one character changed", flipped},
        {"last character changed", lastFlipped},
        {"cut short", sealed.substr(0, sealed.size() - 4)},
        {"marker only", std::string(DataProtection::kSealedMarker)},
        {"shorter than nonce and tag", sealed.substr(0, body + 20)},
        {"character outside the alphabet",
         sealed.substr(0, body + 5) + "*" + sealed.substr(body + 6)},
        {"extra text after", sealed + "AAAA"},
        {"blank after", sealed + " "},
        {"no marker", sealed.substr(body)},
        {"clear text", "Secret-123"},
    };
    for (const auto& [what, text] : damaged) {
        SCOPED_TRACE(what);
        EXPECT_EQ(protection.Unseal(text), std::nullopt);
    }
    EXPECT_EQ(protection.Unseal(sealed), "Secret-123");
}

TEST_F(DataProtectionTest, IsSealedTellsSealedFromClearValues) {
    EXPECT_TRUE(DataProtection::IsSealed("sealed1:abc"));
    EXPECT_FALSE(DataProtection::IsSealed("Secret-123"));
    EXPECT_FALSE(DataProtection::IsSealed("sealed1"));
    EXPECT_FALSE(DataProtection::IsSealed(" sealed1:abc"));
    EXPECT_FALSE(DataProtection::IsSealed(""));
}

struct UnsafeKeyCase {
    const char* what;
    std::function<void(const std::filesystem::path& keyFile)> spoil;
    const char* reason;
};

// Each case starts from a fresh folder with a fresh key, seals once while the key is good, then
// spoils the key. The next Seal must be refused with a message naming the file and the reason, and
// the text sealed earlier must no longer unseal.
TEST_F(DataProtectionTest, UnsafeKeyFilesAreRefused) {
    const std::filesystem::path goodKey = temp_.Path() / "good.key";
    const UnsafeKeyCase cases[] = {
        {"readable by group and others",
         [](const auto& f) { std::filesystem::permissions(f, std::filesystem::perms(0644)); },
         "can be read by other users"},
        {"readable by others",
         [](const auto& f) { std::filesystem::permissions(f, std::filesystem::perms(0604)); },
         "can be read by other users"},
        {"writable by group",
         [](const auto& f) { std::filesystem::permissions(f, std::filesystem::perms(0620)); },
         "can be written by other users"},
        {"owned by another user",
         [](const auto& f) { ASSERT_EQ(::chown(f.c_str(), 4242, 4242), 0); },
         "is not owned by the current user"},
        {"too short", [](const auto& f) { std::filesystem::resize_file(f, 31); },
         "has the wrong size"},
        {"too long", [](const auto& f) { std::filesystem::resize_file(f, 33); },
         "has the wrong size"},
        {"a folder",
         [](const auto& f) {
             std::filesystem::remove(f);
             std::filesystem::create_directory(f);
         },
         "is not a regular file"},
        {"a link to a good key",
         [&goodKey](const auto& f) {
             // The link points at a file with the right size, mode and owner, so the only thing
             // that can cause the refusal is the link itself.
             std::filesystem::rename(f, goodKey);
             std::filesystem::create_symlink(goodKey, f);
         },
         "is a symbolic link"},
    };
    for (const UnsafeKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Folder());
        std::filesystem::remove(goodKey);
        const DataProtection protection = Protection();
        const std::string sealed = protection.Seal("Secret-123");
        c.spoil(KeyFile());

        // The placeholder turns a missing throw into a readable mismatch in the comparison below.
        std::string message = "(no error raised)";
        try {
            protection.Seal("Secret-123");
        } catch (const ProtectionError& error) {
            message = error.what();
        }
        EXPECT_EQ(message,
                  "The key file " + KeyFile().string() + " " + c.reason + "; it was not used");
        EXPECT_EQ(protection.Unseal(sealed), std::nullopt);
    }
}

TEST_F(DataProtectionTest, KeyThatCannotBeCreatedIsReported) {
    std::filesystem::create_directories(Folder().parent_path());
    // A plain file sits where the key folder should go, so creating the folder fails. The message
    // must name the key file and must not contain the clear text.
    WriteBytes(Folder(), "a file where the folder should be");
    std::string message = "(no error raised)";
    try {
        Protection().Seal("Secret-123");
    } catch (const ProtectionError& error) {
        message = error.what();
    }
    EXPECT_EQ(message, "The key file " + KeyFile().string() +
                           " cannot be created: its folder cannot be made");
    EXPECT_EQ(message.find("Secret-123"), std::string::npos);
}

}  // namespace
}  // namespace zelvane::platform
