/*
 * Wraps one SQLite connection behind a mutex. EnsureFile makes a fresh file with the schema. Open
 * checks, compacts and, if needed, completes an existing file. Each operation then prepares a
 * Statement under the lock and binds the caller's text, with number fields turned into integers or
 * NULL by ParseNumber. The private *Locked helpers assume the lock is already held. A null
 * connection makes statements fail to prepare, so operations before Open or after Close report
 * false or return empty.
 */
#include "core/store/LocalDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo {

namespace {

// Times are local time text, as the history dialog and chat panel show them.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS s_msg (
    id            INTEGER PRIMARY KEY AUTOINCREMENT,
    msg_code      VARCHAR(50),
    msg_addtime   DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')),
    msg_type      INTEGER,
    msg_infotype  INTEGER,
    msg_content   TEXT,
    msg_adddate   DATE DEFAULT (date('now', 'localtime')),
    msg_startcity VARCHAR(50),
    msg_success   INTEGER,
    msg_del       INTEGER,
    msg_infoid    INTEGER
);
CREATE INDEX IF NOT EXISTS "id" ON s_msg (id);
CREATE INDEX IF NOT EXISTS "msg_code" ON s_msg (msg_code);
CREATE INDEX IF NOT EXISTS "infoid" ON s_msg (msg_infoid);
CREATE TABLE IF NOT EXISTS S_Chat (
    ID         INTEGER PRIMARY KEY AUTOINCREMENT,
    RecvUserID INTEGER,
    SendUserID INTEGER,
    RTFContent TEXT,
    ReadSign   INTEGER,
    AddTime    DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
)sql";

