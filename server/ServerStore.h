#pragma once
// The service's store: members, postings, the deleted and closed sequences,
// favourites, friends, chat messages and online signs, in one SQLite
// database (SqliteDatabase: one writer, parallel readers). Routes use the
// named operations; the generic access below is for the few that build
// their own queries.
#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/SqliteDatabase.h"

namespace tarvo {

// A member as stored. The login record is built from these fields.
struct Member {
    long long id = 0;
    std::string userName;
    bool approved = true;
    std::string contactName;     // field 2
    std::string sex;             // field 3 (short text)
    std::string company;         // field 4
    std::string telephone;       // field 5
    std::string mobile;          // field 6
    long long publishPermission = 1;  // field 8
    std::string title1;          // field 10
    std::string title2;          // field 11
    std::string netPhone;        // field 12
    std::string telephone2;      // field 13
    std::string city;            // field 14, municipalities without the final "市"
    std::string province;        // field 15
    std::string address;
    std::string postCode;
    std::string idCard;
    std::string email;
    std::string url;
    std::string town;
    long long publishInterval = 0;   // field 20, seconds
    long long infoNum = 0;           // field 21
    long long maxContentLength = 0;  // field 22
    long long memberType = 0;        // field 25: 0 logistics, 1 shipper, 2 vehicle owner
    long long memberClass = 1;       // field 26
    std::string qq;              // field 29
    std::string vehicleDesc1;    // field 37
    std::string vehicleDesc2;    // field 38
    std::string vehicleDesc3;    // field 36
    std::string vehicleLoad;     // field 39
    std::string vehicleLength;   // field 40
    long long dailyQuota = 0;    // postings a day; 0 or less means no limit
    std::string registered;      // "YYYY-MM-DD HH:MM:SS"
};

// A posting as stored; the feed record is built from these fields.
struct Posting {
    long long id = 0;
    std::string code;         // field 1: the poster's own city
    std::string kind;         // field 2: "0" cargo, "1" vehicle
    std::string infoClass;    // field 3: "0" land transport, "1" consolidation
    std::string content;      // field 4
    std::string contact;      // field 5
    std::string netPhone;     // field 6
    std::string qq;           // field 7
    std::string userName;     // field 8
    std::string memberClass;  // field 9
    long long poster = 0;     // field 10
    std::string company;      // field 11
    bool closed = false;      // field 12
    std::string time;         // field 13: "Y-M-D H:M:S"
    std::string startCity;    // departure city
    std::string province;     // the poster's province (region matching)
    std::string day;          // "YYYY-MM-DD", for the daily rules
    bool deleted = false;
};

// Filter of a listing or search page. Empty vectors mean "no restriction".
struct ListingFilter {
    std::vector<std::string> regions;   // match own city, departure city or province
    std::vector<std::string> keywords;  // any occurs in content or contact
    int inType = 8;                     // 8 all, 0 cargo, 1 vehicle
    int infoType = -1;                  // -1 any, 0 land transport, 1 consolidation
    long long poster = 0;               // > 0: only this member's postings
    long long favouritesOf = 0;         // > 0: only this member's favourites
};

class ServerStore {
public:
    // Opens (creating when missing) the database file; ":memory:" gives a
    // private in-memory database. Throws StoreError when the file cannot be
    // opened or the schema cannot be created.
    explicit ServerStore(const std::string& path);
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    // --- generic access (every value bound; see SqliteDatabase) ------------
    // Runs one statement; returns the number of changed rows, -1 on error.
    long long Exec(std::string_view sql, std::initializer_list<SqlValue> params = {});
    long long Exec(std::string_view sql, const std::vector<SqlValue>& params);
    // Runs an INSERT; returns the new row id, -1 on error.
    long long Insert(std::string_view sql, std::initializer_list<SqlValue> params = {});
    long long Insert(std::string_view sql, const std::vector<SqlValue>& params);
    std::vector<SqlRow> Query(std::string_view sql, std::initializer_list<SqlValue> params = {});
    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& params);
    // First column of the first row, or nothing.
    std::optional<SqlValue> Scalar(std::string_view sql, std::initializer_list<SqlValue> params = {});
    // Runs `work` inside one transaction holding the writer; commits when
    // it returns true, rolls back when it returns false or throws.
    bool Transaction(const std::function<bool()>& work);
    // Reader connections opened so far (0 for an in-memory store).
    std::size_t ReaderConnections();

    // --- members ----------------------------------------------------------
    // Adds a member with the password hashed; returns the id, or -1 when the
    // user name is taken or the store fails.
    long long AddMember(const Member& member, const std::string& password);
    // Adds a member whose password hash was made beforehand by
    // HashPasswordText (many members sharing one password need only one slow
    // hash). Returns -1 for a hash not in libsodium's string form.
    long long AddMemberWithHash(const Member& member, const std::string& hash);
    // A salted crypto_pwhash_str hash (interactive limits) of the password
    // with ASCII letters lower-cased; "" on failure.
    static std::string HashPasswordText(const std::string& password);
    // True when the password (letter case ignored) matches the hash.
    static bool VerifyPasswordHash(const std::string& hash, const std::string& password);
    std::optional<Member> FindMember(long long id);
    // User names compare without regard to letter case.
    std::optional<Member> FindMemberByName(const std::string& userName);
    bool SetPassword(long long memberId, const std::string& password);
    // True when the password (letter case ignored) matches the stored hash.
    bool CheckPassword(long long memberId, const std::string& password);
    bool SetApproved(long long memberId, bool approved);
    long long MemberCount();

