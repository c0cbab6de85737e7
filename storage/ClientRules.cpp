/*
 * Carries out the rules for clients' SQLite statements: refusal messages for the authorizer, the
 * parameter-marker limit, size limits and the connection guard. ClientRefusal checks an action
 * against a fixed table, then the statistics-table writes ANALYZE makes, then refused function
 * names; the two setup functions are called on a connection before its statements run.
 */
#include "ClientRules.h"

#include <cstring>
#include <sqlite3.h>
#include <strings.h>

namespace {

const char* const StorageReason =
    "a statement reaches only the connected database and does not change how it is stored";
const char* const MakingReason = "a client makes only tables, indexes and views";
const char* const FunctionReason = "a statement reaches no memory and no file through a function";

// Functions that hand out or take addresses, or reach files and libraries.
const char* const RefusedFunctions[] = {"fts3_tokenizer", "fts5",       "load_extension",
                                        "rtreenode",      "rtreedepth", "rtreecheck"};

QString Refusal(const QString& what, const char* why) {
    return what + " is not allowed: " + why;
}

} // namespace

// For example, 32767 markers give an empty string; 32768 give the message with both numbers.
QString MarkersRefusal(int markers) {
    if (markers <= ClientMostMarkers)
        return QString();
    return QString("too many SQL variables: %1 parameter markers, at most %2")
        .arg(markers)
        .arg(ClientMostMarkers);
}

QString StorageRefusal(const QString& what) {
    return Refusal(what, StorageReason);
}

QString ClientRefusal(int action, const char* a, const char* b) {
    // Triggers, temporary or not, share one name, so the message does not say which kind was
    // refused.
    static const struct {
        int Action;
        const char* What;
        const char* Why;
    } refused[] = {
        {SQLITE_ATTACH, "ATTACH", StorageReason},
        {SQLITE_DETACH, "DETACH", StorageReason},
        {SQLITE_PRAGMA, "PRAGMA", StorageReason},
        {SQLITE_CREATE_VTABLE, "CREATE VIRTUAL TABLE", MakingReason},
        {SQLITE_DROP_VTABLE, "DROP VIRTUAL TABLE", MakingReason},
        {SQLITE_CREATE_TRIGGER, "CREATE TRIGGER", MakingReason},
        {SQLITE_CREATE_TEMP_TRIGGER, "CREATE TRIGGER", MakingReason},
        {SQLITE_DROP_TRIGGER, "DROP TRIGGER", MakingReason},
        {SQLITE_DROP_TEMP_TRIGGER, "DROP TRIGGER", MakingReason},
        {SQLITE_ANALYZE, "ANALYZE", MakingReason},
    };
    for (const auto& r : refused)
        if (action == r.Action)
            return Refusal(r.What, r.Why);
    // ANALYZE makes its statistics table even where it finds no table to analyse.
    const bool writes =
        action == SQLITE_CREATE_TABLE || action == SQLITE_INSERT || action == SQLITE_UPDATE;
    // For these actions a is the table's name; comparing only its first 11 characters, in any
    // letter case, catches sqlite_stat1, sqlite_stat4 and the like.
    if (writes && a && strncasecmp(a, "sqlite_stat", 11) == 0)
        return Refusal("ANALYZE", MakingReason);
    // For a function call b is its name, matched in any letter case; the message adds parentheses,
    // as in "fts3_tokenizer()".
    if (action == SQLITE_FUNCTION && b)
        for (const char* name : RefusedFunctions)
            if (strcasecmp(b, name) == 0)
                return Refusal(QString::fromUtf8(b) + "()", FunctionReason);
    // Empty means allowed, also for every action neither the table nor the checks above name.
    return QString();
}

void LimitClientSizes(sqlite3* db) {
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, ClientLongestValue);
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, ClientLongestSql);
}

void GuardConnection(sqlite3* db) {
    for (const auto& [option, on] :
         {std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1}, std::pair{SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0},
          std::pair{SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0},
          std::pair{SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0}})
        sqlite3_db_config(db, option, on, nullptr);
    // The list ends in a null pointer; every virtual table module not in it is removed from the
    // connection.
    const char* kept[] = {"json_each", "json_tree", nullptr};
    sqlite3_drop_modules(db, kept);
}
