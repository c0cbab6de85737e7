/*
 * SqlStatement runs an SQL text that SqlDialect reads into one or more parts, each a translated
 * statement that the connection prepares into an SQLite handle or turns into an Action. Values
 * bound by index or name are kept in FValues and bound into every handle already prepared; a part
 * prepared later gets them from PreparePart. Execute steps every part to its end, inside a
 * savepoint when there are several, while Step runs the earlier parts to their end and hands out
 * the rows of the last one, which the value readers read through FCurrent. Renew rebuilds a lone
 * part when the connection's schema stamp has moved. LoadColumns describes the last part's columns
 * and caches them, and the destructor hands a prepared query back to the connection with them.
 */
#include "Statement.h"

#include "ClientRules.h"
#include "Connection.h"
#include "SqlError.h"
#include "base/DateTime.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sqlite3.h>
#include <utility>

namespace {

// The kind of a value of SQLite's storage class `type`; Unknown for Null.
ColumnKind KindOfValue(int type) {
    switch (type) {
    case SQLITE_INTEGER:
        return ColumnKind::Integer;
    case SQLITE_FLOAT:
        return ColumnKind::Float;
    case SQLITE_TEXT:
        return ColumnKind::String;
    case SQLITE_BLOB:
        return ColumnKind::Blob;
    default:
        return ColumnKind::Unknown;
    }
}

} // namespace

// The check stays alive while the text is read and translated; its callback raises
// SQLITE_INTERRUPT once the connection must stop.
SqlStatement::SqlStatement(SqlConnection* connection, const QString& sql, SqlTextForm form)
    : FConnection(connection), FDb(connection->Handle()), FSql(sql) {
    const SqlDialectCheck check = ReadingCheck();
    SqlReading reading = SqlDialect::Read(sql, form);
    // Only one-statement text is checked against MarkersRefusal with the count of its parameters;
    // a refusal throws before any part is made.
    if (form == SqlTextForm::OneStatement)
        if (const QString refusal = MarkersRefusal(int(reading.Parameters.size()));
            !refusal.isEmpty())
            throw ESqlError(refusal, SQLITE_ERROR, sql);
    // FParamNames is set before MakeParts, which bases each part's LiteralBase on its size: with
    // two named parameters, a part's literals bind from index 3.
    FParamNames = reading.Parameters;
    MakeParts(std::move(reading), form == SqlTextForm::OneStatement);
    // FValues holds one value per named parameter, Null until bound; SQLite index i maps to
    // FValues[i - 1].
    FValues.resize(FParamNames.size());
    if (FParts.isEmpty())
        throw ESqlError("the SQL text holds no statement", SQLITE_ERROR, sql);
    // One statement is prepared now, so its errors and columns show at once; the parts of a
    // longer text wait for their turn, as they may need what the ones before them make.
    if (FParts.size() == 1)
        PreparePart(0);
}

SqlDialectCheck SqlStatement::ReadingCheck() const {
    return SqlDialectCheck([connection = FConnection] {
        if (connection->MustStop())
            throw ESqlError(connection->StopMessage(), SQLITE_INTERRUPT);
    });
}

// A part that is not a plain statement, or was never prepared, is finalized; a prepared one goes
// back to the connection through Keep, and its handle is nulled so that nothing here finalizes it.
SqlStatement::~SqlStatement() {
    for (Part& p : FParts) {
        if (p.Source.Kind != DialectStatement::Other || !p.Handle) {
            sqlite3_finalize(p.Handle);
            continue;
        }
        // A query's columns go with it while SQLite has not prepared it again since.
        const bool described =
            FColumnsLoaded && FParts.size() == 1 &&
            sqlite3_stmt_status(p.Handle, SQLITE_STMTSTATUS_REPREPARE, 0) == FColumnsPrepared;
        // Columns go along only for a lone part whose reprepare count still equals the one
        // recorded by LoadColumns: loaded at count 3 and reprepared since (count 4), it gets an
        // empty list and is described again.
        p.Columns = described ? FColumns : QList<ColumnInfo>();
        FConnection->Keep(p);
        p.Handle = nullptr;
    }
    // After the leases go, each part that has an Undo but never finished runs it.
    FLeases.clear();
    for (Part& p : FParts)
        if (p.Undo && !p.Done)
            p.Undo();
}

