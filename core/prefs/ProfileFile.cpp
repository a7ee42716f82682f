/*
 * Reads and edits an INI-style settings file whose bytes are GBK or UTF-8, keeping every line it
 * does not change byte for byte. Each public call takes the process-wide lock and loads the whole
 * file into a Document of parsed lines. It looks up sections and keys by trimmed,
 * ASCII-lower-cased UTF-8 names and, for a change, edits the line list. The result is written to a
 * temporary file that replaces the original by rename. Nothing is cached between calls, so each
 * call sees the file as it then is on disk.
 */
#include "core/prefs/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "core/net/TextCodec.h"

namespace tarvo {

namespace {

// One lock for every profile file of the process: two objects may well name
// the same file, and a read-modify-write must not interleave with another.
std::mutex& FileMutex() {
    // Created on first use, which is thread-safe; it serialises the threads of this process only,
    // not other processes.
    static std::mutex m;
    return m;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips spaces, tabs and carriage returns from both ends, so a stray "\r" never becomes part of a
// name or value.
std::string Trim(const std::string& s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && (IsBlank(s[b]) || s[b] == '\r')) ++b;
    while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// Only A to Z are folded and multi-byte UTF-8 bytes pass unchanged, so lookups ignore case for
// ASCII letters alone.
std::string AsciiLower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

// One line of the file as it stands on disk, with what the parser made of it.
struct Line {
    // kOther covers blank lines, comments, headers without "]" and lines without a key; such lines
    // are kept only for their raw bytes.
    enum Kind { kOther, kSection, kEntry } kind = kOther;
    std::string raw;       // bytes as on disk, without the line break
    std::string name;      // section or key name, UTF-8, lower-cased for lookup
    std::string value;     // entry value bytes, trimmed, on-disk encoding
};

// Holds one load of the file. Every public call builds its own, so no parsed state outlives a
// call.
class Document {
public:
    Document(std::string path, ProfileFile::Encoding enc) : path_(std::move(path)), enc_(enc) {}

    // A missing file is an empty document. False when the file is there but
    // cannot be read: a write must not then replace it with what little it knows.
    bool Load() {
        lines_.clear();
        std::ifstream in(path_, std::ios::binary);
        if (!in) {
            struct stat st {};
            // The open failed. Only a file that stat also cannot find counts as missing; one that
            // exists but cannot be opened makes Load fail.
            return ::stat(path_.c_str(), &st) != 0 && errno == ENOENT;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        if (in.bad()) return false;
        const std::string data = ss.str();
        std::size_t pos = 0;
        while (pos < data.size()) {
            std::size_t nl = data.find('\n', pos);
            std::string raw = data.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            // Lines may end in LF or CRLF. Save writes LF only, so a CRLF file comes back with LF
            // endings.
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            // A NUL byte would end the line for the C string functions the
            // file has always been read with; take it as garbage, keep the line.
            lines_.push_back(Parse(raw));
            // A last line without a line break is still kept, and a file ending in a line feed
            // gains no extra empty line.
            if (nl == std::string::npos) break;
            pos = nl + 1;
        }
        return true;
    }

    bool Save() const {
        std::string data;
        for (const Line& l : lines_) {
            // Every line, the last included, is written with a line feed, so a file that lacked a
            // final one gains it.
            data += l.raw;
            data += '\n';
        }
        return WriteAtomically(data);
    }

    // Names are always compared in UTF-8, whatever the file's encoding.
    std::string ToText(const std::string& bytes) const {
        return enc_ == ProfileFile::Encoding::Gbk ? GbkToUtf8(bytes) : bytes;
    }
    std::string FromText(const std::string& text) const {
        return enc_ == ProfileFile::Encoding::Gbk ? Utf8ToGbk(text) : text;
    }

    // Index of the first header of `section` (lower-cased), or npos.
    std::size_t FindSection(const std::string& lowered) const {
        // Only the first header counts; Read and Write never see the entries under a later header
        // of the same name.
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (lines_[i].kind == Line::kSection && lines_[i].name == lowered) return i;
        }
        return npos;
    }

    // One past the last line of the section that starts at `header`.
    std::size_t SectionEnd(std::size_t header) const {
        // A section runs to the next header of any name, or to the end of the file, with its blank
        // and comment lines.
        std::size_t i = header + 1;
        while (i < lines_.size() && lines_[i].kind != Line::kSection) ++i;
        return i;
    }

    std::size_t FindKey(std::size_t header, const std::string& lowered) const {
        const std::size_t end = SectionEnd(header);
        for (std::size_t i = header + 1; i < end; ++i) {
            if (lines_[i].kind == Line::kEntry && lines_[i].name == lowered) return i;
        }
        return npos;
    }

    std::vector<Line>& Lines() { return lines_; }
    const std::vector<Line>& Lines() const { return lines_; }

    Line Parse(const std::string& raw) const {
        Line line;
        line.raw = raw;
        const std::string t = Trim(raw);
        // A line that starts with ";" after trimming is a comment.
        if (t.empty() || t[0] == ';') return line;
        if (t[0] == '[') {
            const std::size_t close = t.find(']');
            if (close != std::string::npos) {
                line.kind = Line::kSection;
                // The name is the text between "[" and the first "]", trimmed, decoded and
                // lower-cased; anything after the "]" is ignored.
                line.name = AsciiLower(Trim(ToText(t.substr(1, close - 1))));
            }
            return line;
        }
        // "=" never occurs inside a GBK or GB18030 character, so the first one
        // on the line is the separator.
        const std::size_t eq = t.find('=');
        if (eq == std::string::npos) return line;
        const std::string key = Trim(t.substr(0, eq));
        // A line such as "=x" has no key and is kept as plain text.
        if (key.empty()) return line;
        line.kind = Line::kEntry;
        line.name = AsciiLower(ToText(key));
        std::string value = Trim(t.substr(eq + 1));
        // A value in matching quotes is read without them.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            // Quotes are dropped once and only when both ends match: "x" reads as x, while a value
            // opening with one kind of quote and closing with the other is kept whole.
            value = value.substr(1, value.size() - 2);
        }
        // The value stays in the file's encoding so that Read can cut it by bytes before decoding.
        line.value = value;
        return line;
    }

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    bool WriteAtomically(const std::string& data) const {
        const std::size_t slash = path_.rfind('/');
        // The directory whose entry the rename changes, synced afterwards: "/x" gives "/", and a
        // bare name gives ".".
        const std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash == 0 ? 1 : slash);
        // The temporary file sits in the target's own directory, so the rename replaces the target
        // in one step.
        std::string tmpl = path_ + ".XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        const int fd = ::mkstemp(buf.data());
        if (fd < 0) return false;
        const std::string tmp(buf.data());
        // The file is made readable and writable by its owner alone before any content goes in.
        bool ok = ::fchmod(fd, 0600) == 0;
        std::size_t done = 0;
        // A write may store fewer bytes than asked or be interrupted; the loop carries on from
        // where it stopped until every byte is out.
        while (ok && done < data.size()) {
            const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                ok = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // The data reaches the disk before the rename makes it the file's contents, so after a
        // crash the path holds either the old file or the new one.
        if (ok && ::fsync(fd) != 0) ok = false;
        if (::close(fd) != 0) ok = false;
        // On any failure the temporary file is removed and the original is left as it was.
        if (ok && std::rename(tmp.c_str(), path_.c_str()) != 0) ok = false;
        if (!ok) {
            ::unlink(tmp.c_str());
            return false;
        }
        // Make the rename itself durable.
        const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        // A directory that cannot be opened does not fail the write, and neither does a failed
        // directory sync; the new file is already in place.
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
        return true;
    }

    std::string path_;
    ProfileFile::Encoding enc_;
    std::vector<Line> lines_;
};

// Length of the longest prefix of `bytes` that is at most `limit` bytes and
// does not end inside a multi-byte character.
std::size_t CutLength(const std::string& bytes, std::size_t limit, ProfileFile::Encoding enc) {
    // A value within the limit is returned whole, without scanning.
    if (bytes.size() <= limit) return bytes.size();
    std::size_t pos = 0;
    // Character lengths come from lead bytes. In GBK, a byte of 0x80 or more starts two bytes, or
    // four when the next byte is an ASCII digit; in UTF-8, lead bytes give 2, 3 or 4. For UTF-8
    // "北京", six bytes, with limit 4: the first character ends at 3, the next would reach 6, so the
    // cut is at 3.
    while (pos < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[pos]);
        std::size_t len = 1;
        if (enc == ProfileFile::Encoding::Gbk) {
            if (c >= 0x80) {
                len = 2;
                if (pos + 1 < bytes.size()) {
                    const auto d = static_cast<unsigned char>(bytes[pos + 1]);
                    if (d >= 0x30 && d <= 0x39) len = 4;  // GB18030 four-byte form
                }
            }
        } else {
            if (c >= 0xF0) len = 4;
            else if (c >= 0xE0) len = 3;
            else if (c >= 0xC0) len = 2;
        }
        // A character that would cross the limit is left out whole, never split.
        if (pos + len > limit) break;
        pos += len;
    }
    return pos;
}

// A key needs visible text and no "=", CR or LF, any of which would change how the line parses
// back.
bool ValidKey(const std::string& key) {
    if (Trim(key).empty()) return false;
    return key.find_first_of("=\r\n") == std::string::npos;
}

bool ValidSection(const std::string& section) {
    // A "]" would end the header early, and CR or LF would split the line.
    return section.find_first_of("]\r\n") == std::string::npos;
}

// Line breaks inside a value become spaces, keeping each entry on one line.
std::string OneLine(std::string value) {
    for (char& c : value) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return value;
}

}  // namespace

