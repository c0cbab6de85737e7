/*
 * Opens SQLite on a single database file, or on an in-memory database that attaches table files
 * from a folder, and carries each statement part from its translated text to a prepared handle.
 * PreparePart checks names and leases the folder's files, catches up with schema changes, and
 * translates a part once under the current schema stamp; TakeKept then reuses a kept handle, or
 * Compile prepares a new one. The callbacks registered in the constructor feed shared state back.
 * The authorizer gathers the written tables into FWrites and refuses a client's statements; the
 * commit and rollback hooks count ended transactions in FTransactions; the busy and progress
 * handlers bound waits and run time. SchemaStamp ties kept translations and kept handles to the
 * schemas they were made under. The text-size guards are temporary triggers, made once for each
 * written table and forgotten on a rollback, a detach or a change of columns.
 */
#include "Connection.h"

#include "ClientRules.h"
#include "JetFunctions.h"
#include "SqlError.h"
#include "StagedSet.h"
#include "base/DateTime.h"
#include "base/Files.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <new>
#include <sqlite3.h>
#include <thread>
#include <utility>

namespace {

// A connection is used from one thread at a time, so SQLite's own lock on each of its calls
// (a lock and an unlock for every value read) is left out.
sqlite3* Open(const QString& name, int flags) {
    sqlite3* db = nullptr;
    // QFile::encodeName gives the path in the local file-system encoding that sqlite3_open_v2
    // takes.
    const int rc = sqlite3_open_v2(QFile::encodeName(name).constData(), &db,
                                   flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite may hand back a handle even when the open fails, and that handle carries the
        // detailed message; with no handle, only the code's generic text is left.
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // The handle is closed even on failure; closing a null handle does nothing.
        sqlite3_close_v2(db);
        throw ESqlError(message + ": " + name, rc);
    }
    // Keeps result codes primary, so Compile's comparison rc == SQLITE_AUTH sees the plain code.
    sqlite3_extended_result_codes(db, 0);
    return db;
}

// A table name as the programs may give it: "entranceState" or "entranceState.DB".
QString TableName(const QString& name) {
    // "entranceState.DB" and "entranceState.db" both give "entranceState"; any other name passes
    // through unchanged.
    return name.endsWith(".DB", Qt::CaseInsensitive) ? name.left(name.size() - 3) : name;
}

QString Quoted(const QString& text) {
    QString t = text;
    // Embedded double quotes are doubled: a"b becomes "a""b".
    return "\"" + t.replace("\"", "\"\"") + "\"";
}

// The field-size guard's count: the characters of a value as text, NUL characters included
// (length() stops at the first); a blob's bytes.
const char* const TextLengthFunction = "zz_text_length";
void TextLength(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_value* v = argv[0];
    const int type = sqlite3_value_type(v);
    // With no result set, a NULL value yields NULL, and NULL > n is never true, so the guard
    // passes NULL fields.
    if (type == SQLITE_NULL)
        return;
    if (type == SQLITE_BLOB) {
        sqlite3_result_int(context, sqlite3_value_bytes(v));
        return;
    }
    const auto* text = sqlite3_value_text(v);
    // The text is fetched before its byte count, so the count is that of the UTF-8 text form, also
    // for a number converted to text.
    const int bytes = sqlite3_value_bytes(v);
    int characters = 0;
    for (int i = 0; i < bytes; ++i)
        characters += (text[i] & 0xC0) != 0x80;
    sqlite3_result_int(context, characters);
}

// The schema cookie in the header of a schema's file as it is on the disk now, read without a
// lock: a writer changes it at its commit, and a read that meets a commit halfway costs at most
// a reading of the schema that was not needed. False where the schema has no file.
bool SchemaCookie(sqlite3* db, const QByteArray& schema, quint32& cookie) {
    sqlite3_file* file = nullptr;
    // Fetches the schema's open sqlite3_file; an unopened file has no pMethods, so nothing can be
    // read from it.
    if (sqlite3_file_control(db, schema.constData(), SQLITE_FCNTL_FILE_POINTER, &file) !=
            SQLITE_OK ||
        !file || !file->pMethods)
        return false;
    unsigned char bytes[4] = {0, 0, 0, 0};
    // Reads the 4 bytes at offset 40 of the SQLite file header, where the schema cookie lies.
    const int rc = file->pMethods->xRead(file, bytes, sizeof bytes, 40);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) // a file still empty reads as zeros
        return false;
    // The header stores the cookie big-endian.
    cookie = qFromBigEndian<quint32>(bytes);
    return true;
}

} // namespace

