/*
 * Generates the demo exchange from fixed trade word lists, a city table with area codes and a
 * random generator. MakeDemoPosting composes one posting in one of several text styles.
 * SeedDemoData writes members, postings, closures, deletions, friends and favourites into the
 * store inside one transaction. Every random choice goes through Pick and Between on a
 * caller-owned std::mt19937, so a fixed seed and the same sequence of calls give the same data.
 * Reordering, adding or removing a draw shifts everything generated after it.
 */
#include "server/DemoData.h"

#include <cstdio>
#include <ctime>

#include "server/ServerStore.h"

namespace tarvo {
namespace {

// Draws a uniform index in [0, size-1], so the list must not be empty. The returned reference
// points into the list, and the function-local static lists here keep it valid.
template <typename T>
const T& Pick(std::mt19937& rng, const std::vector<T>& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(rng)];
}

// Inclusive at both ends: Between(rng, 1, 10) == 1 is a one-in-ten chance.
int Between(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

// The trade's own words, as the publish dialogs offer them: goods, vehicle
// lengths, body and axle types, notes and set phrases.
const std::vector<std::string>& Goods() {
    // Function-local statics are built on first use and then shared by every later call.
    static const std::vector<std::string> list{
        "整车", "零担", "重货", "抛货", "设备", "配件", "珍珠沙", "珍珠岩粉", "保温板", "助滤剂",
        "闭孔珍珠岩", "珠光沙", "白土", "树苗", "茶籽", "板栗", "钢材", "木材", "花生米", "花生果",
        "大米", "食品", "药材", "饮料", "水果", "家具", "石粉", "袋装重货", "散装整货", "电器",
        "钢铁", "化肥", "化工产品", "建材", "矿产", "粮食", "煤炭", "普货", "牲畜", "蔬菜",
        "铁粉", "烟花", "医药", "米糠", "花树", "保温沙浆", "沸石粉", "茶叶", "蜂蜜", "压缩麦草",
        "硅铁", "电石", "木板", "玻璃", "油漆", "卷纸", "饲料", "面粉", "收割机", "大蒜",
        "土豆", "苹果", "香蕉", "西瓜", "钢管", "橡胶", "石材", "小麦", "辣椒", "香菇"};
    return list;
}

const std::vector<std::string>& Units() {
    // "吨" appears three times to weight it: three chances in eight.
    static const std::vector<std::string> list{"吨", "吨", "吨", "方", "件", "车", "台", "公斤"};
    return list;
}

const std::vector<std::string>& Lengths() {
    static const std::vector<std::string> list{"5.8", "6", "6.3", "6.5", "7", "7.2", "7.8", "8",
                                               "8.8", "9", "9.6", "12.5", "13", "15", "16", "17"};
    return list;
}

const std::vector<std::string>& Bodies() {
    static const std::vector<std::string> list{"高栏", "中栏", "低栏", "平板", "高低板", "保温",
                                               "半封闭", "全封闭", "集装箱", "冷藏", "自卸", "配货"};
    return list;
}

const std::vector<std::string>& Axles() {
    static const std::vector<std::string> list{"单车", "前四后四", "前四后六", "前四后八",
                                               "前四后十", "一托二", "一托三", "后八轮"};
    return list;
}

// Vehicle words of the phrase menus, for texts written by hand.
const std::vector<std::string>& VehicleWords() {
    static const std::vector<std::string> list{
        "挂车", "半挂", "单桥", "双桥", "高栏", "五轮车", "后八轮", "前四后八轮", "二托三车", "罐车",
        "平板车", "保温车", "冷藏车", "自卸车", "封闭车", "半封闭车", "棉被车", "集装箱车",
        "大蓬车", "大货车", "小货车"};
    return list;
}

const std::vector<std::string>& Notes() {
    static const std::vector<std::string> list{
        "急走", "高价急走", "马上装车", "随时装车", "今天定车 明天装货", "今天定车 后天装货",
        "运价好商量", "有车报价", "货在本站", "货主在本站", "货到付款", "预付全款", "回单结运费",
        "要押回单", "雨雪天可装车", "老板跟车"};
    return list;
}

const std::vector<std::string>& Phrases() {
    static const std::vector<std::string> list{
        "随车装", "马上装车", "不占地方", "请打手机", "在一个厂装", "货在本站", "货主在本站等",
        "货主跟车", "货主管饭", "两货可一起走", "今天定车 明天装车", "晚上也可以装",
        "求多部后八轮或半挂", "求大小车", "装车付一半路费 货到付清", "货到就卸 不压车", "三不超",
        "价格面议", "运价好商量", "高价急走", "吨位不限", "有货请联系", "有车请联系", "长期有货",
        "回程车", "顺路装", "市内装", "可配车"};
    return list;
}

const std::vector<std::string>& PriceUnits() {
    static const std::vector<std::string> list{"吨", "车", "方", "件", "台"};
    return list;
}

// Chat lines a member might send the demo login.
const std::vector<std::string>& ChatLines() {
    static const std::vector<std::string> list{
        "你好，你发的货还在吗？", "车已定好", "请打手机", "运价好商量", "明天能装车吗？",
        "我有9.6米高栏车，今天空车，可以走", "货在本站，随时装车", "回单结运费可以吗？",
        "货已定 请勿打扰", "价格面议，请回个电话", "在一个厂装吗？", "有车报价"};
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

// Returns n random digits whose first digit is 2 to 9, so the number never starts with 0 or 1; for
// example, Digits(rng, 8) might give "53019274".
std::string Digits(std::mt19937& rng, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + Between(rng, i == 0 ? 2 : 0, 9));
    return s;
}

// A three-digit prefix from the list plus eight digits gives eleven digits in all.
std::string Mobile(std::mt19937& rng) {
    static const std::vector<std::string> prefixes{"130", "133", "135", "138", "139", "150",
                                                   "158", "186", "189"};
    return Pick(rng, prefixes) + Digits(rng, 8);
}

// Searches the city table linearly by short name and returns nullptr when the name is absent.
const DemoCity* FindCity(const std::string& name) {
    for (const DemoCity& c : DemoCities()) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

// Formats in local time as "YYYY-MM-DD HH:MM:SS", so the first ten characters are the date that is
// stored as the posting's day.
std::string TimeText(std::time_t when) {
    std::tm tm{};
    localtime_r(&when, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

// A region as the generated route writes it: province without "省", then
// the city ("山东济南"); a municipality is its name alone.
std::string RouteName(const DemoCity& city) {
    // Cuts the province at the first "省" and drops everything after it: "广东省" becomes "广东", giving
    // "广东广州". For 北京 the province equals the name, so only "北京" is written. A province without the
    // suffix, such as "新疆", stays whole, giving "新疆乌鲁木齐".
    std::string province = city.province;
    std::size_t cut = province.find("省");
    if (cut != std::string::npos) province.erase(cut);
    return province == city.name ? province : province + city.name;
}

// One fixed login. In MakeDemoPosting, type 1 publishes only cargo and type 2 only vehicles.
// Unapproved seeds are stored but never used as posters or friends.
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

// Thirty-six cities. Generated members are spread over them by index, and each member posting's
// label uses the city's area code.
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
    // A poster whose city is not in the table is treated like a non-member, and the origin is
    // drawn at random.
    const DemoCity* own = poster ? FindCity(poster->city) : nullptr;
    const DemoCity* wanted = towards ? FindCity(towards) : nullptr;
    if (!own) {
        // The random origin is redrawn while it equals the wanted destination, so an explicit
        // towards city stays usable.
        own = &Pick(rng, DemoCities());
        while (wanted && own == wanted) own = &Pick(rng, DemoCities());
    }
    // The destination is the towards city when it differs from the origin; otherwise it is random
    // and redrawn until it differs. A poster living in 济南 who asks for 济南 gets some other city.
    const DemoCity* to = wanted && wanted != own ? wanted : &Pick(rng, DemoCities());
    while (to == own) to = &Pick(rng, DemoCities());

    Posting p;
    // Two independent draws: one posting in ten is a consolidation, and six in ten are cargo
    // before the member type overrides that choice.
    bool consolidation = Between(rng, 1, 10) == 1;
    bool cargo = Between(rng, 1, 10) <= 6;
    // Shippers publish cargo only, vehicle owners vehicles only.
    if (poster && poster->memberType == 1) cargo = true;
    if (poster && poster->memberType == 2) cargo = false;
    // kind "0" for cargo and "1" for vehicles, and infoClass "1" for consolidation, match the
    // inType and InfoType filters of the listings.
    p.kind = cargo ? "0" : "1";
    p.infoClass = consolidation ? "1" : "0";
    // Both the region code and the start city are the origin's short name, so region filters match
    // the departure city.
    p.code = own->name;
    p.startCity = own->name;
    p.province = own->province;

    // Route used by the structured texts, for example "山东济南->广东广州".
    const std::string route = RouteName(*own) + "->" + RouteName(*to);
    std::string text;
    // Three text styles: consolidation; the phrase-keyboard style for one in three of the
    // remaining postings; the structured style for the rest, for either cargo or vehicles.
    if (consolidation) {
        text = std::string(own->name) + "发" + to->name + " 拼箱 " + Pick(rng, Goods()) +
               std::to_string(Between(rng, 2, 30)) + "方 求拼车 " + Pick(rng, Phrases());
    } else if (Between(rng, 1, 3) == 1) {
        // Written with the phrase keyboard: free word order, set phrases.
        if (cargo) {
            text = std::string(own->name) + "到" + to->name + " 有" + Pick(rng, Goods()) +
                   std::to_string(Between(rng, 2, 35)) + "吨 求" + Pick(rng, Lengths()) + "米" +
                   Pick(rng, VehicleWords()) + " " + Pick(rng, Phrases());
        } else {
            text = std::string(own->name) + "有" + Pick(rng, Lengths()) + "米" +
                   Pick(rng, VehicleWords()) + " 求货到" + to->name + " " +
                   std::to_string(Between(rng, 5, 35)) + "吨 " + Pick(rng, Phrases());
        }
    } else if (cargo) {
        // Generated from the structured fields: route, have, want, terms.
        std::string have = "有" + Pick(rng, Goods()) + std::to_string(Between(rng, 2, 35)) +
                           Pick(rng, Units());
        // One structured cargo posting in three asks for a number of vehicles, 1 to 3 "辆".
        std::string count = Between(rng, 1, 3) == 1 ? std::to_string(Between(rng, 1, 3)) + "辆" : "";
        std::string want = "求" + count + Pick(rng, Lengths()) + "米" + Pick(rng, Bodies()) + "车";
        std::string terms;
        if (Between(rng, 1, 2) == 1) {
            // A price of 400 to 3000 in steps of 50, per a unit from PriceUnits; about half of the
            // structured cargo postings carry one.
            terms = std::to_string(Between(rng, 8, 60) * 50) + "元/" + Pick(rng, PriceUnits());
        }
        // Two in three add a note, separated from the price by a comma when both are present.
        if (Between(rng, 1, 3) != 1) terms += (terms.empty() ? "" : ",") + Pick(rng, Notes());
        text = route + "," + have + "," + want + (terms.empty() ? "" : "," + terms);
    } else {
        std::string have = "有" + Pick(rng, Lengths()) + "米" + Pick(rng, Bodies()) + Pick(rng, Axles());
        if (Between(rng, 1, 4) == 1) have += std::to_string(Between(rng, 1, 3)) + "辆";
        std::string want = "求" + std::to_string(Between(rng, 5, 35)) + "吨" +
                           (Between(rng, 1, 2) == 1 ? Pick(rng, Goods()) : std::string("普货"));
        text = route + "," + have + "," + want;
    }
    // Members' postings carry the city label the client composes; the
    // consolidation dialog sends the text alone.
    p.content = consolidation ? text : "[" + std::string(own->name) + own->areaCode + "] " + text;

    // Member postings copy the poster's id and contact fields. Anonymous ones get poster 0, member
    // class "0", and a made-up company and contact with a landline in the origin's area code plus
    // a mobile.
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

std::string DemoChatLine(std::mt19937& rng) {
    return Pick(rng, ChatLines());
}

void SeedDemoData(ServerStore& store) {
    static const DemoMemberSeed seeds[] = {
        {kDemoUser, kDemoPassword, "王建国", "男", "济南通达物流有限公司", kDemoCity, 0, true},
        {"zhangwei", "zhang123", "张伟", "男", "上海远航货运代理", "上海", 1, true},
        {"lichezhu", "che12345", "李强", "男", "个体车主", "郑州", 2, true},
        {"guangzhou", "gz123456", "陈晓玲", "女", "广州恒运物流", "广州", 0, true},
        {"pending", "pending1", "赵磊", "男", "待审核物流公司", "成都", 0, false},
    };
    // A fixed seed, so every seeding produces the same members and texts; the posting times still
    // follow the current clock.
    std::mt19937 rng(20061212);
    std::vector<Member> members;

    // Fill a member's contact fields for a city.
    auto contact = [&rng](Member& m, const DemoCity& city) {
        m.telephone = std::string(city.areaCode) + "-" + Digits(rng, 8);
        m.mobile = Mobile(rng);
        m.netPhone = "8" + Digits(rng, 7);
        m.qq = std::to_string(Between(rng, 10000000, 99999999));
        m.city = city.name;
        m.province = city.province;
        m.address = std::string(city.name) + "市物流园区" + std::to_string(Between(rng, 1, 30)) + "号";
        m.postCode = "250000";
        m.memberClass = 1;
        m.publishPermission = 1;
        m.dailyQuota = 50;
    };
    // Used only for members of type 2.
    auto vehicle = [&rng](Member& m, const std::string& plate) {
        m.vehicleDesc1 = plate;
        m.vehicleDesc2 = Pick(rng, Bodies()) + "车";
        m.vehicleDesc3 = std::string("常跑") + m.city + "到全国";
        m.vehicleLoad = std::to_string(Between(rng, 8, 35));
        m.vehicleLength = Pick(rng, Lengths());
    };

    // The whole exchange is one transaction: quick, and a failed seeding
    // leaves an empty database rather than half an exchange.
    store.Transaction([&] {
        for (const DemoMemberSeed& s : seeds) {
            const DemoCity* city = FindCity(s.city);
            Member m;
            m.userName = s.user;
            m.approved = s.approved;
            m.contactName = s.name;
            m.sex = s.sex;
            m.company = s.company;
            contact(m, *city);
            m.email = std::string(s.user) + "@example.com";
            m.memberType = s.type;
            if (s.type == 2) vehicle(m, "豫A12345");
            m.id = store.AddMember(m, s.password);
            // Only stored, approved members join members, which later supplies posters and
            // friends. members[0] is the demo login when its add succeeded.
            if (m.id > 0 && m.approved) members.push_back(m);
        }

        // The generated members share one password, hashed once: a salted
        // hash per member would cost a few hundred slow hashes at start-up.
        const std::string sharedHash = ServerStore::HashPasswordText(kDemoMemberPassword);
        static const std::vector<std::string> kPlates{"京", "沪", "津", "渝", "鲁", "豫", "鄂",
                                                      "粤", "浙", "苏", "川", "陕", "辽", "湘",
                                                      "皖", "冀", "晋", "云", "桂", "新", "甘"};
        static const char* const kGiven[] = {"伟", "强", "军", "勇", "杰", "磊", "涛", "明", "超",
                                             "刚", "平", "辉", "鹏", "华", "飞", "静", "丽", "敏",
                                             "建国", "志强", "海涛", "国庆", "春生", "玉兰"};
        static const char* const kTails[] = {"物流有限公司", "货运部", "运输公司", "物流中心",
                                             "货运代理", "配货站"};
        // The whole loop is skipped when hashing yields an empty string.
        for (int i = 1; i <= kDemoMemberCount && !sharedHash.empty(); ++i) {
            // The city is chosen by i modulo 36: member001 lives in 上海, member036 in 北京.
            const DemoCity& city = DemoCities()[static_cast<std::size_t>(i) % DemoCities().size()];
            char user[16];
            // Gives "member001" to "member300"; the three digits are zero-padded, and the buffer
            // leaves room for larger counts.
            std::snprintf(user, sizeof user, "member%03d", i);
            Member m;
            m.userName = user;
            std::string given = kGiven[Between(rng, 0, static_cast<int>(std::size(kGiven)) - 1)];
            m.contactName = Pick(rng, Surnames()) + given;
            // Sex follows the given name: the four listed names count as female.
            m.sex = given == "静" || given == "丽" || given == "敏" || given == "玉兰" ? "女" : "男";
            int type = Between(rng, 1, 10);
            // A draw of 1 to 5 gives type 0, 6 to 7 gives type 1, and 8 to 10 gives type 2, that
            // is 50, 20 and 30 percent.
            m.memberType = type <= 5 ? 0 : type <= 7 ? 1 : 2;
            contact(m, city);
            m.email = std::string(user) + "@example.com";
            if (m.memberType == 2) {
                m.company = "个体车主";
                // Plate: a province character, a letter from A to H, and five digits whose first
                // digit is 2 to 9.
                vehicle(m, Pick(rng, kPlates) + static_cast<char>('A' + Between(rng, 0, 7)) +
                               Digits(rng, 5));
            } else {
                m.company = std::string(city.name) + Pick(rng, CompanyWords()) +
                            kTails[Between(rng, 0, static_cast<int>(std::size(kTails)) - 1)];
            }
            // Stores the shared hash directly instead of hashing kDemoMemberPassword again for
            // each member.
            m.id = store.AddMemberWithHash(m, sharedHash);
            if (m.id > 0) members.push_back(m);
        }

        // About two thousand postings over the last three days, oldest first
        // so that ids grow with time. A third come from members.
        const int count = kDemoPostingCount;
        std::time_t now = std::time(nullptr);
        std::time_t start = now - 3 * 24 * 3600;
        std::vector<long long> ids;
        for (int i = 0; i < count; ++i) {
            const Member* poster = nullptr;
            // One posting in three comes from a random stored member; the rest are anonymous.
            if (!members.empty() && Between(rng, 1, 3) == 1) poster = &Pick(rng, members);
            Posting p = MakeDemoPosting(rng, poster);
            // Postings are spread evenly across the three days, plus up to 60 s of jitter. With
            // 2000 postings, i = 1000 falls 1.5 days after start. The clamp keeps the last ones
            // from landing in the future.
            std::time_t when = start + (now - start) * i / count + Between(rng, 0, 60);
            if (when > now) when = now;
            p.time = TimeText(when);
            // The first ten characters of the time text are the date.
            p.day = p.time.substr(0, 10);
            long long id = store.AddPosting(p);
            if (id > 0) ids.push_back(id);
        }
        // Some deals closed, some postings withdrawn.
        for (std::size_t i = 0; i < ids.size(); i += 9) store.ClosePosting(ids[i]);
        for (std::size_t i = 4; i < ids.size(); i += 23) store.DeletePosting(ids[i]);

        // The demo member has a few friends and two favourites; some other
        // members have friends too.
        auto befriend = [&store](long long a, long long b) {
            // INSERT OR IGNORE lets a repeated pair pass without failing the transaction.
            store.Exec("INSERT OR IGNORE INTO friends (member_id, friend_id, created) VALUES (?, ?, ?)",
                       {a, b, ServerStore::NowText()});
        };
        if (members.size() >= 8) {
            // With 304 members the demo login befriends indexes 7, 14, 21, 28 and 35; the modulo
            // keeps the indexes in range for shorter lists.
            for (std::size_t i = 1; i <= 5; ++i) befriend(members[0].id, members[i * 7 % members.size()].id);
            // Pairs neighbours 10 and 11, 27 and 28, and so on in steps of 17.
            for (std::size_t i = 10; i + 1 < members.size(); i += 17) {
                befriend(members[i].id, members[i + 1].id);
            }
        }
        if (!members.empty() && ids.size() > 10) {
            // Favourites are the third-newest and tenth-newest postings added, whatever state they
            // ended in.
            store.AddFavourite(members[0].id, ids[ids.size() - 3]);
            store.AddFavourite(members[0].id, ids[ids.size() - 10]);
        }
        return true;
    });
}

}  // namespace tarvo
