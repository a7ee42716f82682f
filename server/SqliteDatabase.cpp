#include "server/SqliteDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <unordered_map>

#include "core/net/Codecs.h"

namespace tarvo {
namespace {

// A prepared statement for one use. It comes from its connection's cache of
// statements when that holds one for the same text, and goes back there
// (reset, bindings cleared) afterwards; the hot requests (feed polls, online
// signs) thus skip SQL parsing and planning. A statement in use is out of
// the cache, so nested use of the same text prepares a second one.
class Statement {
public:
    using Cache = std::unordered_map<std::string, sqlite3_stmt*>;
    static constexpr std::size_t kCacheLimit = 256;

    Statement(sqlite3* db, std::string_view sql, Cache& cache) : cache_(cache), sql_(sql) {
        auto it = cache_.find(sql_);
        if (it != cache_.end()) {
            stmt_ = it->second;
            cache_.erase(it);
            return;
        }
        if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() {
        if (!stmt_) return;
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        // Statements built from many search terms are one-offs; the cache
        // stays bounded.
        if (cache_.size() < kCacheLimit && cache_.emplace(std::move(sql_), stmt_).second) return;
        sqlite3_finalize(stmt_);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Bind(const std::vector<SqlValue>& params) {
        if (!stmt_) return false;
        int index = 1;
        for (const SqlValue& v : params) {
            int rc = SQLITE_OK;
            if (std::holds_alternative<std::nullptr_t>(v)) {
                rc = sqlite3_bind_null(stmt_, index);
            } else if (const long long* n = std::get_if<long long>(&v)) {
                rc = sqlite3_bind_int64(stmt_, index, *n);
            } else {
                const std::string& s = std::get<std::string>(v);
                rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()),
                                       SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK) return false;
            ++index;
        }
        return true;
    }

    sqlite3_stmt* get() const { return stmt_; }

private:
    Cache& cache_;
    std::string sql_;
    sqlite3_stmt* stmt_ = nullptr;
};

SqlRow ReadRow(sqlite3_stmt* stmt) {
    SqlRow row;
    int n = sqlite3_column_count(stmt);
    row.columns.reserve(n);
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_NULL:
            row.columns.emplace_back(nullptr);
            break;
        case SQLITE_INTEGER:
            row.columns.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt, i)));
            break;
        default: {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            int bytes = sqlite3_column_bytes(stmt, i);
            row.columns.emplace_back(
                std::string(text ? reinterpret_cast<const char*>(text) : "", bytes));
        }
        }
    }
    return row;
}

// The database holds members' chats, telephone numbers and password hashes:
// only the service's own user may read it. A new file is created 0600 before
// SQLite opens it (SQLite gives its journal, WAL and shared-memory files the
// database file's mode); a file an earlier version left readable by others
// is narrowed, with whichever of its companions exist, once it has proved
// to be a database.
void CreatePrivate(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);  // whatever the umask made of it
    ::close(fd);
}

void NarrowToOwner(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        const std::string file = path + suffix;
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) ::chmod(file.c_str(), st.st_mode & 0700);
    }
}

}  // namespace