    // --- postings ---------------------------------------------------------
    // Stores a posting (id assigned); returns the id or -1.
    long long AddPosting(const Posting& posting);
    // No posting has an id above this (ids only grow). Kept in memory, so
    // the commonest request, a new page above the newest posting, needs no
    // query at all.
    long long NewestPostingId() const { return newestPosting_.load(std::memory_order_acquire); }
    std::optional<Posting> FindPosting(long long id);
    // Marks deleted / closed and appends to the matching sequence; false when
    // the posting does not exist or already carries the mark. `byMember` > 0
    // restricts the change to that member's own posting.
    bool DeletePosting(long long id, long long byMember = 0);
    bool ClosePosting(long long id, long long byMember = 0);
    long long PostingCount();
    // Postings of this member with the same text on `day` (not deleted).
    long long SameTextCount(long long poster, const std::string& content, const std::string& day);
    // Distinct texts this member published on `day` (the daily quota's unit).
    long long PostingsOnDay(long long poster, const std::string& day);
    // The newest posting id of a member, 0 when none.
    long long NewestPostingOf(long long poster);

    // Listing pages, newest first. Deleted postings are never listed.
    long long CountListing(const ListingFilter& filter);
    std::vector<Posting> ListingPage(const ListingFilter& filter, long long startRow, long long count);
    // The newest `count` postings above `maxId`, oldest first. Polls that
    // find nothing are remembered per filter until the next posting is
    // stored (only a new posting can fill an empty new page: deleting or
    // closing one never does), so a client polling an idle listing costs
    // no query.
    std::vector<Posting> ListingNewer(const ListingFilter& filter, long long maxId, long long count);

    // --- deleted / closed sequences ----------------------------------------
    struct SeqEntry {
        long long seq = 0;
        long long postingId = 0;
    };
    long long MaxDeletedSeq();
    long long MaxClosedSeq();
    // The oldest `count` entries above `afterSeq`, newest first.
    std::vector<SeqEntry> DeletedSince(long long afterSeq, long long count);
    std::vector<SeqEntry> ClosedSince(long long afterSeq, long long count);

    // --- chat -------------------------------------------------------------
    // Queues a chat message for `toId` (waiting, not yet announced); returns
    // its id or -1.
    long long AddChatMessage(long long fromId, long long toId, const std::string& text);
    // An online sign of the member at `epochSeconds` (seconds since the epoch).
    void SignOnline(long long memberId, long long epochSeconds);

    // --- sessions ----------------------------------------------------------
    // A session is kept only as the hash of its token (see Sessions); times
    // are seconds since the epoch. Every instance of the service on this
    // store knows every session.
    static constexpr long long kSessionTouchSeconds = 60;
    // Stores a new session (clearing those idle for longer than
    // `idleSeconds`); false when the store fails.
    bool AddSession(const std::string& tokenHash, long long memberId, long long now, long long idleSeconds);
    // The member of a session still in use, its last use moved to `now`
    // (to the minute); nothing for an unknown session or one idle for longer
    // than `idleSeconds`, which is then removed.
    std::optional<long long> SessionMember(const std::string& tokenHash, long long now, long long idleSeconds);
    void EndSession(const std::string& tokenHash);
    long long SessionCount();

    // --- friends ------------------------------------------------------------
    // The member who keeps the friend record `recordId`.
    std::optional<long long> FriendRecordOwner(long long recordId);

    // --- favourites --------------------------------------------------------
    bool AddFavourite(long long memberId, long long postingId);
    bool RemoveFavourite(long long memberId, long long postingId);

    // Current local time "YYYY-MM-DD HH:MM:SS" and day "YYYY-MM-DD".
    static std::string NowText();
    static std::string Today();

private:
    std::string HashPassword(const std::string& password);
    std::string FilterSql(const ListingFilter& filter, std::vector<SqlValue>& params);
    std::vector<Posting> QueryNewer(const ListingFilter& filter, long long maxId, long long count);
    std::vector<Posting> ReadPostings(std::string_view sql, const std::vector<SqlValue>& params);
    bool MarkPosting(long long id, long long byMember, const char* column, const char* seqTable);
    std::vector<SeqEntry> SeqSince(const char* table, long long afterSeq, long long count);

    SqliteDatabase db_;
    std::atomic<long long> newestPosting_{0};
    // Filter -> (newest posting id when the poll found nothing, its maxid).
    struct EmptyMark {
        long long newest = -1;
        long long maxId = 0;
    };
    std::mutex emptyMutex_;
    std::unordered_map<std::string, EmptyMark> emptyAbove_;
};

}  // namespace tarvo
