/*
 * Keeps the search keywords in one settings section. Load rebuilds the cached list from the file.
 * Each line is cut to kLineBytes GBK bytes, and empty values, "Error" and repeats are dropped. Add
 * reloads before it appends, so it works from what the file holds now, then rewrites the whole
 * section with keys renumbered by position.
 */
#include "core/search/KeywordHistory.h"

#include <algorithm>

#include "core/net/TextCodec.h"
#include "core/prefs/ProfileFile.h"
#include "core/prefs/SettingsKeys.h"

namespace tarvo {

namespace {

// Bytes of the UTF-8 sequence that starts with `lead`.
std::size_t SequenceLength(unsigned char lead) {
    // Continuation bytes (0x80 to 0xBF) count as 1, so a stray one moves the cut by one byte.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The longest start of `text` that takes at most `limit` GBK bytes, cut
// between characters.
std::string CutToGbkBytes(const std::string& text, std::size_t limit) {
    if (GbkLength(text) <= limit) return text;
    std::size_t pos = 0;
    std::size_t used = 0;
    while (pos < text.size()) {
        // The min keeps a sequence cut short at the end of the text inside the string.
        const std::size_t len = std::min(SequenceLength(static_cast<unsigned char>(text[pos])), text.size() - pos);
        const std::size_t bytes = GbkLength(std::string_view(text).substr(pos, len));
        if (used + bytes > limit) break;
        used += bytes;
        pos += len;
    }
    return text.substr(0, pos);
}

}  // namespace

KeywordHistory::KeywordHistory(ProfileFile& settings) : settings_(settings) {}

std::string KeywordHistory::KeyFor(std::size_t position) {
    const std::string digits = std::to_string(position);
    // Position 0 gives "100", 9 gives "109", 10 gives "110" and 123 gives "1123".
    return (digits.size() == 1 ? "10" : "1") + digits;
}

const std::vector<std::string>& KeywordHistory::Load() {
    entries_.clear();
    for (const auto& [key, value] : settings_.ReadSection(settings::kSectionKeywords)) {
        // The line as one buffer holds it; the keyword is what follows its first "=".
        const std::string line = CutToGbkBytes(key + "=" + value, kLineBytes);
        const std::size_t eq = line.find('=');
        const std::string text = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (text.empty() || text == "Error" || Contains(text)) continue;
        entries_.push_back(text);
    }
    return entries_;
}

bool KeywordHistory::Contains(const std::string& text) const {
    return std::find(entries_.begin(), entries_.end(), text) != entries_.end();
}

bool KeywordHistory::Add(const std::string& text) {
    // This first check uses the cached list; the one after Load sees entries that other writes
    // have added to the file.
    if (text.empty() || Contains(text)) return false;
    Load();
    if (Contains(text)) return false;
    entries_.push_back(text);
    std::vector<std::pair<std::string, std::string>> lines;
    lines.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) lines.emplace_back(KeyFor(i), entries_[i]);
    // entries_ holds the new keyword even when writing the section fails.
    return settings_.ReplaceSection(settings::kSectionKeywords, lines);
}

bool KeywordHistory::Clear() {
    entries_.clear();
    return settings_.DeleteSection(settings::kSectionKeywords);
}

}  // namespace tarvo
