// One prepared SQLite statement, finalized with its owner. Steps return SQLite's own codes.
#pragma once

#include <cstdint>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // SQLITE_OK, or the error that kept the statement from being made.
    int Prepare(sqlite3* db, const char* sql);
    // Lets the statement go (before its connection closes).
    void Finalize();
    // Binds the 1-based parameter; the blob's bytes are copied.
    void Bind(int index, int64_t value);
    void BindBlob(int index, const void* bytes, size_t size);
    // SQLITE_ROW, SQLITE_DONE or an error.
    int Step();
    // Ready to run again, with its parameters kept until bound anew.
    void Reset();

    int64_t Int(int column) const;
    // The bytes of a blob or text column; empty for NULL.
    std::string_view Blob(int column) const;

private:
    sqlite3_stmt* m_statement = nullptr;
};