SqlConnection::SqlConnection(sqlite3* db, const QString& path, bool folder) : FDb(db), FPath(path) {
    // Only a folder connection gets a TableFolder; it shares this handle to attach the table
    // files.
    if (folder)
        FFolder = std::make_unique<TableFolder>(db, path);
    GuardConnection(db);
    RegisterJetFunctions(db);
    // Registers the counter that the guard triggers from TextGuardSql call by name.
    sqlite3_create_function_v2(db, TextLengthFunction, 1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               TextLength, nullptr, nullptr, nullptr);
    SetBusyTimeout(DefaultBusyTimeout);
    // The authorizer receives this connection as its context and runs for every action SQLite
    // prepares.
    sqlite3_set_authorizer(db, &SqlConnection::Authorize, this);
    // A rollback may take back the triggers made within its transaction, and changes of tables.
    sqlite3_rollback_hook(
        db,
        [](void* c) {
            // Forgetting the guards makes GuardTextSizes rebuild the triggers that the rollback
            // may have removed.
            static_cast<SqlConnection*>(c)->ForgetTextGuards();
            static_cast<SqlConnection*>(c)->SchemasChanged();
            // Counting rollbacks as well as commits makes CatchUp's saved transaction number stale
            // once any write transaction ends.
            ++static_cast<SqlConnection*>(c)->FTransactions;
        },
        this);
    sqlite3_commit_hook(
        db,
        [](void* c) {
            ++static_cast<SqlConnection*>(c)->FTransactions;
            // Zero lets the commit go ahead; non-zero would turn it into a rollback.
            return 0;
        },
        this);
}

SqlConnection::~SqlConnection() {
    // The kept handles are finalized first, so no statement outlives the connection.
    for (const Kept& kept : FKept)
        sqlite3_finalize(kept.Handle);
    // The folder is released before the handle it attached its files to is closed.
    FFolder.reset();
    // FHold is destroyed after this body runs, so the file lock outlasts the closed handle.
    sqlite3_close_v2(FDb);
}