// A prepared statement that finalizes itself.
class Statement {
public:
    // A failed prepare leaves stmt_ null, which ok() reports and every other member checks. A null
    // db, meaning a closed connection, has the same result.
    Statement(sqlite3* db, const char* sql) {
        if (db) sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no special case here.
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    sqlite3_stmt* get() const { return stmt_; }

    // Binding on a statement that failed to prepare is not safe in SQLite;
    // such a statement then simply fails to run.
    void BindText(int i, const std::string& s) {
        if (!stmt_) return;
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so `s` may be gone before the statement
        // runs. The explicit length keeps any embedded zero bytes.
        sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void BindInt(int i, std::int64_t v) {
        if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    }
    void BindNumberOrNull(int i, const std::optional<std::int64_t>& v) {
        if (!stmt_) return;
        if (v)
            sqlite3_bind_int64(stmt_, i, *v);
        else
            sqlite3_bind_null(stmt_, i);
    }
    // Runs a statement that returns no rows.
    bool Run() { return ok() && sqlite3_step(stmt_) == SQLITE_DONE; }
    // Each call steps one row. SQLITE_DONE and an error both end a read loop, so a failure
    // mid-read yields only the rows read so far.
    bool Next() { return ok() && sqlite3_step(stmt_) == SQLITE_ROW; }

    std::string Text(int col) const {
        // The text pointer is taken before the byte count, the order SQLite needs for the count to
        // match the returned text. An integer column comes back as its decimal text, for example 1
        // as "1".
        const unsigned char* p = sqlite3_column_text(stmt_, col);
        if (!p) return {};
        return std::string(reinterpret_cast<const char*>(p),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }

private:
    sqlite3_stmt* stmt_ = nullptr;
};

// A whole decimal number (blanks around it allowed), as Jet would have taken
// it pasted into a statement; anything else is not a number.
std::optional<std::int64_t> ParseNumber(const std::string& text) {
    // Trims spaces and tabs at both ends, takes at most one sign, then requires digits only. " -42
    // " gives -42, while "4a", "", "-" and "+" give nothing.
    std::size_t i = 0, n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    bool neg = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
    if (i == n) return std::nullopt;
    std::int64_t v = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        int d = text[i] - '0';
        // Stops before v*10+d would pass LLONG_MAX, so a number too long to fit counts as not a
        // number rather than wrapping.
        if (v > (LLONG_MAX - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return neg ? -v : v;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string CompactTempPath(const std::string& path) {
    // For example, "data/MyClient.Dll" gives the temporary name inside "data/". A path with no
    // slash gives the bare name, which is relative to the working directory.
    std::size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    return dir + LocalDatabase::kCompactTempName;
}

}  // namespace

LocalDatabase::~LocalDatabase() { Close(); }

std::string LocalDatabase::PathIn(const std::string& directory) {
    if (directory.empty()) return kFileName;
    if (directory.back() == '/') return directory + kFileName;
    return directory + "/" + kFileName;
}

bool LocalDatabase::EnsureFile(const std::string& path) {
    // Any existing file returns true without being opened, whatever it holds. Open is what tells
    // whether it is a database.
    if (FileExists(path)) return true;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    // The schema goes in inside one transaction, so a failure leaves no half-made tables. The &&
    // chain stops at the first failing step.
    bool ok = rc == SQLITE_OK &&
              sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) {
        ::unlink(path.c_str());
        ::unlink((path + "-journal").c_str());
    }
    return ok;
}

bool LocalDatabase::Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    // A compaction that was cut short leaves this behind; it is never reused.
    ::unlink(CompactTempPath(path).c_str());
    // Open never creates the file; EnsureFile is the way to make one.
    if (!FileExists(path)) return false;

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    // Another program (a second copy of the client, a database tool) may
    // hold the file for a moment; wait for it rather than fail at once.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Opening is lazy; reading the schema is what tells a database from any
    // other file.
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        // Still held after the wait. It is a database all the same, and
        // saying otherwise would have the caller delete it with the member's
        // history; use it as it is: every operation fails until it is free.
        db_ = db;
        return true;
    }
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    // Compaction is an optimisation: when it fails the file is used as it is.
    ExecLocked("VACUUM");
    // The outcome rests on a second look at the tables, not on the creation steps. The connection
    // is kept only when both tables are really there.
    if (!HasTablesLocked()) {
        ExecLocked("BEGIN");
        bool created = ExecLocked(kSchema) && ExecLocked("COMMIT");
        if (!created) ExecLocked("ROLLBACK");
        if (!HasTablesLocked()) {
            sqlite3_close(db_);
            db_ = nullptr;
            return false;
        }
    }
    return true;
}

void LocalDatabase::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

bool LocalDatabase::IsOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return db_ != nullptr;
}

bool LocalDatabase::ExecLocked(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Counts the two names in sqlite_master: 2 means both tables exist, and 1 or 0 means one is
// missing. A failed prepare also gives false.
bool LocalDatabase::HasTablesLocked() {
    Statement st(db_,
                 "SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                 "AND name IN ('s_msg', 'S_Chat')");
    return st.Next() && st.Int(0) == 2;
}

bool LocalDatabase::SavePosting(const std::string& code, const std::string& type,
                                const std::string& infoType, const std::string& content,
                                const std::string& startCity, const std::string& serviceId) {
    std::lock_guard<std::mutex> lock(mutex_);
    // BEGIN IMMEDIATE takes the write lock before the delete, so no other connection can write
    // between the delete and the insert. If the lock stays busy past the time-out, nothing is
    // done.
    if (!db_ || !ExecLocked("BEGIN IMMEDIATE")) return false;
    auto typeNumber = ParseNumber(type);
    bool ok;
    {
        // IS rather than = lets a NULL type, which comes from a type that is not a number, match
        // older rows with a NULL type; = never matches NULL. The braces finalize this statement
        // before the insert.
        Statement del(db_, "DELETE FROM s_msg WHERE msg_type IS ?1 AND msg_content = ?2");
        del.BindNumberOrNull(1, typeNumber);
        del.BindText(2, content);
        ok = del.Run();
    }
    if (ok) {
        Statement ins(db_,
                      "INSERT INTO s_msg (msg_code, msg_type, msg_infotype, msg_content, "
                      "msg_startcity, msg_infoid) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        ins.BindText(1, code);
        ins.BindNumberOrNull(2, typeNumber);
        ins.BindNumberOrNull(3, ParseNumber(infoType));
        ins.BindText(4, content);
        ins.BindText(5, startCity);
        ins.BindNumberOrNull(6, ParseNumber(serviceId));
        ok = ins.Run();
    }
    // The old row goes only together with the new one being stored.
    if (ok) ok = ExecLocked("COMMIT");
    // Reached after any failed step, including a failed COMMIT, so no transaction stays open on
    // the shared connection.
    if (!ok) ExecLocked("ROLLBACK");
    return ok;
}

bool LocalDatabase::DeleteByServiceId(const std::string& serviceId) {
    auto id = ParseNumber(serviceId);
    std::lock_guard<std::mutex> lock(mutex_);
    // True even when no row matched. False only for no connection, an id that is not a number, or
    // a failed statement.
    if (!db_ || !id) return false;
    Statement st(db_, "DELETE FROM s_msg WHERE msg_infoid = ?1");
    st.BindInt(1, *id);
    return st.Run();
}

// Clears only the posting history; the chat log stays. False when there is no connection.
bool LocalDatabase::DeleteAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ExecLocked("DELETE FROM s_msg");
}

bool LocalDatabase::MarkClosed(const std::string& serviceId) {
    auto id = ParseNumber(serviceId);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_ || !id) return false;
    // Sets msg_success to 1, which ReadHistory returns as "1" and HistoryDisplayText then marks
    // with its prefix.
    Statement st(db_, "UPDATE s_msg SET msg_success = 1 WHERE msg_infoid = ?1");
    st.BindInt(1, *id);
    return st.Run();
}

std::vector<HistoryEntry> LocalDatabase::ReadHistory() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<HistoryEntry> rows;
    Statement st(db_,
                 "SELECT id, msg_code, msg_addtime, msg_type, msg_infotype, msg_content, "
                 "msg_adddate, msg_startcity, msg_success, msg_del, msg_infoid "
                 "FROM s_msg ORDER BY id DESC");
    // With no connection the statement is not prepared and the loop never runs, so the list comes
    // back empty.
    while (st.Next()) {
        HistoryEntry e;
        e.id = st.Text(0);
        e.code = st.Text(1);
        e.addTime = st.Text(2);
        e.type = st.Text(3);
        e.infoType = st.Text(4);
        e.content = st.Text(5);
        e.addDate = st.Text(6);
        e.startCity = st.Text(7);
        e.success = st.Text(8);
        e.del = st.Text(9);
        e.infoId = st.Text(10);
        rows.push_back(std::move(e));
    }
    return rows;
}

bool LocalDatabase::AppendChat(std::int64_t recvUserId, std::int64_t sendUserId,
                               const std::string& content) {
    std::lock_guard<std::mutex> lock(mutex_);
    Statement st(db_, "INSERT INTO S_Chat (RecvUserID, SendUserID, RTFContent) VALUES (?1, ?2, ?3)");
    if (!st.ok()) return false;
    st.BindInt(1, recvUserId);
    st.BindInt(2, sendUserId);
    st.BindText(3, content);
    return st.Run();
}

std::vector<ChatLine> LocalDatabase::LastChatLines(std::int64_t ownId, std::int64_t partnerId) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ChatLine> lines;
    // ?1 and ?2 are each used twice, so one binding covers both directions. LIMIT 10 after ORDER
    // BY ID DESC keeps the ten newest.
    Statement st(db_,
                 "SELECT ID, RecvUserID, SendUserID, RTFContent, ReadSign, AddTime FROM S_Chat "
                 "WHERE (RecvUserID = ?1 AND SendUserID = ?2) "
                 "OR (RecvUserID = ?2 AND SendUserID = ?1) "
                 "ORDER BY ID DESC LIMIT 10");
    if (!st.ok()) return lines;
    st.BindInt(1, ownId);
    st.BindInt(2, partnerId);
    while (st.Next()) {
        ChatLine line;
        line.id = st.Int(0);
        line.recvUserId = st.Int(1);
        line.sendUserId = st.Int(2);
        line.content = st.Text(3);
        line.readSign = st.Text(4);
        line.addTime = st.Text(5);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace tarvo
