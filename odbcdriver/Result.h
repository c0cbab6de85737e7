#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <sql.h>
#include <vector>

class SqlStatement;

// A value of a result as the conversions read it: Null, a whole or a real number, UTF-8 text
// or binary bytes. Bytes stay valid as long as the result that gave them.
struct StoredValue {
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob };
    Kind Type = Kind::Null;
    qint64 Integer = 0;
    double Real = 0;
    QByteArrayView Bytes;

    static StoredValue Whole(qint64 n) { return StoredValue{Kind::Integer, n, 0, {}}; }
    bool IsNull() const { return Type == Kind::Null; }
    // The same value as a QVariant (qlonglong, double, QString or QByteArray).
    QVariant ToVariant() const;
};

// A described result column.
struct OdbcColumn {
    QString Name;
    QString Table;
    QString BaseName;
    SQLSMALLINT SqlType = SQL_VARCHAR;
    SQLULEN Size = 255;  // characters or digits
    SQLLEN Octets = 255; // bytes the value can take
    SQLSMALLINT Scale = 0;
    bool Nullable = true;
    bool AutoIncrement = false;
    bool Updatable = true;
};

// Why the rows read on after the execution stopped before the last one.
struct ReadFailure {
    std::exception_ptr Error; // the storage's EDatabaseError, or memory running out
    bool SeveralStatements = false;
    bool RolledBack = false; // SQLite took back the transaction with the statement
};

// The rows of a result. Each value is one small cell; texts and bytes are kept as they came
// and converted only when a client fetches them. Cells and bytes live in blocks that never
// move, so a growing result copies nothing.
// A long result may still grow on the thread that reads it on (ReadOn) while a client fetches
// its first rows: the client reads the rows published so far, without a lock (the notes at the
// top of ResultReader.h, R1 to R5).
class OdbcResult {
public:
    explicit OdbcResult(int width) : FWidth(width) {}
    ~OdbcResult();
    OdbcResult(const OdbcResult&) = delete;
    OdbcResult& operator=(const OdbcResult&) = delete;

    QList<OdbcColumn> Columns;

    // The rows a client may read.
    int64_t RowCount() const { return FPublished.load(std::memory_order_acquire); }
    // The value of a column (from 0) of a row (from 1).
    StoredValue Value(int64_t row, int column) const;

    // Appends the statement's current row.
    void AddRow(const SqlStatement& statement);
    // Appends a row of values (Null, qlonglong, double, QString, QByteArray), one a column.
    void AddRow(const QList<QVariant>& values);

    // From now on rows are appended on another thread and published in steps, until Finish.
    void ReadOn();
    // The last row is in, or the reading stopped with `failure`.
    void Finish(std::optional<ReadFailure> failure = std::nullopt);
    bool Whole() const { return FWhole.load(); }
    // Why a result read on is shorter than the query's rows; null while it is still read on.
    const ReadFailure* Failure() const { return FWhole.load() && FFailure ? &*FFailure : nullptr; }
    // Waits until `rows` rows are there or the result is whole.
    void Await(int64_t rows) const;

private:
    struct Cell {
        union {
            qint64 Integer;
            double Real;
            const char* Data; // text or bytes, in a block of FBytes
        };
        quint32 Size;
        StoredValue::Kind Type;
    };
    static constexpr qsizetype BlockSize = 16384;
    static constexpr int64_t BlockCells = BlockSize / qsizetype(sizeof(Cell));
    // Blocks of cells are found by number through chunks of their addresses: an address, once
    // written, never moves, so a client reads it while blocks are added.
    static constexpr int64_t ChunkBlocks = 1024;
    static constexpr int64_t Chunks = 512;
    // Rows read on are published to a waiting client every PublishStep rows.
    static constexpr int64_t PublishStep = 64;

    // The next cell, of that kind; its value is the caller's to write.
    Cell& NewCell(StoredValue::Kind kind) {
        if (FCount % BlockCells == 0)
            AddCellBlock();
        Cell& c = reinterpret_cast<Cell*>(FCells.back().get())[FCount++ % BlockCells];
        c.Type = kind;
        return c;
    }
    const Cell* CellAt(int64_t index) const {
        const int64_t block = index / BlockCells;
        return reinterpret_cast<const Cell*>(
                   FChunks[size_t(block / ChunkBlocks)][block % ChunkBlocks]) +
               index % BlockCells;
    }
    void AddCellBlock();
    void AddBytes(StoredValue::Kind kind, QByteArrayView bytes);
    // A row is complete: published at once while the result is read in one go, else in steps.
    void RowAdded();
    void Publish(int64_t rows);
    void Wake();

    // What the fetching client reads, what the reader writes for every value and what passes
    // between them each live on cache lines of their own: a line written on one core is
    // taken from the other core's cache at every read.
    static constexpr size_t CacheLine = 64;
    int FWidth;
    bool FReadOn = false; // set before the reading thread starts
    std::array<std::unique_ptr<char*[]>, Chunks> FChunks;

    alignas(CacheLine) int64_t FCount = 0; // cells
    int64_t FRows = 0;
    char* FFree = nullptr; // the unused end of the last block of bytes
    qsizetype FFreeSize = 0;
    std::vector<std::unique_ptr<char[]>> FCells; // blocks of BlockCells cells
    std::vector<std::unique_ptr<char[]>> FBytes; // blocks of BlockSize bytes
    std::vector<std::unique_ptr<char[]>> FLong;  // blocks of a value longer than BlockSize

    alignas(CacheLine) std::atomic<int64_t> FPublished = 0;
    std::atomic<bool> FWhole = true;
    std::optional<ReadFailure> FFailure; // written before FWhole
    // A client waits for rows: the reader wakes it through FGrown.
    mutable std::atomic<bool> FWaiting = false;
    mutable std::mutex FLock;
    mutable std::condition_variable FGrown;
};