std::unique_ptr<SqlConnection> SqlConnection::OpenDatabase(const QString& fileName, bool create,
                                                           const DataFileLock* exclusive) {
    const QString path = ResolveFileNoCase(fileName);
    std::unique_ptr<DataFileLock> hold;
    if (exclusive) {
        // A passed lock must already hold this exact resolved path exclusively; otherwise nothing
        // is opened.
        if (!exclusive->HoldsExclusively(path))
            throw ESqlError("the lock given does not hold " + fileName, SQLITE_MISUSE);
    } else {
        // Without a passed lock the connection takes its own hold, kept in FHold for its lifetime.
        hold = HoldForOpening(path);
    }
    // Checked here so that a missing file fails with SQLITE_CANTOPEN and the name as the caller
    // gave it.
    if (!create && !QFile::exists(path))
        throw ESqlError("unable to open database file: " + fileName, SQLITE_CANTOPEN);
    sqlite3* db = Open(path, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
    std::unique_ptr<SqlConnection> c(new SqlConnection(db, path, false));
    c->FHold = std::move(hold);
    // Returns a file left in another journal mode, such as WAL, to the rollback journal.
    c->Run("PRAGMA journal_mode=DELETE");
    return c;
}

std::unique_ptr<SqlConnection> SqlConnection::OpenFolder(const QString& folder) {
    QString path = folder;
    // Trailing slashes are removed but the root is kept: "/data//" becomes "/data", and "/" stays
    // "/".
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (!QDir(path).exists())
        throw ESqlError("no such folder: " + folder, SQLITE_CANTOPEN);
    // The main database is empty and in memory; the folder's table files are attached to it as
    // statements name them.
    sqlite3* db = Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    return std::unique_ptr<SqlConnection>(new SqlConnection(db, path, true));
}

void SqlConnection::SetBusyTimeout(int msecs) {
    FBusyTimeout = std::chrono::milliseconds(msecs);
    // Zero or a negative value removes the handler, so a lock held by another fails at once with
    // SQLITE_BUSY.
    sqlite3_busy_handler(FDb, msecs > 0 ? &SqlConnection::BusyWait : nullptr, this);
}

int SqlConnection::BusyWait(void* connection, int count) {
    auto* c = static_cast<SqlConnection*>(connection);
    // Tick counts are unsigned, so now - FBusySince stays right across a wraparound of the
    // counter.
    const uint32_t now = GetTickCount();
    // SQLite passes count 0 on the first call for a new lock conflict, which starts the clock.
    if (count == 0)
        c->FBusySince = now;
    // With a 10000 ms timeout and a wait begun at tick 5000, the call at tick 15000 returns 0 and
    // the statement fails with SQLITE_BUSY; an interrupt or the run limit ends the wait sooner.
    if (c->MustStop() || now - c->FBusySince >= uint32_t(c->FBusyTimeout.count()))
        return 0;
    // Marks the conflict for GiveWay once the write transaction ends.
    c->FContended = true;
    std::this_thread::sleep_for(BusyRetryStep);
    return 1;
}

int SqlConnection::Progress(void* connection) {
    // A non-zero return makes SQLite abort the statement with SQLITE_INTERRUPT.
    return static_cast<SqlConnection*>(connection)->MustStop();
}

bool SqlConnection::MustStop() {
    if (FInterrupted.load(std::memory_order_relaxed))
        return true;
    // A limit of 0 means none; with a limit of 2000 and a start at tick 1000, tick 3000 is no
    // longer below it and the statement times out.
    if (FRunLimit == 0 || GetTickCount() - FRunStart < FRunLimit)
        return false;
    // Kept so that StopMessage can tell a time-out from an interrupt.
    FTimedOut = true;
    return true;
}

const char* SqlConnection::StopMessage() const {
    return FTimedOut ? TimedOutMessage : InterruptedMessage;
}

void SqlConnection::Interrupt() {
    // The flag is set before sqlite3_interrupt, so a busy wait that polls MustStop also stops; it
    // is atomic because it is written from another thread.
    FInterrupted = true;
    sqlite3_interrupt(FDb);
}

SqlRunLimit::SqlRunLimit(SqlConnection& connection, int msecs) : FConnection(connection) {
    // An interrupt left over from earlier must not stop this scope's statements.
    connection.FInterrupted.store(false, std::memory_order_relaxed);
    connection.FTimedOut = false;
    // A negative value counts as 0, which means no limit.
    connection.FRunLimit = uint32_t(std::max(msecs, 0));
    if (msecs <= 0)
        return;
    connection.FRunStart = GetTickCount();
    // Every thousand steps of SQLite's machine: a few microseconds.
    sqlite3_progress_handler(connection.FDb, 1000, &SqlConnection::Progress, &connection);
}

void SqlRunLimit::Paused(uint32_t msecs) {
    // Moves the start forward: a start at tick 1000 with a 300 ms pause becomes 1300, so the pause
    // is not counted.
    FConnection.FRunStart += msecs;
}

SqlRunLimit::~SqlRunLimit() {
    // The handler is removed only if the constructor installed it, which it does only for a
    // positive limit.
    if (FConnection.FRunLimit > 0)
        sqlite3_progress_handler(FConnection.FDb, 0, nullptr, nullptr);
    FConnection.FRunLimit = 0;
    // An interrupt arriving after the scope is cleared here, so it counts only within a scope.
    FConnection.FInterrupted.store(false, std::memory_order_relaxed);
}

void SqlConnection::GiveWay() {
    // Nothing is done without a lock conflict, and nothing while a transaction still holds the
    // locks.
    if (!FContended || InTransaction())
        return;
    FContended = false;
    std::this_thread::sleep_for(GiveWayTime);
}

void SqlConnection::Run(const QString& sql) {
    RunSql(FDb, sql);
    // A rollback issued as text also forgets all guards, so the triggers are made again before the
    // next write.
    if (sql.startsWith("ROLLBACK"))
        ForgetTextGuards();
}

SqlConnection::ClientScope::ClientScope(SqlConnection& connection, bool client)
    : FConnection(connection), FClient(client) {
    if (!client)
        return;
    // Scopes nest; only the outermost one clears the last refusal, so the message of an inner
    // refusal survives.
    if (connection.FClientDepth++ == 0)
        connection.FRefused.clear();
}

SqlConnection::ClientScope::~ClientScope() {
    if (FClient)
        --FConnection.FClientDepth;
}

int SqlConnection::Authorize(void* connection, int action, const char* a, const char* b,
                             const char* schema, const char*) try {
    auto* c = static_cast<SqlConnection*>(connection);
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE: {
        const SqlTableRef table(QString::fromUtf8(schema), QString::fromUtf8(a));
        // Temporary tables and SQLite's internal tables are left out, and each table appears once;
        // Compile moves the list into part.Writes.
        if (table.first != "temp" && !table.second.startsWith("sqlite_") &&
            !c->FWrites.contains(table))
            c->FWrites.append(table);
        break;
    }
    case SQLITE_DETACH:
        // A file attached again is another table to SQLite: its triggers stay behind, and its
        // schema is read as it is then.
        for (auto it = c->FGuarded.begin(); it != c->FGuarded.end();)
            it = it->first == QString::fromUtf8(a) ? c->FGuarded.erase(it) : std::next(it);
        // A reattached file then counts as a schema seen for the first time, so CatchUp reads it
        // without reporting a change.
        c->FSchemasSeen.remove(QString::fromUtf8(a));
        break;
    default:
        break;
    }
    // Refusals apply only inside a ClientScope; outside one, every action is allowed.
    if (c->FClientDepth == 0)
        return SQLITE_OK;
    const QString refusal = ClientRefusal(action, a, b);
    if (refusal.isEmpty())
        return SQLITE_OK;
    // Kept for RefusalOf, since SQLite's own error text does not say what was refused.
    c->FRefused = refusal;
    return SQLITE_DENY;
} catch (const std::bad_alloc&) {
    // Never through SQLite: the statement is refused, and the failure raised once it is out.
    static_cast<SqlConnection*>(connection)->FOutOfMemory = true;
    // The exception must not cross SQLite's C callback; Compile sees FOutOfMemory and throws
    // bad_alloc instead.
    return SQLITE_DENY;
}

