/*
 * Seals and unseals secrets under a per-user key kept in zelvane.key inside the config folder.
 * Seal loads that key or creates it, draws a random nonce, and emits nonce followed by box as
 * unpadded URL-safe Base64 after kSealedMarker. Unseal reverses these steps but only loads the
 * key, never creates it, and turns every failure, ProtectionError included, into an empty result.
 * The key stays inside a Key object that zeroes its bytes on scope exit. A key file is accepted
 * only if it is a regular file of exactly kKeyBytes, owned by the effective user, with no group or
 * other access.
 */
#include "platform/DataProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/PrivateFolder.h"

namespace zelvane::platform {

namespace {

constexpr std::size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr int kBase64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

void EnsureSodium() {
    // sodium_init runs once per process through this function-local static; a failed start is
    // reported again on every later call.
    static const int status = sodium_init();
    if (status < 0) throw ProtectionError("The sealing library could not be started");
}

// The key in memory, wiped when it goes out of scope.
struct Key {
    unsigned char bytes[kKeyBytes] = {};
    Key() = default;
    // Copies are deleted so the key's bytes exist in one place, the one the destructor wipes.
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    ~Key() { sodium_memzero(bytes, sizeof bytes); }
};

[[noreturn]] void Refuse(const std::filesystem::path& keyFile, std::string_view reason) {
    throw ProtectionError("The key file " + keyFile.string() + " " + std::string(reason) +
                          "; it was not used");
}

// A key file that could not be read or made at all, with the system's reason.
[[noreturn]] void Fail(const std::filesystem::path& keyFile, std::string_view what) {
    throw ProtectionError("The key file " + keyFile.string() + " " + std::string(what));
}

std::string SystemReason(int error) {
    return std::string(": ") + std::strerror(error);
}

bool ReadExactly(int fd, unsigned char* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A read returning 0 before size bytes have arrived, or any error other than EINTR, fails
        // the whole read.
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    // One further read must return end of file, so a file that grew after fstat is refused.
    unsigned char extra = 0;
    return ::read(fd, &extra, 1) == 0;
}

bool WriteExactly(int fd, const unsigned char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    // Hands the descriptor back and leaves -1, so the destructor will not close it a second time.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

enum class LoadResult { Loaded, Missing };

// Reads the key, refusing a file that anyone but its owner could have read
// or swapped: the sealed password is only as safe as this file.
LoadResult LoadKey(const std::filesystem::path& keyFile, Key& key) {
    // O_NONBLOCK so that a pipe put in the key's place cannot hang the program.
    FileDescriptor fd(::open(keyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        const int error = errno;
        // A file where a folder should be is reported when the key is created.
        if (error == ENOENT || error == ENOTDIR) return LoadResult::Missing;
        // O_NOFOLLOW makes open fail with ELOOP on a symbolic link, which is refused rather than
        // followed.
        if (error == ELOOP) Refuse(keyFile, "is a symbolic link");
        Fail(keyFile, "cannot be opened" + SystemReason(error));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) Fail(keyFile, "cannot be examined" + SystemReason(errno));
    if (!S_ISREG(info.st_mode)) Refuse(keyFile, "is not a regular file");
    if (info.st_uid != ::geteuid()) Refuse(keyFile, "is not owned by the current user");
    if ((info.st_mode & (S_IRGRP | S_IROTH)) != 0) Refuse(keyFile, "can be read by other users");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) Refuse(keyFile, "can be written by other users");
    // The exact-size check also keeps a file of any other length from being read into the fixed
    // key buffer.
    if (info.st_size != static_cast<off_t>(kKeyBytes)) Refuse(keyFile, "has the wrong size");
    if (!ReadExactly(fd.Get(), key.bytes, kKeyBytes)) Fail(keyFile, "cannot be read");
    return LoadResult::Loaded;
}

void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    static_cast<void>(::fsync(fd));
    ::close(fd);
}

// Creates a fresh random key, or loads the one that another copy of the
// program created at the same moment.
void CreateOrLoadKey(const std::filesystem::path& keyFile, Key& key) {
    if (LoadKey(keyFile, key) == LoadResult::Loaded) return;

    const std::filesystem::path folder = keyFile.parent_path();
    if (!MakePrivateFolder(folder)) Fail(keyFile, "cannot be created: its folder cannot be made");

    FileDescriptor fd(
        ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        const int error = errno;
        // O_EXCL makes creation fail with EEXIST when another process created the file first; that
        // file is then loaded and checked like any other.
        if (error == EEXIST && LoadKey(keyFile, key) == LoadResult::Loaded) return;
        Fail(keyFile, "cannot be created" + SystemReason(error));
    }
    randombytes_buf(key.bytes, kKeyBytes);
    const bool written = WriteExactly(fd.Get(), key.bytes, kKeyBytes) && ::fsync(fd.Get()) == 0;
    const bool closed = ::close(fd.Release()) == 0;
    // Both the write and the fsync must succeed before the key is used; otherwise the partial file
    // is removed, so the next call tries again from nothing.
    if (!written || !closed) {
        const int error = errno;
        ::unlink(keyFile.c_str());
        Fail(keyFile, "cannot be written" + SystemReason(error));
    }
    // Makes the new directory entry durable; a failure here is ignored because the key file itself
    // is complete.
    SyncFolder(folder);
}

}  // namespace

DataProtection::DataProtection(std::filesystem::path configFolder)
    : keyFile_(std::move(configFolder) / "zelvane.key") {}

bool DataProtection::IsSealed(std::string_view storedValue) {
    return storedValue.starts_with(kSealedMarker);
}

std::string DataProtection::Seal(std::string_view clearText) const {
    EnsureSodium();
    Key key;
    CreateOrLoadKey(keyFile_, key);

    // nonce + secretbox(clear text), then printable.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   clearText.size());
    // The first NONCEBYTES of box hold the nonce and the rest holds MAC plus cipher text; a 5-byte
    // secret gives 24 + 16 + 5 = 45 bytes.
    unsigned char* nonce = box.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    // An empty secret still needs a valid message pointer, so it points at a static byte with
    // length 0.
    static const unsigned char kNothing = 0;
    const auto* message =
        clearText.empty() ? &kNothing : reinterpret_cast<const unsigned char*>(clearText.data());
    if (crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, message, clearText.size(), nonce,
                              key.bytes) != 0)
        throw ProtectionError("The password could not be sealed");

