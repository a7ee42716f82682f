#include "server/DemoData.h"

#include <cstdio>
#include <ctime>

#include "server/ServerStore.h"

namespace tarvo {
namespace {

template <typename T>
const T& Pick(std::mt19937& rng, const std::vector<T>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)];
}

int Between(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

const std::vector<std::string>& Goods() {
    static const std::vector<std::string> list{
        "钢材", "煤炭", "大米", "化肥", "水泥", "木材", "建材", "日用百货", "家电", "机械设备",
        "蔬菜", "水果", "饲料", "纸箱", "化工原料(非危)", "玻璃", "瓷砖", "棉花", "面粉", "设备配件"};
    return list;
}

const std::vector<std::string>& Trucks() {
    static const std::vector<std::string> list{"高栏车", "平板车", "厢式货车", "冷藏车",
                                               "半挂车", "低栏车"};
    return list;
}

const std::vector<std::string>& Lengths() {
    static const std::vector<std::string> list{"4.2", "6.8", "7.6", "9.6", "13", "17.5"};
    return list;
}

const std::vector<std::string>& Whens() {
    static const std::vector<std::string> list{"今天装货", "明天装货", "随时装货", "急!",
                                               "价格面议", "长期有货", "运费现付", "回程车优先"};
    return list;
}

const std::vector<std::string>& Surnames() {
    static const std::vector<std::string> list{"王", "李", "张", "刘", "陈", "杨", "赵", "黄",
                                               "周", "吴", "孙", "马", "朱", "胡", "郭"};
    return list;
}

const std::vector<std::string>& CompanyWords() {
    static const std::vector<std::string> list{"通达", "顺安", "鑫源", "远航", "恒运", "大通",
                                               "宏发", "天路", "畅通", "金桥", "中联", "捷运"};
    return list;
}

std::string Digits(std::mt19937& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + Between(rng, i == 0 ? 2 : 0, 9));
    return s;
}

std::string Mobile(std::mt19937& rng) {
    static const std::vector<std::string> prefixes{"130", "133", "135", "138", "139", "150",
                                                   "158", "186", "189"};
    return Pick(rng, prefixes) + Digits(rng, 8);
}