QString SqlConnection::RefusalOf(const DialectStatement& statement) const {
    // VACUUM attaches a file of its own while it runs.
    return statement.Verb() == "VACUUM" ? StorageRefusal("VACUUM") : FRefused;
}

void SqlConnection::ForgetTextGuards(const QString& table) {
    // An empty name forgets every table's guards.
    if (table.isEmpty()) {
        FGuarded.clear();
        return;
    }
    // Matches the table name without regard to case, in any schema it was attached under.
    for (auto it = FGuarded.begin(); it != FGuarded.end();)
        it = it->second.compare(table, Qt::CaseInsensitive) == 0 ? FGuarded.erase(it)
                                                                 : std::next(it);
}

void SqlConnection::DropTextGuards(const QString& table) {
    ForgetTextGuards(table);
    sqlite3_stmt* h = nullptr;
    // Guard triggers are named with the 8-character prefix "zz_size_" used by TextGuardSql.
    const char* sql = "SELECT name FROM temp.sqlite_master WHERE type = 'trigger' AND "
                      "substr(name, 1, 8) = 'zz_size_' AND tbl_name = ?1 COLLATE NOCASE";
    if (sqlite3_prepare_v2(FDb, sql, -1, &h, nullptr) != SQLITE_OK)
        RaiseSqlError(FDb, sqlite3_errcode(FDb), sql);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(h, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    QStringList drops;
    // All names are gathered and the query finalized before any DROP runs, so no drop runs while
    // the scan of temp.sqlite_master is open.
    while (sqlite3_step(h) == SQLITE_ROW)
        drops << "DROP TRIGGER temp." +
                     Quoted(QString::fromUtf8(
                         reinterpret_cast<const char*>(sqlite3_column_text(h, 0)))) +
                     ";";
    sqlite3_finalize(h);
    if (!drops.isEmpty())
        RunSql(FDb, drops.join(' '));
}

void SqlConnection::GuardTextSizes(const QList<SqlTableRef>& tables) {
    for (const SqlTableRef& table : tables) {
        // A table guarded earlier is skipped until ForgetTextGuards removes it.
        if (FGuarded.contains(table))
            continue;
        RunSql(FDb, TextGuardSql(table));
        // Recorded only after the SQL succeeds, so a failed attempt is tried again on the next
        // write.
        FGuarded.insert(table);
    }
}

QString SqlConnection::TextGuardSql(const SqlTableRef& table) {
    const auto& [schema, name] = table;
    const QString target = Quoted(schema) + "." + Quoted(name);
    // For schema main and table Orders this gives "zz_size_main_Orders_insert".
    const QString insert = Quoted("zz_size_" + schema + "_" + name + "_insert");
    const QString update = Quoted("zz_size_" + schema + "_" + name + "_update");
    // Old triggers are dropped first, so a guard rebuilt after a change of columns replaces the
    // stale one.
    QString sql = QString("DROP TRIGGER IF EXISTS temp.%1; DROP TRIGGER IF EXISTS temp.%2;")
                      .arg(insert, update);
    sqlite3_stmt* h = nullptr;
    const QByteArray columnsSql =
        QString("PRAGMA %1.table_info(%2)").arg(Quoted(schema), Quoted(name)).toUtf8();
    if (sqlite3_prepare_v2(FDb, columnsSql.constData(), -1, &h, nullptr) != SQLITE_OK)
        RaiseSqlError(FDb, sqlite3_errcode(FDb), QString::fromUtf8(columnsSql));
    QStringList columns, checks;
    while (sqlite3_step(h) == SQLITE_ROW) {
        const QString column =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(h, 1)));
        const int size = SizeOfDeclaredType(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(h, 2))));
        // A column with no positive declared size gets no check.
        if (size <= 0)
            continue;
        QString message =
            QString("%1%2 (at most %3 characters)").arg(TextTooLongMessage, column).arg(size);
        columns << Quoted(column);
        // A TEXT (20) column Name yields: SELECT RAISE(ABORT, '…Name (at most 20 characters)')
        // WHERE zz_text_length(NEW."Name") > 20; quotes in the message are doubled for the string
        // literal.
        checks << QString("SELECT RAISE(ABORT, '%1') WHERE %2(NEW.%3) > %4;")
                      .arg(message.replace("'", "''"), TextLengthFunction, Quoted(column))
                      .arg(size);
    }
    sqlite3_finalize(h);
    // With no sized columns only the drops are returned, which clears any old triggers.
    if (checks.isEmpty())
        return sql;
    const QString body = " BEGIN " + checks.join(' ') + " END;";
    // The update trigger fires only when an update sets one of the sized columns.
    return sql + QString("CREATE TEMP TRIGGER %1 BEFORE INSERT ON %2").arg(insert, target) + body +
           QString("CREATE TEMP TRIGGER %1 BEFORE UPDATE OF %2 ON %3")
               .arg(update, columns.join(", "), target) +
           body;
}

