#pragma once
// One SQLite database file and the connections to it, used the way WAL
// allows: one writer connection, taken by one thread at a time (a recursive
// lock; a transaction holds it throughout, and reads inside it see its own
// writes), and read-only connections that run in parallel, each used by one
// thread at a time and handed out from a small pool, so reads never queue
// behind each other or behind a write. Each connection keeps its prepared
// statements for reuse. An in-memory database (":memory:") is private to
// its one connection, which then serves the reads as well.
//
// Every value reaches SQL as a bound parameter; no text is ever pasted into
// a statement. Errors after opening are values (-1, no rows), never
// exceptions.
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace tarvo {

// One bound value or one result column.
using SqlValue = std::variant<std::nullptr_t, long long, std::string>;

struct SqlRow {
    std::vector<SqlValue> columns;
    // Text of a column: integers written in decimal, NULL as "".
    std::string Text(std::size_t i) const;
    // Integer of a column: text read as a decimal number, NULL as 0.
    long long Int(std::size_t i) const;
};

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqliteDatabase {
public:
    // Opens (creating when missing) the file and reads it before anything
    // writes to it, so a file that is not a database is reported (StoreError
    // "cannot open database PATH: reason") and left exactly as it was.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs a script of statements in one transaction on the writer; throws
    // StoreError (after rolling back) when one fails.
    void ExecScript(const std::string& script);

    // Runs one statement; returns the number of changed rows, -1 on error.
    long long Exec(std::string_view sql, const std::vector<SqlValue>& params);
    // Runs an INSERT; returns the new row id, -1 on error.
    long long Insert(std::string_view sql, const std::vector<SqlValue>& params);
    // A read: on a reader connection, or on the writer inside this thread's
    // transaction.
    std::vector<SqlRow> Query(std::string_view sql, const std::vector<SqlValue>& params);
    // Runs `work` inside one transaction holding the writer; commits when it
    // returns true, rolls back when it returns false or throws. Nests.
    bool Transaction(const std::function<bool()>& work);

    bool InMemory() const { return inMemory_; }
    // Reader connections opened so far (0 for an in-memory database).
    std::size_t ReaderConnections();

private:
    struct Connection;
    class WriterLock;
    class ReaderLease;
    std::vector<SqlRow> RunQuery(Connection& connection, std::string_view sql, const std::vector<SqlValue>& params);
    long long RunExec(std::string_view sql, const std::vector<SqlValue>& params);

    std::string path_;
    bool inMemory_ = false;
    std::unique_ptr<Connection> writer_;
    std::recursive_mutex writerMutex_;
    std::atomic<std::thread::id> writerOwner_{};
    int writerDepth_ = 0;
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<Connection>> readers_;
    std::vector<Connection*> idleReaders_;
};

}  // namespace tarvo
