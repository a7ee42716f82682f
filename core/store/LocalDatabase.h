#pragma once
// The local database "MyClient.Dll" in the program directory: the history of
// the member's own postings (table s_msg) and the chat log (table S_Chat).
//
// One connection for the whole run, shared by the user-interface thread and
// worker threads (history loading, chat panel). Every operation holds the
// object's lock for its whole length, so a duplicate removal and its insert
// can never interleave with another thread's work.
//
// Failures after a successful Open are swallowed: the operation has no effect
// and reports false or an empty result; nothing throws.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace tarvo {

// One s_msg row, every column as text; a NULL is an empty text.
struct HistoryEntry {
    std::string id;
    std::string code;       // msg_code
    std::string addTime;    // msg_addtime, "YYYY-MM-DD hh:mm:ss" local time
    std::string type;       // msg_type: "0" cargo, "1" vehicle
    std::string infoType;   // msg_infotype: "0" ordinary, "1" consolidation
    std::string content;    // msg_content
    std::string addDate;    // msg_adddate, "YYYY-MM-DD"
    std::string startCity;  // msg_startcity
    std::string success;    // msg_success: "1" once marked closed
    std::string del;        // msg_del
    std::string infoId;     // msg_infoid: the service's id of the posting
};

// One S_Chat row.
struct ChatLine {
    std::int64_t id = 0;
    std::int64_t recvUserId = 0;
    std::int64_t sendUserId = 0;
    std::string content;   // RTFContent, line breaks already written as "<br>"
    std::string readSign;  // ReadSign, empty when never set
    std::string addTime;   // AddTime, "YYYY-MM-DD hh:mm:ss" local time
};

class LocalDatabase {
public:
    static constexpr const char* kFileName = "MyClient.Dll";
    // Left behind in the database's directory when a compaction was
    // interrupted; removed before every compaction.
    static constexpr const char* kCompactTempName = "acs_tmp_db_cmpct__rpr.mdb";

    LocalDatabase() = default;
    ~LocalDatabase();
    LocalDatabase(const LocalDatabase&) = delete;
    LocalDatabase& operator=(const LocalDatabase&) = delete;

    // "<dir>/MyClient.Dll".
    static std::string PathIn(const std::string& directory);

    // Creates the file with both (empty) tables when it does not exist; an
    // existing file is left untouched. False, and no file left behind, when
    // it cannot be created.
    static bool EnsureFile(const std::string& path);

    // How long an operation waits for a lock another connection holds
    // before it fails.
    static constexpr int kBusyTimeoutMs = 2000;

    // Compacts the file, then opens it. False when the file is missing or is
    // not a database (the caller then tells the user and removes the file).
    // An existing database that lacks the tables gets them. A database that
    // another connection keeps locked past kBusyTimeoutMs opens as it is,
    // uncompacted; operations fail until the lock is gone.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;

    // Records a posting the service accepted. An older row with the same type
    // and the same text is removed first, in the same transaction, so the
    // history keeps one row per text and type, with a new id. Numbers arrive
    // as text; one that is not a number is stored as NULL.
    bool SavePosting(const std::string& code, const std::string& type,
                     const std::string& infoType, const std::string& content,
                     const std::string& startCity, const std::string& serviceId);
    // Removes every row with that service id. An id that is not a number
    // matches nothing.
    bool DeleteByServiceId(const std::string& serviceId);
    bool DeleteAll();
    bool MarkClosed(const std::string& serviceId);
    // Newest first (by id).
    std::vector<HistoryEntry> ReadHistory();

    bool AppendChat(std::int64_t recvUserId, std::int64_t sendUserId, const std::string& content);
    // The last ten lines between the two members, in either direction,
    // newest first.
    std::vector<ChatLine> LastChatLines(std::int64_t ownId, std::int64_t partnerId);

private:
    bool ExecLocked(const char* sql);
    bool HasTablesLocked();

    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace tarvo
