#include "platform/PrivateProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <vector>

#include "platform/PrivateFolder.h"

namespace zelvane::platform {

namespace {

// The file's text cut into lines; each line keeps its own ending ("\n",
// "\r\n" or nothing for a last line without one) so that a rewrite puts
// every untouched line back byte for byte.
struct Line {
    std::string_view body;    // without the line ending
    std::string_view ending;  // "\r\n", "\n" or ""
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) {
            std::string_view body = text.substr(start);
            std::string_view ending;
            if (!body.empty() && body.back() == '\r') {
                body.remove_suffix(1);
                ending = text.substr(text.size() - 1);
            }
            lines.push_back({body, ending});
            break;
        }
        std::size_t bodyEnd = newline;
        if (bodyEnd > start && text[bodyEnd - 1] == '\r') --bodyEnd;
        lines.push_back(
            {text.substr(start, bodyEnd - start), text.substr(bodyEnd, newline + 1 - bodyEnd)});
        start = newline + 1;
    }
    return lines;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Section and key names match without regard to ASCII case, so that a
// file edited by hand ("[initialization]", "server=") is still understood.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool IsComment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// The name of a "[Section]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view body) {
    const std::string_view trimmed = Trim(body);
    if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(trimmed.substr(1, close - 1));
}

// The key of a "key=value" line, or nothing for any other line.
std::optional<std::string_view> KeyName(std::string_view body) {
    const std::string_view trimmed = Trim(body);
    if (trimmed.empty() || IsComment(trimmed) || SectionName(body)) return std::nullopt;
    const std::size_t equals = body.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return Trim(body.substr(0, equals));
}

// Where a key stands in the file: the line that holds it, or else the line
// after which a new key of that section goes.
struct Place {
    std::optional<std::size_t> keyLine;
    std::optional<std::size_t> sectionEnd;  // last header or key line of the section
};

Place Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    bool inSection = false;
    bool inFirstSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = SectionName(lines[i].body)) {
            // A second section of the same name counts as part of the first
            // for finding a key; new keys still go to the first.
            inSection = SameName(*name, section);
            inFirstSection = inSection && !place.sectionEnd;
            if (inFirstSection) place.sectionEnd = i;
            continue;
        }
        if (!inSection) continue;
        const auto name = KeyName(lines[i].body);
        if (!name) continue;
        if (SameName(*name, key)) {
            place.keyLine = i;
            return place;
        }
        if (inFirstSection) place.sectionEnd = i;
    }
    return place;
}

// Names are stored trimmed, the way a read compares them.
bool ValidName(std::string_view name, bool isKey) {
    if (name.empty()) return false;
    for (const char c : name)
        if (c == ']' || c == '=' || c == '\r' || c == '\n' || c == '\0') return false;
    if (isKey && (name.front() == ';' || name.front() == '#' || name.front() == '[')) return false;
    return true;
}

bool ValidValue(std::string_view value) {
    for (const char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// The whole file, or nothing when it cannot be read. A missing file reads as
// empty with missing set.
struct FileText {
    bool readable = false;
    bool missing = false;
    std::string text;
    struct stat info {};
};

FileText ReadWholeFile(const std::filesystem::path& file) {
    FileText result;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            result.readable = true;
            result.missing = true;
        }
        return result;
    }
    if (::fstat(fd, &result.info) != 0 || !S_ISREG(result.info.st_mode)) {
        ::close(fd);
        return result;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        result.text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    result.readable = true;
    return result;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes content to a temporary file beside file and renames it over file.
bool ReplaceFile(const std::filesystem::path& file, std::string_view content, const FileText& old) {
    std::filesystem::path folder = file.parent_path();
    if (!MakePrivateFolder(folder)) return false;
    if (folder.empty()) folder = ".";

    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;

    bool ok = WriteAll(fd, content);
    if (ok && !old.missing) {
        // The new file takes the old one's mode and, where we may, its owner.
        ok = ::fchmod(fd, old.info.st_mode & 07777) == 0;
        if (ok && (old.info.st_uid != ::geteuid() || old.info.st_gid != ::getegid()))
            static_cast<void>(::fchown(fd, old.info.st_uid, old.info.st_gid));
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(pattern.c_str(), file.c_str()) == 0;
    if (!ok) {
        ::unlink(pattern.c_str());
        return false;
    }

    // Make the rename itself durable. The new file is in place by now, so a
    // failure here cannot be undone and does not make the write a refusal.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        static_cast<void>(::fsync(folderFd));
        ::close(folderFd);
    }
    return true;
}

std::string_view LineEndingOf(const std::vector<Line>& lines) {
    for (const auto& line : lines)
        if (!line.ending.empty()) return line.ending == "\r" ? std::string_view("\n") : line.ending;
    return "\n";
}

// Completes a last line that has no line ending (or a lone "\r") before
// something is appended after it.
void EndLine(std::string& content, const Line& line, std::string_view newline) {
    if (line.ending.empty()) content.append(newline);
    if (line.ending == "\r") content.append("\n");
}

}  // namespace

std::string ReadPrivateProfileString(const std::filesystem::path& file, std::string_view section,
                                     std::string_view key, std::string_view defaultValue) {
    const FileText content = ReadWholeFile(file);
    const std::string_view wantedSection = Trim(section);
    const std::string_view wantedKey = Trim(key);
    std::string value(defaultValue);
    if (content.readable && ValidName(wantedSection, false) && ValidName(wantedKey, true)) {
        const std::vector<Line> lines = SplitLines(content.text);
        const Place place = Find(lines, wantedSection, wantedKey);
        if (place.keyLine) {
            const std::string_view body = lines[*place.keyLine].body;
            value = std::string(body.substr(body.find('=') + 1));
        }
    }
    if (value.size() > kMaxProfileValueChars) value.resize(kMaxProfileValueChars);
    return value;
}

bool WritePrivateProfileString(const std::filesystem::path& file, std::string_view section,
                               std::string_view key, std::string_view value) {
    const std::string_view wantedSection = Trim(section);
    const std::string_view wantedKey = Trim(key);
    if (!ValidName(wantedSection, false) || !ValidName(wantedKey, true) || !ValidValue(value))
        return false;

    const FileText old = ReadWholeFile(file);
    if (!old.readable) return false;

    const std::vector<Line> lines = SplitLines(old.text);
    const std::string_view newline = LineEndingOf(lines);
    const Place place = Find(lines, wantedSection, wantedKey);

    std::string content;
    content.reserve(old.text.size() + wantedSection.size() + wantedKey.size() + value.size() + 8);
    const auto appendNewKey = [&] {
        content.append(wantedKey).append("=").append(value).append(newline);
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (place.keyLine && i == *place.keyLine) {
            // The key's own spelling and blanks stay; only the value changes.
            content.append(line.body.substr(0, line.body.find('=') + 1)).append(value);
            content.append(line.ending);
            continue;
        }
        content.append(line.body).append(line.ending);
        if (!place.keyLine && place.sectionEnd && i == *place.sectionEnd) {
            EndLine(content, line, newline);
            appendNewKey();
        }
    }
    if (!place.keyLine && !place.sectionEnd) {
        if (!lines.empty()) EndLine(content, lines.back(), newline);
        content.append("[").append(wantedSection).append("]").append(newline);
        appendNewKey();
    }
    return ReplaceFile(file, content, old);
}

}  // namespace zelvane::platform
