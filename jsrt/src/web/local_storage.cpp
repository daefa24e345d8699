#include "web/local_storage.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <concepts>
#include <thread>
#include <utility>

namespace tarvex_jsrt::web {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

// Two sessions of one server write the same file; a connection waits this long for the other.
constexpr std::chrono::milliseconds kBusyTimeout{5000};
// Pauses between attempts that SQLite reported busy at once, doubling up to the longest.
constexpr std::chrono::milliseconds kFirstRetryPause{1};
constexpr std::chrono::milliseconds kLongestRetryPause{32};

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS storage ("
                                     " key TEXT PRIMARY KEY NOT NULL,"
                                     " value TEXT NOT NULL)";

Error sqlite_error(sqlite3* db, std::string_view doing) {
    return Error(fmt::format("local storage: {}: {}", doing, sqlite3_errmsg(db)));
}

bool is_busy(int code) { return (code & 0xff) == SQLITE_BUSY; }

// Repeats `attempt` (an SQLite call giving its result code) while it reports the file busy, up
// to the busy timeout. The busy handler waits out most locks, but SQLite answers busy at once
// where waiting could deadlock: a connection holding a read lock that wants to write while
// another is about to, or one meeting another that is setting the file up. Another session
// holds such a lock only briefly, so a script's write must not fail for it.
template <std::invocable Attempt> int retry_while_busy(Attempt attempt) {
    const auto deadline = std::chrono::steady_clock::now() + kBusyTimeout;
    std::chrono::milliseconds pause = kFirstRetryPause;
    for (;;) {
        const int code = attempt();
        if (!is_busy(code) || std::chrono::steady_clock::now() >= deadline) return code;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, kLongestRetryPause);
    }
}

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        ok_ = retry_while_busy([&] {
                  sqlite3_finalize(std::exchange(statement_, nullptr));
                  return sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
              }) == SQLITE_OK;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    void bind(int index, std::string_view text) {
        ok_ =
            ok_ && sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
    }
    void bind(int index, std::int64_t number) {
        ok_ = ok_ && sqlite3_bind_int64(statement_, index, number) == SQLITE_OK;
    }
    /// SQLITE_ROW, SQLITE_DONE, or an error code. A statement refused as busy is reset (its
    /// bindings stay) and run again: outside a transaction nothing of it has taken effect.
    int step() {
        if (!ok_) return SQLITE_ERROR;
        return retry_while_busy([&] {
            const int code = sqlite3_step(statement_);
            if (is_busy(code)) sqlite3_reset(statement_);
            return code;
        });
    }
    std::string text_column(int index) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
        return std::string(bytes ? bytes : "",
                           static_cast<std::size_t>(sqlite3_column_bytes(statement_, index)));
    }
    std::int64_t integer_column(int index) { return sqlite3_column_int64(statement_, index); }
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    bool ok_ = false;
};

Result<void> run_to_completion(Statement& statement, std::string_view doing) {
    if (statement.step() != SQLITE_DONE) {
        return std::unexpected(sqlite_error(statement.db(), doing));
    }
    return {};
}

Result<std::optional<std::string>> optional_text(Statement& statement, std::string_view doing) {
    switch (statement.step()) {
    case SQLITE_ROW:
        return statement.text_column(0);
    case SQLITE_DONE:
        return std::nullopt;
    default:
        return std::unexpected(sqlite_error(statement.db(), doing));
    }
}

// The file's journal mode in lower case, or none when it cannot be read.
std::optional<std::string> journal_mode(sqlite3* db, const char* sql) {
    Statement statement(db, sql);
    if (statement.step() != SQLITE_ROW) return std::nullopt;
    return statement.text_column(0);
}

// WAL lets one session read while another writes. The mode is kept in the file, so it is
// switched once, by whichever connection finds the file without it: the switch needs the file
// to itself, which later connections then never ask for. A file system without shared memory
// keeps the old mode, which works too, with readers waiting for writers.
bool ensure_wal(sqlite3* db) {
    const auto current = journal_mode(db, "PRAGMA journal_mode");
    if (!current) return false;
    return *current == "wal" || journal_mode(db, "PRAGMA journal_mode=WAL").has_value();
}

// False with the reason in the connection's error message.
bool prepare_schema(sqlite3* db) {
    if (!ensure_wal(db)) return false;
    Statement synchronous(db, "PRAGMA synchronous=NORMAL");
    if (synchronous.step() != SQLITE_DONE) return false;
    Statement table(db, kCreateTable);
    return table.step() == SQLITE_DONE;
}

} // namespace

Result<LocalStorage> LocalStorage::open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    const int opened = retry_while_busy([&] {
        sqlite3_close_v2(std::exchange(db, nullptr));
        return sqlite3_open_v2(file.c_str(), &db,
                               SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                               nullptr);
    });
    LocalStorage storage(db);
    if (opened != SQLITE_OK) {
        return std::unexpected(sqlite_error(db, fmt::format("cannot open {}", file.string())));
    }
    sqlite3_busy_timeout(db, static_cast<int>(kBusyTimeout.count()));
    if (!prepare_schema(db)) {
        return std::unexpected(sqlite_error(db, fmt::format("cannot prepare {}", file.string())));
    }
    return storage;
}

LocalStorage::LocalStorage(LocalStorage&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)) {}

LocalStorage& LocalStorage::operator=(LocalStorage&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

LocalStorage::~LocalStorage() { sqlite3_close_v2(db_); }

Result<std::optional<std::string>> LocalStorage::get(std::string_view key) {
    Statement statement(db_, "SELECT value FROM storage WHERE key = ?1");
    statement.bind(1, key);
    return optional_text(statement, "cannot read an item");
}

Result<void> LocalStorage::set(std::string_view key, std::string_view value) {
    // An update keeps the row, so the key keeps its place in storage order.
    Statement statement(db_, "INSERT INTO storage (key, value) VALUES (?1, ?2) "
                             "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    statement.bind(1, key);
    statement.bind(2, value);
    return run_to_completion(statement, "cannot store an item");
}

Result<void> LocalStorage::remove(std::string_view key) {
    Statement statement(db_, "DELETE FROM storage WHERE key = ?1");
    statement.bind(1, key);
    return run_to_completion(statement, "cannot remove an item");
}

Result<void> LocalStorage::clear() {
    Statement statement(db_, "DELETE FROM storage");
    return run_to_completion(statement, "cannot clear");
}

Result<std::optional<std::string>> LocalStorage::key(std::uint32_t index) {
    Statement statement(db_, "SELECT key FROM storage ORDER BY rowid LIMIT 1 OFFSET ?1");
    statement.bind(1, static_cast<std::int64_t>(index));
    return optional_text(statement, "cannot read a key");
}

Result<std::uint64_t> LocalStorage::bytes_except(std::string_view key) {
    Statement statement(db_, "SELECT COALESCE(SUM(LENGTH(CAST(key AS BLOB)) + "
                             "LENGTH(CAST(value AS BLOB))), 0) FROM storage WHERE key <> ?1");
    statement.bind(1, key);
    if (statement.step() != SQLITE_ROW) {
        return std::unexpected(sqlite_error(db_, "cannot measure the stored items"));
    }
    return static_cast<std::uint64_t>(statement.integer_column(0));
}

Result<std::uint32_t> LocalStorage::length() {
    Statement statement(db_, "SELECT COUNT(*) FROM storage");
    if (statement.step() != SQLITE_ROW) {
        return std::unexpected(sqlite_error(db_, "cannot count items"));
    }
    return static_cast<std::uint32_t>(statement.integer_column(0));
}

} // namespace tarvex_jsrt::web