    std::string printable(sodium_base64_ENCODED_LEN(box.size(), kBase64Variant), '\0');
    sodium_bin2base64(printable.data(), printable.size(), box.data(), box.size(), kBase64Variant);
    // sodium_bin2base64 writes a terminating zero within the encoded length, so the string is cut
    // at that zero to drop the spare byte.
    printable.resize(std::strlen(printable.c_str()));
    return std::string(kSealedMarker) + printable;
}

std::optional<std::string> DataProtection::Unseal(std::string_view sealedValue) const {
    if (!IsSealed(sealedValue)) return std::nullopt;
    const std::string_view printable = sealedValue.substr(kSealedMarker.size());
    constexpr std::size_t kOverhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;

    try {
        EnsureSodium();
        // Three bytes per four characters, plus one, is room enough for any decoding; 60
        // characters for a 45-byte box allow 46 bytes.
        std::vector<unsigned char> box(printable.size() * 3 / 4 + 1);
        std::size_t boxSize = 0;
        const char* end = nullptr;
        // Decoding must consume every character and yield at least the nonce and MAC; otherwise
        // the value is rejected before the key is touched.
        if (sodium_base642bin(box.data(), box.size(), printable.data(), printable.size(), nullptr,
                              &boxSize, &end, kBase64Variant) != 0 ||
            end != printable.data() + printable.size() || boxSize < kOverhead)
            return std::nullopt;

        Key key;
        // Unseal never creates a key: a missing file gives nothing, and a refused file throws
        // ProtectionError, which is caught below.
        if (LoadKey(keyFile_, key) != LoadResult::Loaded) return std::nullopt;
        std::string clear(boxSize - kOverhead, '\0');
        // The output needs room even for an empty text.
        unsigned char empty = 0;
        unsigned char* out =
            clear.empty() ? &empty : reinterpret_cast<unsigned char*>(clear.data());
        const unsigned char* nonce = box.data();
        if (crypto_secretbox_open_easy(out, nonce + crypto_secretbox_NONCEBYTES,
                                       boxSize - crypto_secretbox_NONCEBYTES, nonce,
                                       key.bytes) != 0) {
            // The output buffer is wiped before it is discarded.
            sodium_memzero(clear.data(), clear.size());
            return std::nullopt;
        }
        return clear;
    } catch (const ProtectionError&) {
        return std::nullopt;
    }
}

}  // namespace zelvane::platform