const DemoCity* FindCity(const std::string& name) {
    for (const DemoCity& c : DemoCities()) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

std::string TimeText(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

struct DemoMemberSeed {
    const char* user;
    const char* password;
    const char* name;
    const char* sex;
    const char* company;
    const char* city;
    long long type;
    bool approved;
};

}  // namespace

const std::vector<DemoCity>& DemoCities() {
    static const std::vector<DemoCity> list{
        {"北京", "北京", "010"},     {"上海", "上海", "021"},       {"天津", "天津", "022"},
        {"重庆", "重庆", "023"},     {"济南", "山东省", "0531"},    {"青岛", "山东省", "0532"},
        {"临沂", "山东省", "0539"},  {"郑州", "河南省", "0371"},    {"武汉", "湖北省", "027"},
        {"广州", "广东省", "020"},   {"深圳", "广东省", "0755"},    {"东莞", "广东省", "0769"},
        {"杭州", "浙江省", "0571"},  {"宁波", "浙江省", "0574"},    {"南京", "江苏省", "025"},
        {"苏州", "江苏省", "0512"},  {"成都", "四川省", "028"},     {"西安", "陕西省", "029"},
        {"沈阳", "辽宁省", "024"},   {"大连", "辽宁省", "0411"},    {"长沙", "湖南省", "0731"},
        {"合肥", "安徽省", "0551"},  {"石家庄", "河北省", "0311"},  {"唐山", "河北省", "0315"},
        {"太原", "山西省", "0351"},  {"昆明", "云南省", "0871"},    {"南宁", "广西", "0771"},
        {"乌鲁木齐", "新疆", "0991"}, {"兰州", "甘肃省", "0931"},   {"哈尔滨", "黑龙江", "0451"},
        {"长春", "吉林省", "0431"},  {"福州", "福建省", "0591"},    {"南昌", "江西省", "0791"},
        {"贵阳", "贵州省", "0851"},  {"呼和浩特", "内蒙古", "0471"}, {"银川", "宁夏", "0951"}};
    return list;
}

Posting MakeDemoPosting(std::mt19937& rng, const Member* poster, const char* towards) {
    const DemoCity* own = poster ? FindCity(poster->city) : nullptr;
    const DemoCity* wanted = towards ? FindCity(towards) : nullptr;
    if (!own) {
        own = &Pick(rng, DemoCities());
        while (wanted && own == wanted) own = &Pick(rng, DemoCities());
    }
    const DemoCity* to = wanted && wanted != own ? wanted : &Pick(rng, DemoCities());
    while (to == own) to = &Pick(rng, DemoCities());

    Posting p;
    bool consolidation = Between(rng, 1, 10) == 1;
    bool cargo = Between(rng, 1, 10) <= 6;
    p.kind = cargo ? "0" : "1";
    p.infoClass = consolidation ? "1" : "0";
    p.code = own->name;
    p.startCity = own->name;
    p.province = own->province;

    std::string goods = Pick(rng, Goods());
    std::string length = Pick(rng, Lengths());
    std::string truck = Pick(rng, Trucks());
    std::string tons = std::to_string(Between(rng, 2, 35));
    std::string text;
    if (consolidation) {
        text = std::string(own->name) + "发" + to->name + " 拼箱 " + goods + std::to_string(Between(rng, 2, 30)) +
               "方 求拼车 " + Pick(rng, Whens());
    } else if (cargo) {
        text = std::string(own->name) + "到" + to->name + " 有" + goods + tons + "吨 求" + length + "米" +
               truck + " " + Pick(rng, Whens());
    } else {
        text = std::string(own->name) + "有" + length + "米" + truck + "一辆 求货到" + to->name + " 载重" +
               tons + "吨 " + Pick(rng, Whens());
    }
    // Members' postings carry the city label the client composes; the
    // consolidation dialog sends the text alone.
    p.content = consolidation ? text : "[" + std::string(own->name) + own->areaCode + "] " + text;

    if (poster) {
        p.poster = poster->id;
        p.company = poster->company;
        p.netPhone = poster->netPhone;
        p.qq = poster->qq;
        p.userName = poster->userName;
        p.memberClass = std::to_string(poster->memberClass);
        p.contact = poster->company + " " + poster->contactName + " Tel:" + poster->telephone +
                    (poster->mobile.empty() ? "" : " " + poster->mobile);
    } else {
        std::string company = std::string(own->name) + Pick(rng, CompanyWords()) + "物流";
        std::string name = Pick(rng, Surnames()) + (Between(rng, 0, 1) ? "先生" : "经理");
        p.company = company;
        p.contact = company + " " + name + " Tel:" + own->areaCode + "-" + Digits(rng, 8) + " " +
                    Mobile(rng);
        p.poster = 0;
        p.memberClass = "0";
    }
    return p;
}

void SeedDemoData(ServerStore& store) {
    static const DemoMemberSeed seeds[] = {
        {kDemoUser, kDemoPassword, "王建国", "男", "济南通达物流有限公司", kDemoCity, 0, true},
        {"zhangwei", "zhang123", "张伟", "男", "上海远航货运代理", "上海", 1, true},
        {"lichezhu", "che12345", "李强", "男", "个体车主", "郑州", 2, true},
        {"guangzhou", "gz123456", "陈晓玲", "女", "广州恒运物流", "广州", 0, true},
        {"pending", "pending1", "赵磊", "男", "待审核物流公司", "成都", 0, false},
    };
    std::mt19937 rng(20061212);
    std::vector<Member> members;
    for (const DemoMemberSeed& s : seeds) {
        const DemoCity* city = FindCity(s.city);
        Member m;
        m.userName = s.user;
        m.approved = s.approved;
        m.contactName = s.name;
        m.sex = s.sex;
        m.company = s.company;
        m.telephone = std::string(city->areaCode) + "-" + Digits(rng, 8);
        m.mobile = Mobile(rng);
        m.netPhone = "8" + Digits(rng, 7);
        m.qq = std::to_string(Between(rng, 10000000, 99999999));
        m.city = city->name;
        m.province = city->province;
        m.address = std::string(city->name) + "市物流园区" + std::to_string(Between(rng, 1, 30)) + "号";
        m.postCode = "250000";
        m.email = std::string(s.user) + "@example.com";
        m.memberType = s.type;
        m.memberClass = 1;
        m.publishPermission = 1;
        m.dailyQuota = 50;
        if (s.type == 2) {
            m.vehicleDesc1 = "豫A12345";
            m.vehicleDesc2 = "高栏车";
            m.vehicleDesc3 = "常跑郑州到全国";
            m.vehicleLoad = "30";
            m.vehicleLength = "13";
        }
        m.id = store.AddMember(m, s.password);
        if (m.id > 0 && m.approved) members.push_back(m);
    }

    // About two hundred postings over the last two days, oldest first so
    // that ids grow with time.
    const int count = 200;
    std::time_t now = std::time(nullptr);
    std::time_t start = now - 2 * 24 * 3600;
    std::vector<long long> ids;
    for (int i = 0; i < count; ++i) {
        const Member* poster = nullptr;
        if (!members.empty() && Between(rng, 1, 4) == 1) poster = &Pick(rng, members);
        Posting p = MakeDemoPosting(rng, poster);
        std::time_t when = start + (now - start) * i / count + Between(rng, 0, 300);
        if (when > now) when = now;
        p.time = TimeText(when);
        p.day = p.time.substr(0, 10);
        long long id = store.AddPosting(p);
        if (id > 0) ids.push_back(id);
    }
    // Some deals closed, some postings withdrawn.
    for (std::size_t i = 0; i < ids.size(); i += 9) store.ClosePosting(ids[i]);
    for (std::size_t i = 4; i < ids.size(); i += 23) store.DeletePosting(ids[i]);

    // The demo member has a friend and a favourite.
    if (members.size() >= 2) {
        store.Exec("INSERT OR IGNORE INTO friends (member_id, friend_id, created) VALUES (?, ?, ?)",
                   {members[0].id, members[1].id, ServerStore::NowText()});
        store.Exec("INSERT OR IGNORE INTO friends (member_id, friend_id, created) VALUES (?, ?, ?)",
                   {members[0].id, members[2 % members.size()].id, ServerStore::NowText()});
    }
    if (!members.empty() && ids.size() > 10) {
        store.AddFavourite(members[0].id, ids[ids.size() - 3]);
        store.AddFavourite(members[0].id, ids[ids.size() - 10]);
    }
}

}  // namespace tarvo