ProfileFile::ProfileFile(std::string path, Encoding encoding)
    : path_(std::move(path)), encoding_(encoding) {}

std::string ProfileFile::Read(const std::string& section, const std::string& key,
                              const std::string& defaultValue) const {
    std::lock_guard<std::mutex> lock(FileMutex());
    Document doc(path_, encoding_);
    // The load result is not checked, so an unreadable file reads like an empty one and yields the
    // default.
    doc.Load();
    const std::size_t header = doc.FindSection(AsciiLower(Trim(section)));
    if (header == Document::npos) return defaultValue;
    const std::size_t at = doc.FindKey(header, AsciiLower(Trim(key)));
    if (at == Document::npos) return defaultValue;
    const std::string& bytes = doc.Lines()[at].value;
    // The value is cut to kValueBytes on-disk bytes at a character boundary, then decoded.
    return doc.ToText(bytes.substr(0, CutLength(bytes, kValueBytes, encoding_)));
}

bool ProfileFile::Write(const std::string& section, const std::string& key, const std::string& value) {
    // The names are checked before locking and loading, so a bad key or section name changes
    // nothing.
    if (!ValidKey(key) || !ValidSection(section) || Trim(section).empty()) return false;
    std::lock_guard<std::mutex> lock(FileMutex());
    Document doc(path_, encoding_);
    // An existing file that cannot be read is never overwritten.
    if (!doc.Load()) return false;
    auto& lines = doc.Lines();
    // The names and value are encoded into the file's encoding. The key keeps the caller's case,
    // and Parse trims the value again when the line is read back.
    const std::string entry = doc.FromText(Trim(key)) + "=" + doc.FromText(OneLine(value));
    std::size_t header = doc.FindSection(AsciiLower(Trim(section)));
    if (header == Document::npos) {
        // A missing section is appended at the end of the file, with the entry under it.
        lines.push_back(doc.Parse("[" + doc.FromText(Trim(section)) + "]"));
        lines.push_back(doc.Parse(entry));
        return doc.Save();
    }
    const std::size_t at = doc.FindKey(header, AsciiLower(Trim(key)));
    if (at != Document::npos) {
        // An existing entry is replaced in place: the first matching key in the first matching
        // section, with every other line where it was.
        lines[at] = doc.Parse(entry);
        return doc.Save();
    }
    // New key: after the last non-blank line of the section.
    std::size_t insert = doc.SectionEnd(header);
    while (insert > header + 1 && Trim(lines[insert - 1].raw).empty()) --insert;
    // Trailing blank lines stay after the new entry. With the header at 0, "a=1" at 1, a blank at
    // 2 and the next header at 3, SectionEnd gives 3 and the insert lands at 2, so the blank still
    // separates the sections.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), doc.Parse(entry));
    return doc.Save();
}