std::unique_ptr<SqlStatement> SqlConnection::Prepare(const QString& sql, SqlTextForm form) {
    return std::unique_ptr<SqlStatement>(new SqlStatement(this, sql, form));
}

qint64 SqlConnection::Execute(const QString& sql) {
    return Prepare(sql)->Execute();
}

void SqlConnection::StartTransaction() {
    // The folder is told before BEGIN IMMEDIATE, which takes the write lock at once.
    if (FFolder)
        FFolder->TransactionStarting();
    Run("BEGIN IMMEDIATE");
}
void SqlConnection::Commit() {
    Run("COMMIT");
    if (FFolder)
        FFolder->TransactionEnded();
    // Gives way only after a commit, once the locks are released.
    GiveWay();
}
void SqlConnection::Rollback() {
    Run("ROLLBACK");
    if (FFolder)
        FFolder->TransactionEnded();
}
bool SqlConnection::InTransaction() const {
    return !sqlite3_get_autocommit(FDb);
}

ColumnKind SqlConnection::KindOf(const QString& table, const QString& column) const {
    const char* declared = nullptr;
    int autoInc = 0;
    // With a null schema SQLite searches every attached database; a missing table or column gives
    // Unknown.
    if (sqlite3_table_column_metadata(FDb, nullptr, table.toUtf8().constData(),
                                      column.toUtf8().constData(), &declared, nullptr, nullptr,
                                      nullptr, &autoInc) != SQLITE_OK)
        return ColumnKind::Unknown;
    return KindOfDeclaredType(QString::fromUtf8(declared), autoInc != 0);
}

ColumnKind SqlConnection::KindIn(const QStringList& tables, const QString& table,
                                 const QString& column) const {
    if (!table.isEmpty())
        return KindOf(table, column);
    for (const QString& name : tables) {
        const ColumnKind kind = KindOf(name, column);
        // The first table in the list that has the column wins.
        if (kind != ColumnKind::Unknown)
            return kind;
    }
    return ColumnKind::Unknown;
}