// A translation the connection already made under the reading's key gives a single part with its
// text and stamp, and the first literal list of this reading; otherwise SqlDialect translates the
// reading. ChangesSchema and IsRollback are worked out only in the second case.
void SqlStatement::MakeParts(SqlReading reading, bool client) {
    FParts.clear();
    const QString key = reading.Key;
    const QList<QVariant> literals = reading.Literals.value(0);
    const Translations::Translation* made = FConnection->TranslationOf(key);
    for (const DialectStatement& st :
         made ? QList{made->Source} : SqlDialect::Translate(std::move(reading))) {
        Part p;
        p.Source = st;
        // Literals bind after the named parameters, so they never take a parameter's index.
        p.LiteralBase = int(FParamNames.size()) + 1;
        p.Client = client;
        p.Key = key;
        if (made) {
            p.Literals = literals;
            p.Text = made->Text;
            p.Stamp = made->Stamp;
        } else {
            p.Literals = st.Literals;
            p.ChangesSchema =
                st.Kind != DialectStatement::Other || st.IsVerb({"CREATE", "DROP", "ALTER"});
            p.IsRollback = st.IsVerb({"ROLLBACK"});
        }
        FParts.append(p);
    }
}

// A part that already has a handle or an Action is left alone. When the connection cannot prepare
// a part, every part is made again from FSql and prepared once more.
void SqlStatement::PreparePart(int index) {
    if (const Part& prepared = std::as_const(FParts)[index]; prepared.Handle || prepared.Action)
        return;
    const SqlDialectCheck check = ReadingCheck();
    if (!FConnection->PreparePart(FParts[index], FLeases)) {
        // Its tables attached anew, the statement is translated anew under their columns.
        const bool client = FParts[index].Client;
        MakeParts(
            SqlDialect::Read(FSql, client ? SqlTextForm::OneStatement : SqlTextForm::Statements),
            client);
        FConnection->PreparePart(FParts[index], FLeases);
    }
    Part& p = FParts[index];
    // FCaughtUp tells the next RenewForRun or Refresh whether this part looks first, so no further
    // look is needed before its first run.
    FCaughtUp = p.LooksFirst;
    if (!p.Handle)
        return;
    // Only indexes the handle declares and FValues covers get a stored value; the literals then
    // fill their own indexes from LiteralBase.
    const int count = sqlite3_bind_parameter_count(p.Handle);
    for (int i = 1; i <= count && i <= FValues.size(); ++i)
        BindValue(p.Handle, i, FValues[i - 1]);
    for (int i = 0; i < p.Literals.size(); ++i)
        BindValue(p.Handle, p.LiteralBase + i, p.Literals[i]);
}

bool SqlStatement::IsReadOnly() const {
    // A part not prepared yet waits for what an earlier one makes: a change.
    return std::all_of(FParts.cbegin(), FParts.cend(),
                       [](const Part& p) { return p.Handle && sqlite3_stmt_readonly(p.Handle); });
}

