#pragma once
// The cities a member watches at once: at most four, no duplicates, in the
// order added. The choice is stored in [Setting] "MutiArea_tarvocom" as the
// names joined by "+" and offered again from the main window's
// "多地区定制" menu.
#include <string>
#include <vector>

namespace tarvo {

class ProfileFile;

class MultiAreaChoice {
public:
    static constexpr std::size_t kMaxCities = 4;
    static constexpr const char* kSeparator = "+";

    // Messages; the blanks belong to them.
    static constexpr const char* kMsgNoCity = "请选择您要添加的城市";
    static constexpr const char* kMsgTooMany = "定制选择的城市不能超过4个";
    static constexpr const char* kMsgNothingToRemove = "    请选择您要删除的信息!    ";
    static constexpr const char* kMsgEmpty = "请选择您要定制的城市";

    enum class AddResult { Added, NoCity, AlreadyChosen, Full };

    // An empty city is "no city selected"; a city already chosen is ignored
    // without a message.
    AddResult Add(const std::string& city);
    // False when `index` is not a chosen entry.
    bool RemoveAt(int index);
    void Clear() { cities_.clear(); }

    const std::vector<std::string>& Cities() const { return cities_; }
    bool Empty() const { return cities_.empty(); }
    // "北京市+天津市"
    std::string Joined() const;

    // The province list and a province's cities as the dialog shows them.
    static std::vector<std::string> Provinces();
    static std::vector<std::string> CitiesOf(const std::string& province);

    // A stored value cut at each "+", in order; empty pieces are dropped.
    static std::vector<std::string> Split(const std::string& value);
    static std::string ReadStored(const ProfileFile& settings);
    static bool WriteStored(ProfileFile& settings, const std::string& value);

private:
    std::vector<std::string> cities_;
};

}  // namespace tarvo