QString SqlConnection::SchemaPrefix(const QString& table) const {
    const QString schema = FFolder ? FFolder->SchemaOf(table) : QString();
    // Brackets quote the schema name; a database file yields no prefix at all.
    return schema.isEmpty() ? QString() : "[" + schema + "].";
}

quint64 SqlConnection::SchemaStamp() const {
    // Attaching or detaching a file raises the stamp just as a schema change does.
    return FSchemaChanges + (FFolder ? FFolder->Attachments() : 0);
}

QStringList SqlConnection::SchemasOf(const DialectStatement& statement) const {
    // A database file has the one schema "main".
    if (!FFolder)
        return {QStringLiteral("main")};
    QStringList schemas;
    for (const QString& name : statement.Names) {
        const QString schema = FFolder->SchemaOf(name);
        // Names with no attached schema are left out.
        if (!schema.isEmpty())
            schemas.append(schema);
    }
    return schemas;
}

bool SqlConnection::WritesValues(const DialectStatement& statement) {
    return statement.Kind == DialectStatement::Other && statement.IsVerb({"INSERT", "UPDATE"});
}

bool SqlConnection::CatchUp(const QStringList& schemas, bool* held) {
    bool changed = false;
    // Starts true and becomes false at the first schema that is not in a write transaction.
    if (held)
        *held = true;
    for (const QString& schema : schemas) {
        auto seen = FSchemasSeen.find(schema);
        // A new entry is unread, with cookie 0, and is not tied to any transaction.
        if (seen == FSchemasSeen.end())
            seen = FSchemasSeen.insert(schema, SchemaSeen{schema.toUtf8(), 0, NotSeen, false});
        const char* name = seen->Name.constData();
        const bool writing = sqlite3_txn_state(FDb, name) == SQLITE_TXN_WRITE;
        if (held && !writing)
            *held = false;
        // Still in the same write transaction as at the last look: nobody else could have written
        // the file, so its header is not read again.
        if (writing && seen->Transaction == FTransactions)
            continue;
        quint32 cookie = 0;
        // A schema with no file, such as an in-memory one, is skipped.
        if (!SchemaCookie(FDb, name, cookie))
            continue;
        // The transaction number is remembered only while writing; otherwise the next call reads
        // the header again.
        seen->Transaction = writing ? FTransactions : NotSeen;
        // Already read at this cookie: nothing has changed.
        if (seen->Read && seen->Cookie == cookie)
            continue;
        // A statement on the schema that meets another cookie than SQLite's has SQLite read
        // the schema anew. A schema seen the first time (opened or attached) has nothing
        // made under an older one.
        RunSql(FDb, "SELECT 1 FROM " + Quoted(schema) + ".sqlite_master LIMIT 1");
        // The first read of a schema does not count as a change: cookie 7 read earlier and 8 now
        // sets changed, but a schema never read before does not.
        changed = changed || seen->Read;
        seen->Cookie = cookie;
        seen->Read = true;
    }
    if (changed)
        SchemasChanged();
    return changed;
}

const Translations::Translation* SqlConnection::TranslationOf(const QString& key) {
    return FTranslations.Find(key, SchemaStamp());
}

void SqlConnection::KeepTranslation(const SqlStatement::Part& part) {
    // Only keyed parts that are plain SELECT, INSERT, UPDATE or DELETE statements are kept.
    if (!part.Key.isEmpty() && part.Source.Kind == DialectStatement::Other &&
        part.Source.IsVerb({"SELECT", "INSERT", "UPDATE", "DELETE"}))
        FTranslations.Keep(part.Key, part.Source, part.Text, part.Stamp);
}