std::vector<std::pair<std::string, std::string>> ProfileFile::ReadSection(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> out;
    std::lock_guard<std::mutex> lock(FileMutex());
    Document doc(path_, encoding_);
    doc.Load();
    const std::size_t header = doc.FindSection(AsciiLower(Trim(section)));
    if (header == Document::npos) return out;
    const std::size_t end = doc.SectionEnd(header);
    // The budget counts on-disk bytes: key, "=", value and a NUL per entry, plus one closing NUL.
    // Key "ab" with value "xyz" costs 7.
    std::size_t used = 1;  // the closing "\0"
    for (std::size_t i = header + 1; i < end; ++i) {
        const Line& l = doc.Lines()[i];
        if (l.kind != Line::kEntry) continue;
        const std::string t = Trim(l.raw);
        // The key is read from the raw line, keeping the original case that the parsed name lost.
        const std::string keyBytes = Trim(t.substr(0, t.find('=')));
        const std::size_t cost = keyBytes.size() + 1 + l.value.size() + 1;
        // The first entry that would pass kSectionBytes ends the list; later, smaller entries are
        // not tried.
        if (used + cost > kSectionBytes) break;
        used += cost;
        // Duplicate keys are all returned, in file order.
        out.emplace_back(doc.ToText(keyBytes), doc.ToText(l.value));
    }
    return out;
}

