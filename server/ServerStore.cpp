/*
 * Keeps the server's data in one SQLite database behind `db_`: members, postings, the order in
 * which postings were deleted or closed, favourites, friends, chat messages, sessions and online
 * signs. The constructor starts libsodium, creates any missing tables and seeds `newestPosting_`,
 * which `AddPosting` moves forward and `ListingNewer` reads. Listing queries share the WHERE
 * fragment that `FilterSql` builds, and `ListingNewer` remembers, per filter and under
 * `emptyMutex_`, which polls came back empty until a newer posting arrives. Deleting or closing
 * sets a flag and appends to a sequence table that clients walk with `DeletedSince` and
 * `ClosedSince`. Passwords are hashed with libsodium's crypto_pwhash on their lower-cased text,
 * and sessions are found by token hash and expire after an idle limit.
 */
#include "server/ServerStore.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <unordered_map>

#include "core/net/Codecs.h"

namespace tarvo {
namespace {

// Every statement uses IF NOT EXISTS, so opening an existing database keeps its rows. `user_name`
// is NOCASE, so its uniqueness and lookups by name ignore ASCII case. A posting's `kind` and
// `info_class` are stored as text, which is why `FilterSql` binds them as strings.
constexpr const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS members (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    approved INTEGER NOT NULL DEFAULT 1,
    contact_name TEXT NOT NULL DEFAULT '',
    sex TEXT NOT NULL DEFAULT '',
    company TEXT NOT NULL DEFAULT '',
    telephone TEXT NOT NULL DEFAULT '',
    mobile TEXT NOT NULL DEFAULT '',
    publish_permission INTEGER NOT NULL DEFAULT 1,
    title1 TEXT NOT NULL DEFAULT '',
    title2 TEXT NOT NULL DEFAULT '',
    net_phone TEXT NOT NULL DEFAULT '',
    telephone2 TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    province TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    post_code TEXT NOT NULL DEFAULT '',
    id_card TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    url TEXT NOT NULL DEFAULT '',
    town TEXT NOT NULL DEFAULT '',
    publish_interval INTEGER NOT NULL DEFAULT 0,
    info_num INTEGER NOT NULL DEFAULT 0,
    max_content_length INTEGER NOT NULL DEFAULT 0,
    member_type INTEGER NOT NULL DEFAULT 0,
    member_class INTEGER NOT NULL DEFAULT 1,
    qq TEXT NOT NULL DEFAULT '',
    vehicle_desc1 TEXT NOT NULL DEFAULT '',
    vehicle_desc2 TEXT NOT NULL DEFAULT '',
    vehicle_desc3 TEXT NOT NULL DEFAULT '',
    vehicle_load TEXT NOT NULL DEFAULT '',
    vehicle_length TEXT NOT NULL DEFAULT '',
    daily_quota INTEGER NOT NULL DEFAULT 0,
    registered TEXT NOT NULL DEFAULT ''
);
CREATE TABLE IF NOT EXISTS postings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    code TEXT NOT NULL DEFAULT '',
    kind TEXT NOT NULL DEFAULT '0',
    info_class TEXT NOT NULL DEFAULT '0',
    content TEXT NOT NULL DEFAULT '',
    contact TEXT NOT NULL DEFAULT '',
    net_phone TEXT NOT NULL DEFAULT '',
    qq TEXT NOT NULL DEFAULT '',
    user_name TEXT NOT NULL DEFAULT '',
    member_class TEXT NOT NULL DEFAULT '',
    poster INTEGER NOT NULL DEFAULT 0,
    company TEXT NOT NULL DEFAULT '',
    closed INTEGER NOT NULL DEFAULT 0,
    time TEXT NOT NULL DEFAULT '',
    start_city TEXT NOT NULL DEFAULT '',
    province TEXT NOT NULL DEFAULT '',
    day TEXT NOT NULL DEFAULT '',
    deleted INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS postings_poster_day ON postings(poster, day);
CREATE TABLE IF NOT EXISTS deleted_seq (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    posting_id INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS closed_seq (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    posting_id INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS favourites (
    member_id INTEGER NOT NULL,
    posting_id INTEGER NOT NULL,
    created TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (member_id, posting_id)
);
CREATE TABLE IF NOT EXISTS friends (
    member_id INTEGER NOT NULL,
    friend_id INTEGER NOT NULL,
    created TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (member_id, friend_id)
);
CREATE TABLE IF NOT EXISTS chat_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    from_id INTEGER NOT NULL,
    to_id INTEGER NOT NULL,
    content TEXT NOT NULL DEFAULT '',
    sent TEXT NOT NULL DEFAULT '',
    delivered INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS chat_messages_to ON chat_messages(to_id, delivered);
CREATE TABLE IF NOT EXISTS sessions (
    token_hash TEXT PRIMARY KEY,
    member_id INTEGER NOT NULL,
    created INTEGER NOT NULL DEFAULT 0,
    last_used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS sessions_last_used ON sessions(last_used);
CREATE TABLE IF NOT EXISTS online_signs (
    member_id INTEGER PRIMARY KEY,
    last_seen INTEGER NOT NULL DEFAULT 0,
    online INTEGER NOT NULL DEFAULT 1
);
)SQL";

// The order here must match the index order in `MemberFromRow`. `password_hash` is not in the
// list, so a Member read through it never carries the hash.
constexpr const char* kMemberColumns =
    "id, user_name, approved, contact_name, sex, company, telephone, mobile, "
    "publish_permission, title1, title2, net_phone, telephone2, city, province, address, "
    "post_code, id_card, email, url, town, publish_interval, info_num, max_content_length, "
    "member_type, member_class, qq, vehicle_desc1, vehicle_desc2, vehicle_desc3, "
    "vehicle_load, vehicle_length, daily_quota, registered";

// Prefixed with `p.` because `FilterSql` names the table `postings p`. The order must match
// `PostingFromRow`.
constexpr const char* kPostingColumns =
    "p.id, p.code, p.kind, p.info_class, p.content, p.contact, p.net_phone, p.qq, p.user_name, "
    "p.member_class, p.poster, p.company, p.closed, p.time, p.start_city, p.province, p.day, "
    "p.deleted";

// Each byte goes through unsigned char, so bytes above 127, such as those of multi-byte
// characters, are never passed to tolower as negative values.
std::string LowerAscii(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Region names arrive in several written forms ("山东", "山东省"; "北京",
// "北京市"): match on the name without its final "省" or "市".
std::string StripRegionSuffix(std::string name) {
    // At most one suffix is removed, and only from a longer name, so "山东省" becomes "山东" while a
    // name made of the suffix alone stays whole. The test compares bytes.
    for (const char* suffix : {"省", "市"}) {
        std::string s(suffix);
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
            name.erase(name.size() - s.size());
            break;
        }
    }
    return name;
}

// Either form, among the regions or among the keywords, lifts that whole part of the filter.
bool IsNationwide(const std::string& name) {
    return name == "全国信息" || name == "全国";
}

// Reads columns with a running index in `kMemberColumns` order. A new column has to go into both
// at the same place.
Member MemberFromRow(const SqlRow& r) {
    Member m;
    std::size_t i = 0;
    m.id = r.Int(i++);
    m.userName = r.Text(i++);
    m.approved = r.Int(i++) != 0;
    m.contactName = r.Text(i++);
    m.sex = r.Text(i++);
    m.company = r.Text(i++);
    m.telephone = r.Text(i++);
    m.mobile = r.Text(i++);
    m.publishPermission = r.Int(i++);
    m.title1 = r.Text(i++);
    m.title2 = r.Text(i++);
    m.netPhone = r.Text(i++);
    m.telephone2 = r.Text(i++);
    m.city = r.Text(i++);
    m.province = r.Text(i++);
    m.address = r.Text(i++);
    m.postCode = r.Text(i++);
    m.idCard = r.Text(i++);
    m.email = r.Text(i++);
    m.url = r.Text(i++);
    m.town = r.Text(i++);
    m.publishInterval = r.Int(i++);
    m.infoNum = r.Int(i++);
    m.maxContentLength = r.Int(i++);
    m.memberType = r.Int(i++);
    m.memberClass = r.Int(i++);
    m.qq = r.Text(i++);
    m.vehicleDesc1 = r.Text(i++);
    m.vehicleDesc2 = r.Text(i++);
    m.vehicleDesc3 = r.Text(i++);
    m.vehicleLoad = r.Text(i++);
    m.vehicleLength = r.Text(i++);
    m.dailyQuota = r.Int(i++);
    m.registered = r.Text(i++);
    return m;
}

// Same running index as `MemberFromRow`, in `kPostingColumns` order.
Posting PostingFromRow(const SqlRow& r) {
    Posting p;
    std::size_t i = 0;
    p.id = r.Int(i++);
    p.code = r.Text(i++);
    p.kind = r.Text(i++);
    p.infoClass = r.Text(i++);
    p.content = r.Text(i++);
    p.contact = r.Text(i++);
    p.netPhone = r.Text(i++);
    p.qq = r.Text(i++);
    p.userName = r.Text(i++);
    p.memberClass = r.Text(i++);
    p.poster = r.Int(i++);
    p.company = r.Text(i++);
    p.closed = r.Int(i++) != 0;
    p.time = r.Text(i++);
    p.startCity = r.Text(i++);
    p.province = r.Text(i++);
    p.day = r.Text(i++);
    p.deleted = r.Int(i++) != 0;
    return p;
}

}  // namespace

ServerStore::ServerStore(const std::string& path) : db_(path) {
    // crypto_pwhash must not run before libsodium is initialised. A negative result means failure,
    // while a repeated initialisation still passes.
    if (sodium_init() < 0) throw StoreError("libsodium cannot be initialised");
    // One transaction: a database whose tables do not fit ours gets no half
    // of the schema added.
    try {
        // A failure is thrown again with the database path added, so the message names the file.
        db_.ExecScript(kSchema);
    } catch (const StoreError& e) {
        throw StoreError("cannot open database " + path + ": cannot create the schema: " + e.what());
    }
    // AUTOINCREMENT never hands out an id below one used before, deleted or
    // not; the table of used ids knows the highest.
    auto used = Query("SELECT MAX(seq) FROM sqlite_sequence WHERE name='postings'");
    auto top = Query("SELECT MAX(id) FROM postings");
    // The mark is the larger of the highest id ever handed out and the highest id present. If
    // posting 10 was the last inserted and is gone from the table, the mark stays 10, not 9.
    newestPosting_.store(std::max(used.empty() ? 0 : used.front().Int(0), top.empty() ? 0 : top.front().Int(0)));
}

ServerStore::~ServerStore() = default;

// The initializer-list overloads copy their values into a vector. The vector overloads hand theirs
// to `db_` as given.
long long ServerStore::Exec(std::string_view sql, std::initializer_list<SqlValue> params) {
    return db_.Exec(sql, std::vector<SqlValue>(params));
}

long long ServerStore::Exec(std::string_view sql, const std::vector<SqlValue>& params) {
    return db_.Exec(sql, params);
}

long long ServerStore::Insert(std::string_view sql, std::initializer_list<SqlValue> params) {
    return db_.Insert(sql, std::vector<SqlValue>(params));
}

long long ServerStore::Insert(std::string_view sql, const std::vector<SqlValue>& params) {
    return db_.Insert(sql, params);
}

std::vector<SqlRow> ServerStore::Query(std::string_view sql, std::initializer_list<SqlValue> params) {
    return db_.Query(sql, std::vector<SqlValue>(params));
}

std::vector<SqlRow> ServerStore::Query(std::string_view sql, const std::vector<SqlValue>& params) {
    return db_.Query(sql, params);
}

// Gives the first column of the first row, or nullopt when there is no row or no column. Callers
// treat anything that is not an integer as 0.
std::optional<SqlValue> ServerStore::Scalar(std::string_view sql, std::initializer_list<SqlValue> params) {
    auto rows = Query(sql, params);
    if (rows.empty() || rows.front().columns.empty()) return std::nullopt;
    return rows.front().columns.front();
}

bool ServerStore::Transaction(const std::function<bool()>& work) {
    return db_.Transaction(work);
}

std::size_t ServerStore::ReaderConnections() {
    return db_.ReaderConnections();
}

// --- members ----------------------------------------------------------------

std::string ServerStore::HashPasswordText(const std::string& password) {
    // Passwords are case-insensitive for the members, so the lower-cased
    // form is what is hashed and what is checked.
    std::string lowered = LowerAscii(password);
    // crypto_pwhash_STRBYTES is large enough for the encoded hash string with its terminating NUL.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, lowered.data(), lowered.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        // An empty string marks a failed hash. `AddMember` and `SetPassword` check for it before
        // storing anything.
        return {};
    }
    return std::string(hash);
}

bool ServerStore::VerifyPasswordHash(const std::string& hash, const std::string& password) {
    std::string lowered = LowerAscii(password);
    // The encoded hash carries its own algorithm and limits, so verification succeeds only on an
    // exact match of the lower-cased password.
    return crypto_pwhash_str_verify(hash.c_str(), lowered.data(), lowered.size()) == 0;
}

std::string ServerStore::HashPassword(const std::string& password) {
    return HashPasswordText(password);
}

// Returns -1 when hashing fails, and no row is written.
long long ServerStore::AddMember(const Member& m, const std::string& password) {
    std::string hash = HashPassword(password);
    if (hash.empty()) return -1;
    return AddMemberWithHash(m, hash);
}

long long ServerStore::AddMemberWithHash(const Member& m, const std::string& hash) {
    // Only a hash in libsodium's own string form is stored; anything else
    // would lock the member out for good.
    if (hash.rfind("$argon2", 0) != 0) return -1;
    // A member given without a registration time gets the current local time.
    std::string registered = m.registered.empty() ? NowText() : m.registered;
    // The values follow the column list one for one, with `approved` stored as 1 or 0.
    return Insert(
        "INSERT INTO members (user_name, password_hash, approved, contact_name, sex, company, "
        "telephone, mobile, publish_permission, title1, title2, net_phone, telephone2, city, "
        "province, address, post_code, id_card, email, url, town, publish_interval, info_num, "
        "max_content_length, member_type, member_class, qq, vehicle_desc1, vehicle_desc2, "
        "vehicle_desc3, vehicle_load, vehicle_length, daily_quota, registered) VALUES "
        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {m.userName, hash, static_cast<long long>(m.approved ? 1 : 0), m.contactName, m.sex,
         m.company, m.telephone, m.mobile, m.publishPermission, m.title1, m.title2, m.netPhone,
         m.telephone2, m.city, m.province, m.address, m.postCode, m.idCard, m.email, m.url, m.town,
         m.publishInterval, m.infoNum, m.maxContentLength, m.memberType, m.memberClass, m.qq,
         m.vehicleDesc1, m.vehicleDesc2, m.vehicleDesc3, m.vehicleLoad, m.vehicleLength,
         m.dailyQuota, registered});
}

std::optional<Member> ServerStore::FindMember(long long id) {
    auto rows = Query(std::string("SELECT ") + kMemberColumns + " FROM members WHERE id=?", {id});
    if (rows.empty()) return std::nullopt;
    return MemberFromRow(rows.front());
}

std::optional<Member> ServerStore::FindMemberByName(const std::string& userName) {
    // The NOCASE collation on `user_name` means "Alice" finds the row stored as "alice".
    auto rows = Query(std::string("SELECT ") + kMemberColumns + " FROM members WHERE user_name=?",
                      {userName});
    if (rows.empty()) return std::nullopt;
    return MemberFromRow(rows.front());
}

bool ServerStore::SetPassword(long long memberId, const std::string& password) {
    std::string hash = HashPassword(password);
    if (hash.empty()) return false;
    // True only when exactly one row changed, so an unknown id gives false.
    return Exec("UPDATE members SET password_hash=? WHERE id=?", {hash, memberId}) == 1;
}

bool ServerStore::CheckPassword(long long memberId, const std::string& password) {
    auto hash = Scalar("SELECT password_hash FROM members WHERE id=?", {memberId});
    // A missing member, or a stored value that is not text, is a failed check.
    if (!hash || !std::holds_alternative<std::string>(*hash)) return false;
    return VerifyPasswordHash(std::get<std::string>(*hash), password);
}

bool ServerStore::SetApproved(long long memberId, bool approved) {
    return Exec("UPDATE members SET approved=? WHERE id=?",
                {static_cast<long long>(approved ? 1 : 0), memberId}) == 1;
}

long long ServerStore::MemberCount() {
    auto n = Scalar("SELECT COUNT(*) FROM members");
    return n && std::holds_alternative<long long>(*n) ? std::get<long long>(*n) : 0;
}

// --- postings ---------------------------------------------------------------

long long ServerStore::AddPosting(const Posting& p) {
    // `Today` is the date prefix of `NowText`, so defaulted time and day agree with each other.
    std::string time = p.time.empty() ? NowText() : p.time;
    std::string day = p.day.empty() ? Today() : p.day;
    // The mark moves as the row is stored; a poll that falls between the
    // two finds the posting on its next turn, as it would had it come a
    // moment earlier.
    long long id = Insert(
        "INSERT INTO postings (code, kind, info_class, content, contact, net_phone, qq, "
        "user_name, member_class, poster, company, closed, time, start_city, province, day, "
        "deleted) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
        {p.code, p.kind, p.infoClass, p.content, p.contact, p.netPhone, p.qq, p.userName,
         p.memberClass, p.poster, p.company, static_cast<long long>(p.closed ? 1 : 0), time,
         p.startCity, p.province, day, static_cast<long long>(p.deleted ? 1 : 0)});
    // The mark only moves upward, so an insert with a lower id leaves it unchanged.
    if (id > newestPosting_.load()) newestPosting_.store(id, std::memory_order_release);
    return id;
}

std::optional<Posting> ServerStore::FindPosting(long long id) {
    // Nothing here filters on the flags, so deleted and closed postings are returned too, with
    // their flags set.
    auto list =
        ReadPostings(std::string("SELECT ") + kPostingColumns + " FROM postings p WHERE p.id=?",
                     {SqlValue(id)});
    if (list.empty()) return std::nullopt;
    return list.front();
}

// `column` and `seqTable` are spliced into the SQL text, and the callers pass fixed names. A
// `byMember` of 0 or less lifts the poster check.
bool ServerStore::MarkPosting(long long id, long long byMember, const char* column,
                              const char* seqTable) {
    return Transaction([&] {
        std::string update = std::string("UPDATE postings SET ") + column + "=1 WHERE id=? AND " +
                             column + "=0" + (byMember > 0 ? " AND poster=?" : "");
        std::vector<SqlValue> params{id};
        if (byMember > 0) params.emplace_back(byMember);
        // The `column=0` condition makes a second mark touch no row, so each posting gets at most
        // one entry per sequence table. If member 3 tries to delete posting 7, which member 5
        // posted, no row changes and nothing is recorded.
        if (Exec(update, params) != 1) return false;
        // The entry goes in only after the flag has changed, inside the same `Transaction` call.
        return Insert(std::string("INSERT INTO ") + seqTable + " (posting_id) VALUES (?)", {id}) > 0;
    });
}

bool ServerStore::DeletePosting(long long id, long long byMember) {
    return MarkPosting(id, byMember, "deleted", "deleted_seq");
}

bool ServerStore::ClosePosting(long long id, long long byMember) {
    return MarkPosting(id, byMember, "closed", "closed_seq");
}

// Closed postings count here, and only deleted ones are left out.
long long ServerStore::PostingCount() {
    auto n = Scalar("SELECT COUNT(*) FROM postings WHERE deleted=0");
    return n && std::holds_alternative<long long>(*n) ? std::get<long long>(*n) : 0;
}

// Only an exact match of the whole text counts, among the poster's undeleted postings of that day.
long long ServerStore::SameTextCount(long long poster, const std::string& content,
                                     const std::string& day) {
    auto n = Scalar(
        "SELECT COUNT(*) FROM postings WHERE poster=? AND day=? AND content=? AND deleted=0",
        {poster, day, content});
    return n && std::holds_alternative<long long>(*n) ? std::get<long long>(*n) : 0;
}

// Deleted postings still count here. Texts "A", "A" and "B" on one day give 2.
long long ServerStore::PostingsOnDay(long long poster, const std::string& day) {
    // Resending the same text does not count again.
    auto n = Scalar("SELECT COUNT(DISTINCT content) FROM postings WHERE poster=? AND day=?",
                    {poster, day});
    return n && std::holds_alternative<long long>(*n) ? std::get<long long>(*n) : 0;
}

// 0 when the poster has no undeleted posting, because MAX then yields no integer.
long long ServerStore::NewestPostingOf(long long poster) {
    auto n = Scalar("SELECT MAX(id) FROM postings WHERE poster=? AND deleted=0", {poster});
    return n && std::holds_alternative<long long>(*n) ? std::get<long long>(*n) : 0;
}

// Builds the FROM and WHERE part and appends a value for each `?` in the order the marks appear.
// Callers add their own marks after it.
std::string ServerStore::FilterSql(const ListingFilter& f, std::vector<SqlValue>& params) {
    std::string sql = " FROM postings p WHERE p.deleted=0";
    // Only 0 and 1 narrow the kind. Any other value, such as -1, lets every kind through.
    if (f.inType == 0 || f.inType == 1) {
        sql += " AND p.kind=?";
        params.emplace_back(std::to_string(f.inType));
    }
    if (f.infoType == 0 || f.infoType == 1) {
        sql += " AND p.info_class=?";
        params.emplace_back(std::to_string(f.infoType));
    }
    if (f.poster > 0) {
        sql += " AND p.poster=?";
        params.emplace_back(f.poster);
    }
    if (f.favouritesOf > 0) {
        sql += " AND p.id IN (SELECT posting_id FROM favourites WHERE member_id=?)";
        params.emplace_back(f.favouritesOf);
    }

    // A request may name any number of regions and keywords; only the first
    // kMaxTerms of each are used, so one request cannot build an unbounded
    // statement.
    constexpr std::size_t kMaxTerms = 64;
    std::vector<std::string> regions;
    bool nationwide = false;
    for (const std::string& r : f.regions) {
        if (regions.size() >= kMaxTerms) break;
        // Entries after the first kMaxTerms kept names are never examined, so a nationwide entry
        // past the cap has no effect.
        if (IsNationwide(r)) nationwide = true;
        std::string name = StripRegionSuffix(r);
        // An empty name is skipped because instr with an empty needle returns 1 in SQLite, which
        // would match every row.
        if (!name.empty()) regions.push_back(name);
    }
    // A region matches when, in any of the three columns, the non-empty value contains the name or
    // the name contains the value. For example, "山东" matches province "山东省", and "山东济南" matches
    // code "济南".
    if (!nationwide && !regions.empty()) {
        sql += " AND (";
        bool first = true;
        for (const std::string& name : regions) {
            for (const char* column : {"p.code", "p.start_city", "p.province"}) {
                if (!first) sql += " OR ";
                first = false;
                sql += std::string("(") + column + "<>'' AND (instr(" + column + ", ?)>0 OR instr(?, " +
                       column + ")>0))";
                params.emplace_back(name);
                params.emplace_back(name);
            }
        }
        sql += ")";
    }

    std::vector<std::string> keywords;
    bool everything = false;
    for (const std::string& k : f.keywords) {
        if (keywords.size() >= kMaxTerms) break;
        if (IsNationwide(k)) everything = true;
        // Empty keywords are skipped for the same instr reason as empty region names.
        if (!k.empty()) keywords.push_back(k);
    }
    if (!everything && !keywords.empty()) {
        sql += " AND (";
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            if (i) sql += " OR ";
            // Content and contact are searched together, joined by a space, and any one keyword is
            // enough.
            sql += "instr(p.content || ' ' || p.contact, ?)>0";
            params.emplace_back(keywords[i]);
        }
        sql += ")";
    }
    return sql;
}

std::vector<Posting> ServerStore::ReadPostings(std::string_view sql,
                                               const std::vector<SqlValue>& params) {
    std::vector<Posting> list;
    for (const SqlRow& row : Query(sql, params)) list.push_back(PostingFromRow(row));
    return list;
}

// Uses the same filter as `ListingPage`, so the count and the pages agree.
long long ServerStore::CountListing(const ListingFilter& filter) {
    std::vector<SqlValue> params;
    std::string sql = "SELECT COUNT(*)" + FilterSql(filter, params);
    auto rows = Query(sql, params);
    return rows.empty() ? 0 : rows.front().Int(0);
}

std::vector<Posting> ServerStore::ListingPage(const ListingFilter& filter, long long startRow,
                                              long long count) {
    // A negative start is treated as 0, and a count of 0 or less returns nothing without a query.
    if (startRow < 0) startRow = 0;
    if (count <= 0) return {};
    std::vector<SqlValue> params;
    std::string sql = std::string("SELECT ") + kPostingColumns + FilterSql(filter, params) +
                      " ORDER BY p.id DESC LIMIT ? OFFSET ?";
    params.emplace_back(count);
    params.emplace_back(startRow);
    return ReadPostings(sql, params);
}

namespace {

// The filter as a key: every field, each closed so that no two filters meet.
std::string FilterKey(const ListingFilter& f) {
    // Numbers are separated by '|' and strings are prefixed with their length. This keeps regions
    // "ab","c" ("2:ab1:c") apart from "a","bc" ("1:a2:bc").
    std::string key = std::to_string(f.inType) + '|' + std::to_string(f.infoType) + '|' + std::to_string(f.poster) +
                      '|' + std::to_string(f.favouritesOf) + '|';
    for (const std::string& r : f.regions) key += std::to_string(r.size()) + ':' + r;
    key += '|';
    for (const std::string& k : f.keywords) key += std::to_string(k.size()) + ':' + k;
    return key;
}

// When this many filters have marks, the whole map is cleared rather than trimmed.
constexpr std::size_t kEmptyMarksLimit = 20000;

}  // namespace

// Returns up to `count` matching postings with ids above `maxId`. It skips the query when an
// earlier empty answer for the same filter still holds.
std::vector<Posting> ServerStore::ListingNewer(const ListingFilter& filter, long long maxId,
                                               long long count) {
    if (count <= 0) return {};
    // Read before the query: a posting stored meanwhile moves it on and
    // makes what this query finds no proof of emptiness.
    const long long newest = NewestPostingId();
    // Nothing above `maxId` exists yet, for any filter.
    if (maxId >= newest) return {};
    const std::string key = FilterKey(filter);
    {
        std::lock_guard lock(emptyMutex_);
        auto it = emptyAbove_.find(key);
        // An empty answer above a lower mark also proves one above a higher mark. With a mark
        // {newest 100, maxId 90}, a poll at 95 returns at once, while a poll at 80 queries.
        if (it != emptyAbove_.end() && it->second.newest == newest && maxId >= it->second.maxId) return {};
    }
    std::vector<Posting> list = QueryNewer(filter, maxId, count);
    if (list.empty()) {
        std::lock_guard lock(emptyMutex_);
        if (emptyAbove_.size() >= kEmptyMarksLimit) emptyAbove_.clear();
        EmptyMark& mark = emptyAbove_[key];
        // For the same newest id the lowest `maxId` is kept, since it answers the most polls. A
        // new newest id replaces the mark.
        if (mark.newest != newest || maxId < mark.maxId) mark = EmptyMark{newest, maxId};
    }
    return list;
}

// With `maxId` 10, `count` 2 and matches 11 to 15, the query returns 15 and 14, and the reverse
// delivers 14 and then 15.
std::vector<Posting> ServerStore::QueryNewer(const ListingFilter& filter, long long maxId, long long count) {
    std::vector<SqlValue> params;
    std::string sql = std::string("SELECT ") + kPostingColumns + FilterSql(filter, params) +
                      " AND p.id>? ORDER BY p.id DESC LIMIT ?";
    params.emplace_back(maxId);
    params.emplace_back(count);
    // The newest `count` above the mark, delivered oldest first so that the
    // client, inserting each at the top, ends with the newest on top.
    std::vector<Posting> list = ReadPostings(sql, params);
    std::reverse(list.begin(), list.end());
    return list;
}

// --- sequences ----------------------------------------------------------------

long long ServerStore::MaxDeletedSeq() {
    // COALESCE gives 0 when the table has no rows.
    auto n = Scalar("SELECT COALESCE(MAX(seq), 0) FROM deleted_seq");
    return n && std::holds_alternative<long long>(*n) ? std::get<long long>(*n) : 0;
}

long long ServerStore::MaxClosedSeq() {
    auto n = Scalar("SELECT COALESCE(MAX(seq), 0) FROM closed_seq");
    return n && std::holds_alternative<long long>(*n) ? std::get<long long>(*n) : 0;
}

// `table` is spliced into the SQL, and only `DeletedSince` and `ClosedSince` call this, with fixed
// names.
std::vector<ServerStore::SeqEntry> ServerStore::SeqSince(const char* table, long long afterSeq,
                                                         long long count) {
    std::vector<SeqEntry> list;
    // The oldest `count` above the mark, newest first: the client takes the
    // first entry as its new mark, so a long backlog is fetched in turns.
    auto rows = Query(std::string("SELECT seq, posting_id FROM ") + table +
                          " WHERE seq>? ORDER BY seq ASC LIMIT ?",
                      {afterSeq, count});
    // Example: after 5 with `count` 3 and seqs 6 to 10, the rows read are 6, 7 and 8. They go out
    // as 8, 7, 6, and the next call, after 8, gets 10 and 9.
    for (const SqlRow& r : rows) list.push_back({r.Int(0), r.Int(1)});
    std::reverse(list.begin(), list.end());
    return list;
}

std::vector<ServerStore::SeqEntry> ServerStore::DeletedSince(long long afterSeq, long long count) {
    return SeqSince("deleted_seq", afterSeq, count);
}

std::vector<ServerStore::SeqEntry> ServerStore::ClosedSince(long long afterSeq, long long count) {
    return SeqSince("closed_seq", afterSeq, count);
}

// --- chat ---------------------------------------------------------------------

long long ServerStore::AddChatMessage(long long fromId, long long toId, const std::string& text) {
    // Stored as undelivered, with the current local time as the sent time.
    return Insert("INSERT INTO chat_messages (from_id, to_id, content, sent, delivered) "
                  "VALUES (?, ?, ?, ?, 0)",
                  {fromId, toId, text, NowText()});
}

// One row per member: a second sign overwrites `last_seen` with the caller's time and sets
// `online` back to 1.
void ServerStore::SignOnline(long long memberId, long long epochSeconds) {
    Exec("INSERT INTO online_signs (member_id, last_seen, online) VALUES (?, ?, 1) "
         "ON CONFLICT(member_id) DO UPDATE SET last_seen=excluded.last_seen, online=1",
         {memberId, epochSeconds});
}

// --- sessions -------------------------------------------------------------------

bool ServerStore::AddSession(const std::string& tokenHash, long long memberId, long long now,
                             long long idleSeconds) {
    // Sessions nobody used for longer than the idle limit are gone for good;
    // clearing them here keeps the table to the sessions in use.
    Exec("DELETE FROM sessions WHERE last_used<?", {now - idleSeconds});
    // True only when one row was added. The purge above keeps a session used exactly `idleSeconds`
    // ago, matching the `>` test in `SessionMember`.
    return Exec("INSERT INTO sessions (token_hash, member_id, created, last_used) VALUES (?, ?, ?, ?)",
                {tokenHash, memberId, now, now}) == 1;
}

std::optional<long long> ServerStore::SessionMember(const std::string& tokenHash, long long now,
                                                    long long idleSeconds) {
    auto rows = Query("SELECT member_id, last_used FROM sessions WHERE token_hash=?", {tokenHash});
    if (rows.empty()) return std::nullopt;
    const long long member = rows.front().Int(0);
    const long long lastUsed = rows.front().Int(1);
    // With an idle limit of 3600 and a last use at 1000, a request at 4601 (3601 > 3600) removes
    // the session, and one at 4600 keeps it.
    if (now - lastUsed > idleSeconds) {
        Exec("DELETE FROM sessions WHERE token_hash=?", {tokenHash});
        return std::nullopt;
    }
    // The last use is kept to the minute: a write per request would make
    // every online sign and chat poll a write.
    if (now - lastUsed >= kSessionTouchSeconds) {
        // The `last_used<?` condition keeps a request that read the clock earlier from moving the
        // time backward.
        Exec("UPDATE sessions SET last_used=? WHERE token_hash=? AND last_used<?", {now, tokenHash, now});
    }
    return member;
}

void ServerStore::EndSession(const std::string& tokenHash) {
    // Deleting an unknown token changes nothing.
    Exec("DELETE FROM sessions WHERE token_hash=?", {tokenHash});
}

long long ServerStore::SessionCount() {
    auto n = Scalar("SELECT COUNT(*) FROM sessions");
    return n && std::holds_alternative<long long>(*n) ? std::get<long long>(*n) : 0;
}

std::optional<long long> ServerStore::FriendRecordOwner(long long recordId) {
    // Friend records are addressed by SQLite's implicit rowid, since the table declares no id
    // column of its own.
    auto rows = Query("SELECT member_id FROM friends WHERE rowid=?", {recordId});
    if (rows.empty()) return std::nullopt;
    return rows.front().Int(0);
}

// --- favourites -----------------------------------------------------------------

bool ServerStore::AddFavourite(long long memberId, long long postingId) {
    // The SELECT inserts only when the posting exists and is not deleted, and OR IGNORE makes a
    // repeat a no-op. So false means a missing or deleted posting, or one already kept.
    return Exec("INSERT OR IGNORE INTO favourites (member_id, posting_id, created) "
                "SELECT ?, id, ? FROM postings WHERE id=? AND deleted=0",
                {memberId, NowText(), postingId}) == 1;
}

bool ServerStore::RemoveFavourite(long long memberId, long long postingId) {
    // False when the member had no such favourite.
    return Exec("DELETE FROM favourites WHERE member_id=? AND posting_id=?",
                {memberId, postingId}) == 1;
}

std::string ServerStore::NowText() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // Local time, through the POSIX reentrant localtime_r.
    localtime_r(&now, &tm);
    char buffer[64];
    // Always 19 characters, "YYYY-MM-DD HH:MM:SS", so text order is time order.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

std::string ServerStore::Today() {
    // The first ten characters, "YYYY-MM-DD", are the date part of `NowText`.
    return NowText().substr(0, 10);
}

}  // namespace tarvo