bool SqlConnection::PreparePart(SqlStatement::Part& part, std::vector<TableLease>& leases) {
    DialectStatement& st = part.Source;
    QString schema;
    // Triggers on a table would hold back the change of its columns (a dropped column named
    // in them), and a table made anew has other columns.
    if (st.Kind == DialectStatement::CreateTable || st.Kind == DialectStatement::AlterTable ||
        st.Kind == DialectStatement::DropTable)
        DropTextGuards(st.Table);
    if (FFolder) {
        const QString table = st.Table;
        // A table name is checked for every statement kind other than Other, except a CREATE INDEX
        // without a table.
        if (st.Kind != DialectStatement::Other &&
            (st.Kind != DialectStatement::CreateIndex || !table.isEmpty()))
            TableFolder::CheckTableName(table);
        if (!st.RenamedTo.isNull())
            TableFolder::CheckRenaming(table, st.RenamedTo);
        // A dropped table's file is removed, so it takes no lease.
        if (st.Kind != DialectStatement::DropTable)
            leases.push_back(FFolder->Use(st.Names));
        switch (st.Kind) {
        case DialectStatement::DropTable:
            // The drop runs later as an action; with IF EXISTS a missing file is no error.
            part.Action = [this, table, ifExists = st.IfExists] {
                if (!ifExists || !FFolder->FileOf(table).isEmpty())
                    FFolder->Remove(table);
            };
            return true;
        case DialectStatement::CreateTable:
            // The file is made only when none exists yet; Undo discards it if the compile fails.
            if (!st.Tokens.isEmpty() && FFolder->FileOf(table).isEmpty()) {
                leases.push_back(FFolder->Create(table));
                part.Undo = [this, table] { FFolder->Discard(table); };
            }
            schema = FFolder->SchemaOf(table);
            break;
        case DialectStatement::CreateIndex:
            schema = FFolder->SchemaOf(table);
            break;
        default:
            break;
        }
    }
    part.Schemas = SchemasOf(st);
    part.LooksFirst = WritesValues(st);
    // Catching up before translating lets date wrapping read the columns' current kinds.
    if (part.LooksFirst)
        CatchUp(part.Schemas);
    const bool made = !part.Text.isEmpty();
    // A translation made under another stamp no longer holds; false has the caller make it again.
    if (made && part.Stamp != SchemaStamp())
        return false;
    if (!made) {
        // The values were lifted before the date values are wrapped (SqlDialect::Read), so a
        // date written as text is a parameter too and row after row of an insert stays one
        // statement text.
        SqlDialect::WrapDateValues(
            st, [this](const QString& t, const QString& c) { return KindOf(t, c); });
        SqlDialect::UseDateRanges(
            st, [this, &st](const QString& t, const QString& c) { return KindIn(st.Names, t, c); });
        // The schema is non-empty only for a CREATE TABLE or CREATE INDEX in a folder.
        part.Text = st.Text(schema).toUtf8();
        part.Stamp = SchemaStamp();
    }
    // A kept handle for the same text is used before anything new is prepared.
    if (!TakeKept(part))
        Compile(part);
    // Only freshly made translations are kept.
    if (!made)
        KeepTranslation(part);
    return true;
}

void SqlConnection::Compile(SqlStatement::Part& part) {
    const QByteArray& text = part.Text;
    // Cleared so that the authorizer gathers only this statement's tables.
    FWrites.clear();
    int rc;
    {
        // The client's rules apply only while SQLite prepares.
        ClientScope scope(*this, part.Client);
        rc = sqlite3_prepare_v2(FDb, text.constData(), int(text.size()), &part.Handle, nullptr);
    }
    // Moves the list into the part and leaves FWrites empty.
    part.Writes = std::exchange(FWrites, {});
    if (rc != SQLITE_OK) {
        // The authorizer's memory failure outranks the SQLite error: the file is undone and
        // bad_alloc is thrown.
        if (std::exchange(FOutOfMemory, false)) {
            if (part.Undo)
                part.Undo();
            part.Undo = nullptr;
            throw std::bad_alloc();
        }
        // SQLite says "not authorized" for a refused function with SQLITE_ERROR.
        if (rc == SQLITE_AUTH || (part.Client && !FRefused.isEmpty()))
            rc = SQLITE_AUTH;
        // A refusal reports the authorizer's message; any other failure reports SQLite's text.
        const QString message =
            rc == SQLITE_AUTH ? RefusalOf(part.Source) : QString::fromUtf8(sqlite3_errmsg(FDb));
        // The file that PreparePart created for a new table is discarded, so a failed CREATE
        // leaves no file behind.
        if (part.Undo)
            part.Undo();
        part.Undo = nullptr;
        throw ESqlError(message, rc, QString::fromUtf8(text));
    }
}

bool SqlConnection::TakeKept(SqlStatement::Part& part) {
    const quint64 stamp = SchemaStamp();
    for (auto it = FKept.begin(); it != FKept.end();) {
        // A client's statement takes only what was prepared under its rules.
        if (it->Client != part.Client || part.Text != sqlite3_sql(it->Handle)) {
            ++it;
            continue;
        }
        // Stamp 0 matches any stamp; a handle kept under an older stamp is finalized and dropped.
        if (it->Stamp != 0 && it->Stamp != stamp) {
            sqlite3_finalize(it->Handle);
            it = FKept.erase(it);
            continue;
        }
        // The handle now belongs to the part, and the entry is erased without finalizing it.
        part.Handle = it->Handle;
        part.Writes = it->Writes;
        part.Columns = it->Columns;
        FKept.erase(it);
        return true;
    }
    return false;
}

