#pragma once

#include <QString>

struct sqlite3;

// What a client's statement (one that came through the ODBC driver) may do, as SQLite's
// authorizer is asked while the statement is prepared. A client reaches only the connected
// files and does not change how they are stored (no ATTACH, DETACH, PRAGMA), reaches no memory
// and no file through a function (fts3_tokenizer hands out addresses and takes one to call,
// load_extension runs a library), and makes only what Jet makes: tables, indexes and views, no
// virtual tables, no triggers (which would undo the field-size guard) and no ANALYZE statistics.
// Returns the refusal's message ("<what> is not allowed: <why>"), empty when it is allowed.
QString ClientRefusal(int action, const char* a, const char* b);

// A client counts and numbers a statement's parameter markers in a 16-bit signed number (ODBC's
// SQLSMALLINT): a statement with more is refused as it is read, before SQLite prepares it.
constexpr int ClientMostMarkers = 32767;
// The refusal of a client's statement with `markers` markers, in SQLite's words for markers past
// its own limit; empty when a client can count them.
QString MarkersRefusal(int markers);

// The refusal of a statement that would do `what` to the way the files are stored.
QString StorageRefusal(const QString& what);

// The longest value (a text or a blob, also one made by a function such as randomblob) and the
// longest statement text SQLite takes on a connection that serves clients: far past the
// schema's largest column (the 900-byte finger image; texts of at most 255 characters) and the
// longest value the programs' database library binds (256 KiB), yet short of a value whose
// making alone would outlast a query's time-out or take the memory of the machine.
constexpr int ClientLongestValue = 16 << 20;
constexpr int ClientLongestSql = 16 << 20;
// Sets those limits on a connection that serves clients (the ODBC driver's): a statement that
// makes or reads a longer value, or whose text is longer once translated, fails with
// SQLITE_TOOBIG.
void LimitClientSizes(sqlite3* db);

// Sets up a connection so that no statement, the programs' or a client's, can break out of the
// data: SQLite's defensive mode, the files' schemas untrusted (functions and virtual tables in
// views and triggers only when harmless), no extensions, no FTS3 tokenizer addresses, and no
// virtual table modules but JSON's.
void GuardConnection(sqlite3* db);