// The match ignores case and the first name found wins; the index is 1-based, and 0 means no such
// parameter.
int SqlStatement::ParamIndex(const QString& name) const {
    for (int i = 0; i < FParamNames.size(); ++i)
        if (FParamNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// An index beyond the handle's parameters is skipped, so a part that lacks a parameter or literal
// still takes the rest.
void SqlStatement::BindValue(sqlite3_stmt* handle, int index, const QVariant& value) {
    if (index > sqlite3_bind_parameter_count(handle))
        return;
    int rc;
    // A null QVariant binds NULL whatever its type; bools and the integer types bind as int64,
    // dates as doubles, and any type not listed binds as its UTF-8 string.
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(handle, index);
        break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        rc = sqlite3_bind_int64(handle, index, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(handle, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT has SQLite copy the bytes before returning, since the local array goes
        // at the end of the case.
        rc = sqlite3_bind_blob64(handle, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate:
        rc = sqlite3_bind_double(handle, index, FromQDate(value.toDate()));
        break;
    case QMetaType::QDateTime:
        rc = sqlite3_bind_double(handle, index, FromQDateTime(value.toDateTime()));
        break;
    case QMetaType::QTime:
        rc =
            sqlite3_bind_double(handle, index, value.toTime().msecsSinceStartOfDay() / MSecsPerDay);
        break;
    default: {
        const QByteArray text = value.toString().toUtf8();
        rc = sqlite3_bind_text64(handle, index, text.constData(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
    }
    }
    if (rc != SQLITE_OK)
        RaiseSqlError(FDb, rc, FSql);
}

// Every prepared handle is reset before the bind, since SQLite refuses to bind on a statement that
// is running; parts not yet prepared get the value from FValues in PreparePart. FCurrent goes back
// to 0, so the next Step starts again from the first part.
void SqlStatement::Bind(int index, const QVariant& value) {
    if (index < 1 || index > FValues.size())
        throw ESqlError(QString("parameter %1 out of range").arg(index), SQLITE_RANGE, FSql);
    FValues[index - 1] = value;
    for (Part& p : FParts) {
        if (!p.Handle)
            continue;
        sqlite3_reset(p.Handle);
        BindValue(p.Handle, index, value);
    }
    FCurrent = 0;
}

void SqlStatement::Bind(const QString& name, const QVariant& value) {
    const int index = ParamIndex(name);
    if (index == 0)
        throw ESqlError("no such parameter: " + name, SQLITE_RANGE, FSql);
    Bind(index, value);
}

// Each Bind resets every prepared handle again; the result is that every parameter is Null.
void SqlStatement::ClearBindings() {
    for (int i = 1; i <= FValues.size(); ++i)
        Bind(i, QVariant());
}

// Fail always throws. A stopped connection reports its stop message as SQLITE_INTERRUPT; a refusal
// of a client part reports as SQLITE_AUTH; and a constraint error whose message starts with
// TextTooLongMessage becomes SQLITE_TOOBIG.
void SqlStatement::Fail(int rc, int index) {
    const Part& p = FParts[index];
    QString message = QString::fromUtf8(sqlite3_errmsg(FDb));
    if (FConnection->FInterrupted || FConnection->FTimedOut) {
        message = FConnection->StopMessage();
        rc = SQLITE_INTERRUPT;
    } else if (p.Client && !FConnection->FRefused.isEmpty()) {
        message = FConnection->RefusalOf(p.Source);
        rc = SQLITE_AUTH;
    } else if (rc == SQLITE_CONSTRAINT && message.startsWith(TextTooLongMessage)) {
        rc = SQLITE_TOOBIG;
    }
    if (p.Handle)
        sqlite3_reset(p.Handle);
    // An out-of-memory flag on the connection is cleared and thrown as std::bad_alloc in place of
    // the SQL error.
    if (std::exchange(FConnection->FOutOfMemory, false)) // preparing it again for a change
        throw std::bad_alloc();
    throw ESqlError(message, rc, FSql);
}

// Runs a part until it gives a row or ends; true on a row.
bool SqlStatement::StepPart(int index) {
    // An Action runs at most once, however often its part is stepped, and never gives a row.
    PreparePart(index);
    Part& p = FParts[index];
    if (p.Action) {
        if (!p.Done)
            p.Action();
        p.Done = true;
        return false;
    }
    if (FConnection->MustStop())
        Fail(SQLITE_INTERRUPT, index);
    // SQLite prepares a statement again only as its run begins; a running one holds its read.
    const bool starting = !sqlite3_stmt_busy(p.Handle);
    // Text sizes are guarded and the reprepare count taken only as a run begins, since only then
    // can SQLite prepare the statement again.
    if (starting)
        FConnection->GuardTextSizes(p.Writes);
    const int prepared =
        starting ? sqlite3_stmt_status(p.Handle, SQLITE_STMTSTATUS_REPREPARE, 0) : 0;
    // SQLite counts the rows a statement changed only for INSERT, UPDATE and DELETE; after any
    // other (CREATE TABLE, CREATE INDEX, ...) it still tells the count of the one before.
    const sqlite3_int64 changedBefore = sqlite3_total_changes64(FDb);
    int rc;
    {
        // The client scope covers the step call alone, so the connection treats only SQLite's work
        // for a client part as the client's.
        SqlConnection::ClientScope scope(*FConnection, p.Client);
        rc = sqlite3_step(p.Handle);
    }
    // Prepared again, the statement met a schema changed since: so may the translations, and
    // its columns.
    if (starting && sqlite3_stmt_status(p.Handle, SQLITE_STMTSTATUS_REPREPARE, 0) != prepared) {
        FConnection->SchemasChanged();
        p.Columns.clear();
        ForgetColumns();
    }
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        Fail(rc, index);
    // The part is done: a schema change tells the connection to renew its translations, and a
    // rollback drops its text guards.
    p.Done = true;
    if (p.ChangesSchema)
        FConnection->SchemasChanged();
    if (p.IsRollback)
        FConnection->ForgetTextGuards();
    if (!sqlite3_stmt_readonly(p.Handle)) {
        // Comparing the totals keeps a stale count out: after an INSERT of 3 rows, a CREATE INDEX
        // leaves the total unchanged, so it reports 0 and not 3.
        FRowsAffected = sqlite3_total_changes64(FDb) != changedBefore ? sqlite3_changes64(FDb) : 0;
        FConnection->GiveWay();
    }
    return false;
}

// Execute runs every part to its end and discards any rows; FRowsAffected ends as the count of the
// last part that wrote.
qint64 SqlStatement::Execute() {
    Reset();
    RenewForRun();
    FRowsAffected = 0;
    const bool several = FParts.size() > 1;
    // With several parts, the savepoint makes them one change: if a later part fails, the earlier
    // ones are rolled back before the error goes on.
    if (several)
        FConnection->Run("SAVEPOINT zz_statement");
    try {
        for (int i = 0; i < FParts.size(); ++i) {
            while (StepPart(i)) {
            }
            if (FParts[i].Handle)
                sqlite3_reset(FParts[i].Handle);
        }
    } catch (...) {
        if (several)
            FConnection->Run("ROLLBACK TO zz_statement; RELEASE zz_statement");
        throw;
    }
    if (several)
        FConnection->Run("RELEASE zz_statement");
    FCurrent = 0;
    return FRowsAffected;
}

// Only the first Step of a run renews the statement, and renewing skips a statement already
// running; every part before the last is run to its end, and then the last gives the rows.
bool SqlStatement::Step() {
    if (FCurrent == 0)
        RenewForRun();
    while (FCurrent < FParts.size() - 1) {
        while (StepPart(FCurrent)) {
        }
        ++FCurrent;
    }
    return StepPart(FCurrent);
}

// Reset rewinds every prepared handle but keeps the bound values.
void SqlStatement::Reset() {
    for (Part& p : FParts)
        if (p.Handle)
            sqlite3_reset(p.Handle);
    FCurrent = 0;
}

void SqlStatement::ForgetColumns() {
    FColumnsLoaded = false;
    FColumns.clear();
}

// Refresh looks again unless preparing the part has just looked.
void SqlStatement::Refresh() {
    Renew(!FCaughtUp);
}

// FCaughtUp counts for one run only, so it is cleared whatever follows.
void SqlStatement::RenewForRun() {
    const bool fresh = std::exchange(FCaughtUp, false);
    if (FParts.size() != 1)
        return;
    // Step comes here for every row: a run going on is left as it is (Renew), asking nothing more.
    const Part& p = FParts.first();
    if (p.Handle && sqlite3_stmt_busy(p.Handle))
        return;
    // Within the write transaction that held its files when it looked, nobody else changed them.
    const bool held = p.HeldIn == FConnection->FTransactions && FConnection->InTransaction();
    // The look is skipped when preparing has just looked, when the part does not look first, or
    // when the current write transaction still holds its files.
    Renew(!fresh && p.LooksFirst && !held);
}

// Only a lone plain statement that is not running is rebuilt. With look set, the connection
// catches up with the part's schemas and the part records the transaction that holds them; ~0ULL
// records that none holds them.
void SqlStatement::Renew(bool look) {
    if (FParts.size() != 1)
        return;
    Part& p = FParts.first();
    if (!p.Handle || p.Source.Kind != DialectStatement::Other || sqlite3_stmt_busy(p.Handle))
        return;
    if (look) {
        bool held = false;
        FConnection->CatchUp(p.Schemas, &held);
        p.HeldIn = held ? FConnection->FTransactions : ~0ULL;
    }
    // Another statement of the connection may have caught up with a change first.
    if (p.Stamp == FConnection->SchemaStamp())
        return;
    const bool client = p.Client;
    const SqlDialectCheck check = ReadingCheck();
    // The old handle, its leases and its columns all go before the text is read again, so the new
    // part takes its tables and describes its columns afresh.
    sqlite3_finalize(p.Handle);
    FLeases.clear(); // its one part takes its tables again
    ForgetColumns();
    MakeParts(SqlDialect::Read(FSql, client ? SqlTextForm::OneStatement : SqlTextForm::Statements),
              client);
    PreparePart(0);
}

bool SqlStatement::IsQuery() {
    return ColumnCount() > 0;
}

int SqlStatement::ColumnCount() {
    LoadColumns();
    return FColumns.size();
}

// Columns are read from the last part, which gives the rows, and only once until ForgetColumns.
// The reprepare count recorded here lets the destructor tell whether they still fit. A lone part
// reuses the columns the connection kept with it.
void SqlStatement::LoadColumns() {
    sqlite3_stmt* h = FParts.last().Handle;
    if (FColumnsLoaded || !h)
        return;
    FColumnsLoaded = true;
    FColumnsPrepared = sqlite3_stmt_status(h, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (FParts.size() == 1 && !FParts.last().Columns.isEmpty()) {
        FColumns = FParts.last().Columns;
        return;
    }
    const int count = sqlite3_column_count(h);
    FColumns.reserve(count);
    // A text met before (the table of the columns before, a name the same as its origin) is
    // shared, not made again: the columns are described for every query run.
    auto text = [](const char* utf8, const char* before, const QString& made) {
        return utf8 && before && std::strcmp(utf8, before) == 0 ? made : QString::fromUtf8(utf8);
    };
    for (int i = 0; i < count; ++i) {
        ColumnInfo c;
        const char* name = sqlite3_column_name(h, i);
        const char* table = sqlite3_column_table_name(h, i);
        c.Name = QString::fromUtf8(name);
        c.DeclaredType = QString::fromUtf8(sqlite3_column_decltype(h, i));
        // A column from the same table as the column before it shares that column's string: in
        // "SELECT a, b FROM t", b reuses a's "t".
        c.Table = text(table, i > 0 ? sqlite3_column_table_name(h, i - 1) : nullptr,
                       i > 0 ? FColumns[i - 1].Table : QString());
        c.OriginName = text(sqlite3_column_origin_name(h, i), name, c.Name);
        int notNull = 0, primaryKey = 0, autoInc = 0;
        // NotNull, PrimaryKey and autoincrement are looked up only for a column with a source
        // table; an expression keeps 0 for all three.
        if (!c.Table.isEmpty())
            sqlite3_table_column_metadata(FDb, sqlite3_column_database_name(h, i),
                                          sqlite3_column_table_name(h, i),
                                          sqlite3_column_origin_name(h, i), nullptr, nullptr,
                                          &notNull, &primaryKey, &autoInc);
        c.Kind = KindOfDeclaredType(c.DeclaredType, autoInc != 0);
        // A size is worked out only for string kinds; any other kind gets 0.
        c.Size = c.Kind == ColumnKind::String ? SizeOfDeclaredType(c.DeclaredType) : 0;
        c.NotNull = notNull != 0;
        c.PrimaryKey = primaryKey != 0;
        FColumns.append(c);
    }
    KindsOfExpressions();
}

// Columns with no kind from a declared type, such as expressions, get one from SqlDialect's
// reading of the select list. The kinds are used only when their count matches the columns, and
// they fill only the Unknown ones.
void SqlStatement::KindsOfExpressions() {
    const DialectStatement& source = FParts.last().Source;
    auto kindOf = [&](const QString& table, const QString& column) {
        return FConnection->KindIn(source.Names, table, column);
    };
    if (std::none_of(FColumns.cbegin(), FColumns.cend(),
                     [](const ColumnInfo& c) { return c.Kind == ColumnKind::Unknown; }))
        return;
    const SqlDialectCheck check = ReadingCheck();
    const QList<ColumnKind> kinds = SqlDialect::SelectListKinds(source, kindOf);
    if (kinds.size() != FColumns.size())
        return;
    for (int i = 0; i < kinds.size(); ++i)
        if (FColumns[i].Kind == ColumnKind::Unknown)
            FColumns[i].Kind = kinds[i];
}

// Column describes the columns first; its index is 0-based.
const ColumnInfo& SqlStatement::Column(int index) {
    LoadColumns();
    return FColumns.at(index);
}

// Text is copied out of SQLite as a UTF-8 QString and a blob as a QByteArray, so the QVariant
// outlives the row; a Null gives an invalid QVariant.
QVariant SqlStatement::Value(int index) const {
    const StepValue v = ValueAt(index);
    switch (v.Kind) {
    case ColumnKind::Integer:
        return QVariant(qlonglong(v.Integer));
    case ColumnKind::Float:
        return QVariant(v.Real);
    case ColumnKind::String:
        return QVariant(QString::fromUtf8(v.Bytes));
    case ColumnKind::Blob:
        return QVariant(v.Bytes.toByteArray());
    default:
        return QVariant();
    }
}

qint64 SqlStatement::IntegerValue(int index) const {
    return sqlite3_column_int64(FParts[FCurrent].Handle, index);
}

double SqlStatement::FloatValue(int index) const {
    return sqlite3_column_double(FParts[FCurrent].Handle, index);
}

// The pointer is fetched before its byte count, since SQLite counts the bytes of the form it last
// produced. The view points into SQLite's memory and is only good until the next step or reset.
QByteArrayView SqlStatement::BytesValue(int index) const {
    sqlite3_stmt* h = FParts[FCurrent].Handle;
    const void* data = sqlite3_column_type(h, index) == SQLITE_TEXT
                           ? static_cast<const void*>(sqlite3_column_text(h, index))
                           : sqlite3_column_blob(h, index);
    return QByteArrayView(static_cast<const char*>(data), sqlite3_column_bytes(h, index));
}

bool SqlStatement::IsNull(int index) const {
    return sqlite3_column_type(FParts[FCurrent].Handle, index) == SQLITE_NULL;
}

// Each reader reads the current part, which is the last one once Step has reached the rows.
StepValue SqlStatement::ValueAt(int index) const {
    // Without a lock on the connection, the value SQLite hands out reads as any other.
    sqlite3_value* v = sqlite3_column_value(FParts[FCurrent].Handle, index);
    StepValue value;
    value.Kind = KindOfValue(sqlite3_value_type(v));
    switch (value.Kind) {
    case ColumnKind::Integer:
        value.Integer = sqlite3_value_int64(v);
        break;
    case ColumnKind::Float:
        value.Real = sqlite3_value_double(v);
        break;
    case ColumnKind::String:
    case ColumnKind::Blob: {
        const void* data = value.Kind == ColumnKind::String
                               ? static_cast<const void*>(sqlite3_value_text(v))
                               : sqlite3_value_blob(v);
        const int size = sqlite3_value_bytes(v);
        // SQLite makes a value's bytes as they are asked for (a zeroblob, another encoding):
        // none when memory ran out, the value then Null.
        if (!data && (size > 0 || sqlite3_value_type(v) == SQLITE_NULL))
            throw std::bad_alloc();
        value.Bytes = QByteArrayView(static_cast<const char*>(data), size);
        break;
    }
    default:
        break;
    }
    return value;
}

// Reports the storage class of the value in the current row, not the column's declared kind.
ColumnKind SqlStatement::ValueKind(int index) const {
    return KindOfValue(sqlite3_column_type(FParts[FCurrent].Handle, index));
}

// The row id comes from the connection's handle, so it belongs to the last insert made by any
// statement on the connection.
qint64 SqlStatement::LastInsertRowId() const {
    return sqlite3_last_insert_rowid(FDb);
}
