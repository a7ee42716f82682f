#pragma once
// The keywords searched for before, kept in the settings file's "Keywords"
// section and offered again by every keyword field of the search dialogs.
//
// Entry i is stored under a key made from its position: i in decimal with
// "10" in front when that is one character, else "1" in front ("100".."109",
// "110".."199", "1100", ...). Oldest first, no duplicates, no limit. The
// section is always rewritten whole.
//
//   KeywordHistory history(app.Settings());
//   history.Load();             // what the file holds now
//   history.Add("钢材");        // false, and the file untouched, when known
//   history.Clear();            // the section goes
#include <cstddef>
#include <string>
#include <vector>

namespace tarvo {

class ProfileFile;

class KeywordHistory {
public:
    // A stored "key=value" line is read into this many bytes (GBK) at most;
    // a longer one is cut, at a character boundary.
    static constexpr std::size_t kLineBytes = 1023;

    explicit KeywordHistory(ProfileFile& settings);

    static std::string KeyFor(std::size_t position);

    // Reads the section afresh: values in stored order, each once; "Error"
    // and empty values are left out. Returns the entries.
    const std::vector<std::string>& Load();
    // The entries as last loaded or changed here.
    const std::vector<std::string>& Entries() const { return entries_; }
    bool Contains(const std::string& text) const;

    // Appends a keyword not yet known and rewrites the section. The file is
    // read first, so keywords another dialog added meanwhile stay. False,
    // with the file untouched, for an empty or a known keyword, or when the
    // file could not be written.
    bool Add(const std::string& text);
    // Deletes the section and forgets every entry.
    bool Clear();

private:
    ProfileFile& settings_;
    std::vector<std::string> entries_;
};

}  // namespace tarvo
