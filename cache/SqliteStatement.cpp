/*
 * Wraps one sqlite3_stmt: Prepare builds it, the binds set parameters, Step runs it, Int and Blob
 * read the current row, and Reset readies it for reuse.
 */
#include "SqliteStatement.h"

#include <sqlite3.h>

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

int SqliteStatement::Prepare(sqlite3* db, const char* sql) {
    // Finalizing first lets a statement be prepared again without leaking the old one.
    Finalize();
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr);
}

void SqliteStatement::Bind(int index, int64_t value) {
    sqlite3_bind_int64(m_statement, index, value);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go once this returns.
void SqliteStatement::BindBlob(int index, const void* bytes, size_t size) {
    sqlite3_bind_blob64(m_statement, index, bytes, size, SQLITE_TRANSIENT);
}

void SqliteStatement::Finalize() {
    sqlite3_finalize(m_statement);
    m_statement = nullptr;
}

int SqliteStatement::Step() {
    return sqlite3_step(m_statement);
}

void SqliteStatement::Reset() {
    sqlite3_reset(m_statement);
}

int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string_view SqliteStatement::Blob(int column) const {
    // The view points into SQLite's buffer and holds only until the next Step, Reset or Finalize.
    const void* bytes = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    if (!bytes || size <= 0) return {};
    return {static_cast<const char*>(bytes), static_cast<size_t>(size)};
}