std::string SqlRow::Text(std::size_t i) const {
    if (i >= columns.size()) return {};
    const SqlValue& v = columns[i];
    if (const long long* n = std::get_if<long long>(&v)) return std::to_string(*n);
    if (const std::string* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

long long SqlRow::Int(std::size_t i) const {
    if (i >= columns.size()) return 0;
    const SqlValue& v = columns[i];
    if (const long long* n = std::get_if<long long>(&v)) return *n;
    if (const std::string* s = std::get_if<std::string>(&v)) return ToInt(*s);
    return 0;
}

struct SqliteDatabase::Connection {
    sqlite3* db = nullptr;
    // Prepared statements kept for reuse, by SQL text (see Statement).
    Statement::Cache statements;

    ~Connection() {
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        statements.clear();
        sqlite3_close(db);
    }
};

// Holds the writer for this thread; nests.
class SqliteDatabase::WriterLock {
public:
    explicit WriterLock(SqliteDatabase& db) : db_(db) {
        db_.writerMutex_.lock();
        if (db_.writerDepth_++ == 0) db_.writerOwner_.store(std::this_thread::get_id());
    }
    ~WriterLock() {
        if (--db_.writerDepth_ == 0) db_.writerOwner_.store(std::thread::id());
        db_.writerMutex_.unlock();
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    SqliteDatabase& db_;
};

// A reader connection for one query, back to the pool afterwards. Empty when
// none can be had (then the writer serves the read).
class SqliteDatabase::ReaderLease {
public:
    explicit ReaderLease(SqliteDatabase& db) : db_(db) {
        {
            std::lock_guard lock(db_.readersMutex_);
            if (!db_.idleReaders_.empty()) {
                connection_ = db_.idleReaders_.back();
                db_.idleReaders_.pop_back();
                return;
            }
            if (db_.readers_.size() >= kMaxReaders) return;
        }
        auto fresh = std::make_unique<Connection>();
        int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(db_.path_.c_str(), &fresh->db, flags, nullptr) != SQLITE_OK) return;
        sqlite3_busy_timeout(fresh->db, 5000);
        std::lock_guard lock(db_.readersMutex_);
        connection_ = fresh.get();
        db_.readers_.push_back(std::move(fresh));
    }
    ~ReaderLease() {
        if (!connection_) return;
        std::lock_guard lock(db_.readersMutex_);
        db_.idleReaders_.push_back(connection_);
    }
    ReaderLease(const ReaderLease&) = delete;
    ReaderLease& operator=(const ReaderLease&) = delete;

    Connection* get() const { return connection_; }

private:
    // One per thread that reads at the same moment: the I/O threads, the
    // hashers and the simulator stay well below this.
    static constexpr std::size_t kMaxReaders = 64;
    SqliteDatabase& db_;
    Connection* connection_ = nullptr;
};

SqliteDatabase::SqliteDatabase(const std::string& path) : path_(path), writer_(std::make_unique<Connection>()) {
    // SQLite's memory statistics take a global mutex on every allocation,
    // which every reader thread would then queue for. (Refused harmlessly
    // when SQLite is already in use in this process.)
    static const int kNoMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)kNoMemoryStatistics;
    inMemory_ = path == ":memory:" || path.empty();
    // Every use of a connection is by one thread at a time (the writer's
    // lock, a reader's lease), so SQLite's own connection mutex would only
    // be taken a second time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (!inMemory_) CreatePrivate(path);
    sqlite3*& db = writer_->db;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        throw StoreError("cannot open database " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, 5000);
    // Read the file before anything writes to it: a file that is not a
    // database (or that cannot be read) is reported and left as it is.
    char* probeError = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &probeError) != SQLITE_OK) {
        std::string message = probeError ? probeError : sqlite3_errmsg(db);
        sqlite3_free(probeError);
        throw StoreError("cannot open database " + path + ": " + message);
    }
    if (!inMemory_) {
        NarrowToOwner(path);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
}

SqliteDatabase::~SqliteDatabase() {
    // Readers first: the writer's close is the last one, which checkpoints
    // the journal into the database file.
    idleReaders_.clear();
    readers_.clear();
    writer_.reset();
}

void SqliteDatabase::ExecScript(const std::string& script) {
    WriterLock lock(*this);
    char* error = nullptr;
    std::string whole = "BEGIN;" + script + "COMMIT;";
    if (sqlite3_exec(writer_->db, whole.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        sqlite3_exec(writer_->db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw StoreError(message);
    }
}

std::size_t SqliteDatabase::ReaderConnections() {
    std::lock_guard lock(readersMutex_);
    return readers_.size();
}

long long SqliteDatabase::RunExec(std::string_view sql, const std::vector<SqlValue>& params) {
    Statement stmt(writer_->db, sql, writer_->statements);
    if (!stmt.Bind(params)) return -1;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return -1;
    return sqlite3_changes(writer_->db);
}

long long SqliteDatabase::Exec(std::string_view sql, const std::vector<SqlValue>& params) {
    WriterLock lock(*this);
    return RunExec(sql, params);
}

long long SqliteDatabase::Insert(std::string_view sql, const std::vector<SqlValue>& params) {
    WriterLock lock(*this);
    if (RunExec(sql, params) < 0) return -1;
    return sqlite3_last_insert_rowid(writer_->db);
}

std::vector<SqlRow> SqliteDatabase::RunQuery(Connection& connection, std::string_view sql,
                                          const std::vector<SqlValue>& params) {
    std::vector<SqlRow> rows;
    Statement stmt(connection.db, sql, connection.statements);
    if (!stmt.Bind(params)) return rows;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW) rows.push_back(ReadRow(stmt.get()));
    return rows;
}

std::vector<SqlRow> SqliteDatabase::Query(std::string_view sql, const std::vector<SqlValue>& params) {
    // Inside this thread's transaction the read must see its writes: the
    // writer answers it. Otherwise any free reader does.
    if (!inMemory_ && writerOwner_.load() != std::this_thread::get_id()) {
        ReaderLease reader(*this);
        if (reader.get()) return RunQuery(*reader.get(), sql, params);
    }
    WriterLock lock(*this);
    return RunQuery(*writer_, sql, params);
}

bool SqliteDatabase::Transaction(const std::function<bool()>& work) {
    WriterLock lock(*this);
    sqlite3* db = writer_->db;
    // Savepoints nest, so an operation that is itself a transaction
    // can run inside a caller's transaction.
    if (sqlite3_exec(db, "SAVEPOINT work", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    auto rollback = [db] {
        sqlite3_exec(db, "ROLLBACK TO work", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE work", nullptr, nullptr, nullptr);
    };
    bool commit = false;
    try {
        commit = work();
    } catch (...) {
        rollback();
        throw;
    }
    if (commit && sqlite3_exec(db, "RELEASE work", nullptr, nullptr, nullptr) == SQLITE_OK) {
        return true;
    }
    rollback();
    return false;
}

}  // namespace tarvo