bool ProfileFile::DeleteSection(const std::string& section) {
    std::lock_guard<std::mutex> lock(FileMutex());
    Document doc(path_, encoding_);
    if (!doc.Load()) return false;
    const std::string lowered = AsciiLower(Trim(section));
    bool changed = false;
    auto& lines = doc.Lines();
    // Every header of that name goes, with its lines.
    for (std::size_t header = doc.FindSection(lowered); header != Document::npos;
         header = doc.FindSection(lowered)) {
        // After each erase the loop's FindSection searches again from the top, because every later
        // index has shifted.
        const std::size_t end = doc.SectionEnd(header);
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                    lines.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
    }
    // When nothing was found, nothing is written, and that counts as success.
    return changed ? doc.Save() : true;
}

bool ProfileFile::ReplaceSection(const std::string& section,
                                 const std::vector<std::pair<std::string, std::string>>& entries) {
    if (!ValidSection(section) || Trim(section).empty()) return false;
    for (const auto& [key, value] : entries) {
        // All keys are checked before the file is loaded, so one bad key leaves the file
        // unchanged.
        if (!ValidKey(key)) return false;
    }
    std::lock_guard<std::mutex> lock(FileMutex());
    Document doc(path_, encoding_);
    if (!doc.Load()) return false;
    const std::string lowered = AsciiLower(Trim(section));
    auto& lines = doc.Lines();
    for (std::size_t header = doc.FindSection(lowered); header != Document::npos;
         header = doc.FindSection(lowered)) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                    lines.begin() + static_cast<std::ptrdiff_t>(doc.SectionEnd(header)));
    }
    // The rebuilt section is appended at the end of the file, wherever the old one stood; an empty
    // list leaves only the header.
    lines.push_back(doc.Parse("[" + doc.FromText(Trim(section)) + "]"));
    for (const auto& [key, value] : entries)
        lines.push_back(doc.Parse(doc.FromText(Trim(key)) + "=" + doc.FromText(OneLine(value))));
    return doc.Save();
}

bool ProfileFile::DeleteKey(const std::string& section, const std::string& key) {
    std::lock_guard<std::mutex> lock(FileMutex());
    Document doc(path_, encoding_);
    if (!doc.Load()) return false;
    const std::size_t header = doc.FindSection(AsciiLower(Trim(section)));
    // A missing section or key is already the wanted state, so the call returns true without
    // writing.
    if (header == Document::npos) return true;
    const std::size_t at = doc.FindKey(header, AsciiLower(Trim(key)));
    if (at == Document::npos) return true;
    // Only the first matching entry in the first matching section is removed.
    doc.Lines().erase(doc.Lines().begin() + static_cast<std::ptrdiff_t>(at));
    return doc.Save();
}

}  // namespace tarvo
