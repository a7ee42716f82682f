#pragma once
// An INI-format profile file with the semantics the settings file has always
// had: case-insensitive (ASCII) section and key names, values trimmed of
// surrounding blanks, a value read back cut to 259 bytes, whole-section read
// and delete. There is no cache: every call reads the file afresh, so two
// windows that share the file always see each other's writes.
//
// Text in and out is UTF-8. On disk the file is GBK (GB18030) by default, or
// UTF-8 for files that are written by people (the deployment file). Lines the
// parser does not understand are kept as they are when the file is rewritten.
//
// A missing file reads as if every key were absent; the first write creates
// it. Each write replaces the file atomically (temporary file in the same
// directory, flushed to disk, renamed over the old one) with mode 0600.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tarvo {

class ProfileFile {
public:
    enum class Encoding { Gbk, Utf8 };

    // Longest value Read returns, in bytes of the on-disk encoding.
    static constexpr std::size_t kValueBytes = 259;
    // ReadSection budget, counted as "key=value\0" per entry plus the final
    // "\0", in bytes of the on-disk encoding.
    static constexpr std::size_t kSectionBytes = 65536;

    explicit ProfileFile(std::string path, Encoding encoding = Encoding::Gbk);

    const std::string& Path() const { return path_; }

    // The value of `key` in `section`, or `defaultValue` when the file, the
    // section or the key is absent. A present but empty value reads as "".
    // The value is cut to kValueBytes bytes, never in the middle of a character.
    std::string Read(const std::string& section, const std::string& key,
                     const std::string& defaultValue = "") const;

    // Sets `key` in `section` (creating both, and the file, when needed).
    // Line breaks in the value are written as blanks so that one value can
    // never turn into several lines. False when the key is empty or contains
    // "=" or a line break, or when the file cannot be written.
    bool Write(const std::string& section, const std::string& key, const std::string& value);

    // Every "key=value" entry of the section in file order (values trimmed,
    // not cut), stopping before the entry that would overflow kSectionBytes.
    std::vector<std::pair<std::string, std::string>> ReadSection(const std::string& section) const;

    // The section's entries replaced by `entries`, in one write: either the
    // old section or the new one is on disk, never half of each. The section
    // moves to the end of the file. False for an invalid key (nothing is
    // written then) or when the file cannot be written.
    bool ReplaceSection(const std::string& section,
                        const std::vector<std::pair<std::string, std::string>>& entries);

    // Remove a whole section or one key. Removing what is not there succeeds.
    bool DeleteSection(const std::string& section);
    bool DeleteKey(const std::string& section, const std::string& key);

private:
    std::string path_;
    Encoding encoding_;
};

}  // namespace tarvo
