#include "web/local_storage.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <utility>

namespace tarvex_jsrt::web {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

// Two sessions of one server write the same file; a writer waits this long for the other.
constexpr std::chrono::milliseconds kBusyTimeout{5000};

constexpr const char* kSchema = "PRAGMA journal_mode=WAL;"
                                "PRAGMA synchronous=NORMAL;"
                                "CREATE TABLE IF NOT EXISTS storage ("
                                " key TEXT PRIMARY KEY NOT NULL,"
                                " value TEXT NOT NULL);";

Error sqlite_error(sqlite3* db, std::string_view doing) {
    return Error(fmt::format("local storage: {}: {}", doing, sqlite3_errmsg(db)));
}

// One prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        ok_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(statement_); }

    [[nodiscard]] bool ok() const { return ok_; }
    void bind(int index, std::string_view text) {
        ok_ =
            ok_ && sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                                     SQLITE_TRANSIENT) == SQLITE_OK;
    }
    void bind(int index, std::int64_t number) {
        ok_ = ok_ && sqlite3_bind_int64(statement_, index, number) == SQLITE_OK;
    }
    /// SQLITE_ROW, SQLITE_DONE, or an error code.
    int step() { return ok_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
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

} // namespace

Result<LocalStorage> LocalStorage::open(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    LocalStorage storage(db);
    if (opened != SQLITE_OK) {
        return std::unexpected(sqlite_error(db, fmt::format("cannot open {}", file.string())));
    }
    sqlite3_busy_timeout(db, static_cast<int>(kBusyTimeout.count()));
    if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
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

Result<std::uint32_t> LocalStorage::length() {
    Statement statement(db_, "SELECT COUNT(*) FROM storage");
    if (statement.step() != SQLITE_ROW) {
        return std::unexpected(sqlite_error(db_, "cannot count items"));
    }
    return static_cast<std::uint32_t>(statement.integer_column(0));
}

} // namespace tarvex_jsrt::web
