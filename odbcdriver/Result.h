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
#include <deque>
#include <exception>
#include <limits>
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
// its first rows: the client reads the rows published so far, without a lock, and the reader
// keeps at most a room of rows ahead of the rows the client asked for; the rows a
// forward-only client has moved past are let go (the notes at the top of ResultReader.h, R1
// to R9).
class OdbcResult {
public:
    // Asked for as the rows wanted: every row of the result, however many.
    static constexpr int64_t AllRows = std::numeric_limits<int64_t>::max() / 4;
    // The room ahead of the client: a reader stops once it has read this many rows, or this
    // many bytes, past the last row the client asked for. The same bounds what the execution
    // reads before it returns.
    static constexpr int64_t AheadRows = 4096;
    static constexpr int64_t AheadBytes = 4 << 20;

    explicit OdbcResult(int width) : FWidth(width) {}
    ~OdbcResult();
    OdbcResult(const OdbcResult&) = delete;
    OdbcResult& operator=(const OdbcResult&) = delete;

    QList<OdbcColumn> Columns;

    // The rows published so far, counted from the first; a client reads those of them it has
    // not forgotten (Forget).
    int64_t RowCount() const { return FPublished.load(std::memory_order_acquire); }
    // The value of a column (from 0) of a row (from 1).
    StoredValue Value(int64_t row, int column) const;

    // Appends the statement's current row.
    void AddRow(const SqlStatement& statement);
    // Appends a row of values (Null, qlonglong, double, QString, QByteArray), one a column.
    void AddRow(const QList<QVariant>& values);
    // There is room for another row ahead of the rows the client asked for.
    bool HasRoom();
    // Publishes every row read, lets go of the rows the client has moved past, and waits until
    // the client has fetched half the room, or asks for every row (ReadAll), or the reading is
    // being stopped (Stop).
    void AwaitRoom();

    // From now on rows are appended on another thread and published in steps, until Finish.
    void ReadOn();
    bool ReadsOn() const { return FReadOn; }
    // The last row is in, or the reading stopped with `failure`.
    void Finish(std::optional<ReadFailure> failure = std::nullopt);
    bool Whole() const { return FWhole.load(); }
    // Why a result read on is shorter than the query's rows; null while it is still read on.
    const ReadFailure* Failure() const { return FWhole.load() && FFailure ? &*FFailure : nullptr; }
    // The query's rows, as SQLRowCount tells them: -1 while the result is still read on, and
    // when its reading failed.
    SQLLEN Count() const;

    // Waits until `rows` rows are there or the result is whole; the reader reads on up to them
    // and its room beyond.
    void Await(int64_t rows);
    // The client reads no row before `row` again: their memory goes, at once when the result
    // is whole, else as the reader goes on.
    void Forget(int64_t row);
    // The reader reads every row left without waiting for the client.
    void ReadAll();
    // The reader no longer waits for room: its reading is being stopped.
    void Stop();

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
    // A block of bytes and the last cell whose value is in it.
    struct BytesBlock {
        std::unique_ptr<char[]> Block;
        int64_t LastCell;
    };
    // A value longer than a block of bytes, in a block of its own.
    struct LongValue {
        std::unique_ptr<char[]> Block;
        int64_t Cell;
    };
    static constexpr qsizetype BlockSize = 16384;
    static constexpr int64_t BlockCells = BlockSize / qsizetype(sizeof(Cell));
    // Blocks of cells are found by number through chunks of their addresses: an address, once
    // written, never moves, so a client reads it while blocks are added. Block numbers go round
    // the chunks: a block let go leaves its place to the block as many places on.
    static constexpr int64_t ChunkBlocks = 1024;
    static constexpr int64_t Chunks = 512;
    // Rows read on are published to a waiting client every PublishStep rows.
    static constexpr int64_t PublishStep = 64;
    // The bytes appended by the end of each step of PublishStep rows, for as many steps as the
    // room ahead spans.
    static constexpr int64_t Marks = AheadRows / PublishStep + 2;

    // The next cell, of that kind; its value is the caller's to write.
    Cell& NewCell(StoredValue::Kind kind) {
        if (FCount % BlockCells == 0)
            AddCellBlock();
        Cell& c = reinterpret_cast<Cell*>(FCells.back().get())[FCount++ % BlockCells];
        c.Type = kind;
        FAppended += qsizetype(sizeof(Cell));
        return c;
    }
    char** ChunkOf(uint64_t block) const { return FChunks[block / ChunkBlocks % Chunks].get(); }
    const Cell* CellAt(int64_t index) const {
        const uint64_t block = uint64_t(index) / BlockCells;
        return reinterpret_cast<const Cell*>(ChunkOf(block)[block % ChunkBlocks]) +
               uint64_t(index) % BlockCells;
    }
    void AddCellBlock();
    void AddBytes(StoredValue::Kind kind, QByteArrayView bytes);
    // A row is complete: published at once while the result is read in one go, else in steps.
    void RowAdded();
    void Publish(int64_t rows);
    void Wake();
    // The bytes appended past the start of the step that holds row `row` + 1.
    int64_t BytesPast(int64_t row) const {
        return FAppended - FStepBytes[size_t(row / PublishStep % Marks)];
    }
    // The demand `demand` is still within the steps marked.
    bool Marked(int64_t demand) const { return FRows / PublishStep - demand / PublishStep < Marks; }
    // The reader may go on once the client asks for up to `demand`.
    bool MayGoOn(int64_t demand) const;
    // Lets go of the rows before `row`; by whoever writes the result.
    void LetGo(int64_t row);

    // What the fetching client reads, what the reader writes for every value and what passes
    // between them each live on cache lines of their own: a line written on one core is
    // taken from the other core's cache at every read.
    static constexpr size_t CacheLine = 64;
    int FWidth;
    bool FReadOn = false; // set before the reading thread starts
    std::array<std::unique_ptr<char*[]>, Chunks> FChunks;

    alignas(CacheLine) int64_t FCount = 0; // cells
    int64_t FRows = 0;
    int64_t FAppended = 0; // bytes of cells and values appended
    std::array<int64_t, Marks> FStepBytes{};
    char* FFree = nullptr; // the unused end of the last block of bytes
    qsizetype FFreeSize = 0;
    int64_t FFirstBlock = 0;                    // the number of FCells' first block
    std::deque<std::unique_ptr<char[]>> FCells; // blocks of BlockCells cells
    std::deque<BytesBlock> FBytes;              // blocks of BlockSize bytes
    std::deque<LongValue> FLong;
    int64_t FLetGo = 1; // the first row whose memory is kept
    // The room as the client's demand last read left it: rows and bytes appended short of
    // these fit it. The demand is read again only once they are reached.
    int64_t FRoomRows = 0;
    int64_t FRoomBytes = 0;

    alignas(CacheLine) std::atomic<int64_t> FPublished = 0;
    std::atomic<bool> FWhole = true;
    std::optional<ReadFailure> FFailure; // written before FWhole
    // A client waits for rows: the reader wakes it through FGrown.
    mutable std::atomic<bool> FWaiting = false;
    mutable std::mutex FLock;
    mutable std::condition_variable FGrown;

    // The client's side: the last row it asked for and the first it still reads; the reader
    // waits for room through FRoom, from when the client's demand reaches FGoOnAt.
    alignas(CacheLine) std::atomic<int64_t> FDemand = 0;
    std::atomic<int64_t> FKept = 1;
    std::atomic<bool> FStopped = false;
    std::atomic<bool> FReaderWaiting = false;
    std::atomic<int64_t> FGoOnAt = 0;
    std::condition_variable FRoom;
};