void SqlConnection::Keep(const SqlStatement::Part& part) {
    constexpr size_t MaxKept = 16;
    if (!part.Handle)
        return;
    // Reset and unbound, so the next user starts from a clean statement.
    sqlite3_reset(part.Handle);
    sqlite3_clear_bindings(part.Handle);
    FKept.push_back(Kept{part.Handle, part.Writes, part.Client,
                         sqlite3_column_count(part.Handle) > 0, SchemaStamp(), part.Columns});
    // The 17th handle pushes out the oldest, which sits at the front.
    if (FKept.size() > MaxKept) {
        sqlite3_finalize(FKept.front().Handle);
        FKept.erase(FKept.begin());
    }
}

QStringList SqlConnection::TableNames() {
    if (FFolder)
        return FFolder->TableNames();
    QStringList names;
    auto st = Prepare("SELECT name FROM sqlite_master WHERE type='table' AND "
                      "substr(name, 1, 7) <> 'sqlite_' ORDER BY name");
    while (st->Step())
        names.append(st->Value(0).toString());
    return names;
}

bool SqlConnection::TableExists(const QString& name) {
    const QString table = TableName(name);
    // A program killed while making a table can leave its file without the table; such a file
    // is no table, so the table is made in it again.
    TableLease lease;
    // A folder table without a file does not exist; with a file, it is attached for the query.
    if (FFolder) {
        if (FFolder->FileOf(table).isEmpty())
            return false;
        lease = FFolder->Use({table});
    }
    // The name is matched without regard to case, within the table's own schema.
    auto st = Prepare(
        QString("SELECT 1 FROM %1sqlite_master WHERE type='table' AND name=? COLLATE NOCASE")
            .arg(SchemaPrefix(table)));
    st->Bind(1, table);
    return st->Step();
}

QList<ColumnInfo> SqlConnection::Columns(const QString& name) {
    const QString table = TableName(name);
    TableLease lease = FFolder ? FFolder->Use({table}) : TableLease();
    // Another program may have changed the table's schema since this connection read it; catching
    // up first keeps table_info current.
    CatchUp(QStringList{FFolder ? FFolder->SchemaOf(table) : QStringLiteral("main")});
    QList<ColumnInfo> columns;
    // Brackets: a double-quoted name would be a string in the dialect.
    auto st = Prepare(QString("PRAGMA %1table_info([%2])").arg(SchemaPrefix(table), table));
    while (st->Step()) {
        ColumnInfo c;
        c.Name = st->Value(1).toString();
        c.DeclaredType = st->Value(2).toString();
        // table_info gives the name at column 1, the type at 2, not-null at 3 and key membership
        // at 5.
        c.NotNull = st->Value(3).toInt() != 0;
        c.PrimaryKey = st->Value(5).toInt() != 0;
        c.Kind = KindOf(table, c.Name);
        c.Size = SizeOfDeclaredType(c.DeclaredType);
        c.Table = table;
        c.OriginName = c.Name;
        columns.append(c);
    }
    // table_info gives no rows for a missing table, so that case is an error.
    if (columns.isEmpty())
        throw ESqlError("no such table: " + table, SQLITE_ERROR);
    return columns;
}

void SqlConnection::Pack(const QString& name) {
    const QString table = TableName(name);
    TableLease lease = FFolder ? FFolder->Use({table}) : TableLease();
    const QString schema = FFolder ? FFolder->SchemaOf(table) : QString();
    // A folder table whose file cannot be found has no schema, and is an error.
    if (FFolder && schema.isEmpty())
        throw ESqlError("no such table: " + table, SQLITE_ERROR);
    // Compacts only the table's attached file; a database file compacts main.
    Run(schema.isEmpty() ? QString("VACUUM") : "VACUUM " + Quoted(schema));
}

void SqlConnection::VacuumInto(const QString& fileName) {
    QString target = fileName;
    // Single quotes are doubled inside the literal: a'b.db becomes 'a''b.db'.
    Run("VACUUM INTO '" + target.replace("'", "''") + "'");
}
