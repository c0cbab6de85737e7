#include "Result.h"

#include "base/SysUtils.h"
#include "storage/Statement.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

// Blocks of results that are gone, kept for the results to come: memory fresh from the system
// costs a page fault a page, which a long result would pay again at every execution. At most
// KeptBlocks (16 MB) are kept. A block a client has just read, let go while its result is still
// read on, is taken after all the others: the reader writing it at once would take each of its
// lines back from the client's core.
class BlockPool {
public:
    static constexpr size_t KeptBlocks = 1024;

    std::unique_ptr<char[]> Take(qsizetype size) {
        std::lock_guard lock(FLock);
        if (FFree.empty())
            return std::make_unique_for_overwrite<char[]>(size_t(size));
        std::unique_ptr<char[]> block = std::move(FFree.back());
        FFree.pop_back();
        return block;
    }
    void Give(std::unique_ptr<char[]> block, bool justRead = false) {
        std::lock_guard lock(FLock);
        if (FFree.size() >= KeptBlocks)
            return;
        if (justRead)
            FFree.push_front(std::move(block));
        else
            FFree.push_back(std::move(block));
    }

private:
    std::mutex FLock;
    std::deque<std::unique_ptr<char[]>> FFree;
};

// Never destroyed: a result still read on as the program ends may take a block then.
BlockPool& Pool() {
    static BlockPool* const pool = new BlockPool;
    return *pool;
}

} // namespace

QVariant StoredValue::ToVariant() const {
    switch (Type) {
    case Kind::Integer:
        return qlonglong(Integer);
    case Kind::Real:
        return Real;
    case Kind::Text:
        return QString::fromUtf8(Bytes);
    case Kind::Blob:
        return Bytes.toByteArray();
    case Kind::Null:
        break;
    }
    return QVariant();
}

OdbcResult::~OdbcResult() {
    for (auto& block : FCells)
        Pool().Give(std::move(block));
    for (auto& bytes : FBytes)
        Pool().Give(std::move(bytes.Block));
}

StoredValue OdbcResult::Value(int64_t row, int column) const {
    // R3: a published row; R7: one kept
    Q_ASSERT(row >= FKept.load(std::memory_order_relaxed) && row <= RowCount());
    const int64_t index = (row - 1) * FWidth + column;
    const Cell& c = *CellAt(index);
    StoredValue v;
    v.Type = c.Type;
    switch (c.Type) {
    case StoredValue::Kind::Integer:
        v.Integer = c.Integer;
        break;
    case StoredValue::Kind::Real:
        v.Real = c.Real;
        break;
    case StoredValue::Kind::Text:
    case StoredValue::Kind::Blob:
        v.Bytes = QByteArrayView(c.Data, c.Size);
        break;
    case StoredValue::Kind::Null:
        break;
    }
    return v;
}

void OdbcResult::AddCellBlock() {
    if (int64_t(FCells.size()) >= Chunks * ChunkBlocks)
        throw EDatabaseError("The result has more values than can be kept");
    const int64_t number = FFirstBlock + int64_t(FCells.size());
    std::unique_ptr<char*[]>& chunk = FChunks[uint64_t(number) / ChunkBlocks % Chunks];
    if (!chunk)
        chunk = std::make_unique<char*[]>(ChunkBlocks);
    FCells.push_back(Pool().Take(BlockSize));
    chunk[number % ChunkBlocks] = FCells.back().get();
}

void OdbcResult::RowAdded() {
    Q_ASSERT(!FReadOn || !FWhole.load(std::memory_order_relaxed)); // R4: none after Finish
    ++FRows;
    if (FRows % PublishStep == 0)
        FStepBytes[size_t(FRows / PublishStep % Marks)] = FAppended;
    if (!FReadOn) {
        FPublished.store(FRows, std::memory_order_relaxed);
    } else if (FRows % PublishStep == 0) {
        Publish(FRows);
        LetGo(FKept.load(std::memory_order_acquire));
    }
}

void OdbcResult::LetGo(int64_t row) {
    if (row <= FLetGo)
        return;
    FLetGo = row;
    const int64_t firstCell = (row - 1) * FWidth;
    while (!FCells.empty() && (FFirstBlock + 1) * BlockCells <= firstCell) {
        const uint64_t block = uint64_t(FFirstBlock++);
        ChunkOf(block)[block % ChunkBlocks] = nullptr;
        if (block % ChunkBlocks == ChunkBlocks - 1)
            FChunks[block / ChunkBlocks % Chunks].reset();
        Pool().Give(std::move(FCells.front()), true);
        FCells.pop_front();
    }
    // The last block of bytes takes the next values.
    while (FBytes.size() > 1 && FBytes.front().LastCell < firstCell) {
        Pool().Give(std::move(FBytes.front().Block), true);
        FBytes.pop_front();
    }
    while (!FLong.empty() && FLong.front().Cell < firstCell)
        FLong.pop_front();
}

bool OdbcResult::HasRoom() {
    if (FRows < FRoomRows && FAppended < FRoomBytes)
        return true;
    const int64_t demand = FDemand.load(std::memory_order_relaxed);
    FRoomRows = demand + AheadRows;
    FRoomBytes = Marked(demand) ? FAppended - BytesPast(demand) + AheadBytes : 0;
    return FRows <= demand || (FRows < FRoomRows && FAppended < FRoomBytes);
}

bool OdbcResult::MayGoOn(int64_t demand) const {
    const int64_t ahead = FRows - demand;
    return ahead <= 0 ||
           (ahead <= AheadRows / 2 && Marked(demand) && BytesPast(demand) <= AheadBytes / 2);
}

void OdbcResult::AwaitRoom() {
    Publish(FRows); // R5: nothing read is kept from a client that waits
    LetGo(FKept.load(std::memory_order_acquire));
    // The least demand that lets the reader go on: half the room's rows, and its bytes, fetched.
    int64_t goOn = std::max<int64_t>(FRows - AheadRows / 2, 0);
    while (goOn < FRows && !MayGoOn(goOn))
        goOn = std::min(goOn / PublishStep * PublishStep + PublishStep, FRows);
    std::unique_lock lock(FLock);
    FGoOnAt = goOn;
    FReaderWaiting = true;
    FRoom.wait(lock, [&] { return FStopped.load() || MayGoOn(FDemand.load()); });
    FReaderWaiting = false;
}

void OdbcResult::Publish(int64_t rows) {
    FPublished.store(rows);
    Wake();
}

void OdbcResult::Wake() {
    // A client that saw too few rows has said so before it sleeps.
    if (FWaiting.load()) {
        const std::lock_guard lock(FLock);
        FGrown.notify_all();
    }
}

void OdbcResult::ReadOn() {
    FReadOn = true;
    FWhole = false;
}

void OdbcResult::Finish(std::optional<ReadFailure> failure) {
    Q_ASSERT(FReadOn && !FWhole.load(std::memory_order_relaxed)); // R4: a reading ends once
    FFailure = std::move(failure);
    // The last rows before the end: a client that sees the end sees all of them.
    FPublished.store(FRows);
    FWhole.store(true);
    Wake();
}

SQLLEN OdbcResult::Count() const {
    return FReadOn && (!Whole() || Failure()) ? -1 : SQLLEN(RowCount());
}

void OdbcResult::Await(int64_t rows) {
    // The row itself, not the step of PublishStep rows that holds it: the reader reads up to
    // the demand whatever its bytes, so rows of megabytes would be read a whole step ahead.
    if (rows > FDemand.load(std::memory_order_relaxed)) {
        // R6: the reader says that it waits before it looks a last time at the demand.
        FDemand = rows;
        if (FReaderWaiting.load() && rows >= FGoOnAt.load()) {
            const std::lock_guard lock(FLock);
            FRoom.notify_all();
        }
    }
    auto there = [&] { return FWhole.load() || FPublished.load() >= rows; };
    // Rows come every few microseconds: a short spin mostly spares the sleep and the wake.
    for (int i = 0; i < 200; ++i) {
        if (there())
            return;
        std::this_thread::yield();
    }
    std::unique_lock lock(FLock);
    FWaiting = true;
    FGrown.wait(lock, there);
    FWaiting = false;
}

void OdbcResult::Forget(int64_t row) {
    const int64_t kept = std::max<int64_t>(row, 1);
    if (kept <= FKept.load(std::memory_order_relaxed))
        return;
    FKept.store(kept, std::memory_order_release);
    if (Whole()) // R7: nobody else writes the result now
        LetGo(kept);
}

void OdbcResult::ReadAll() {
    FDemand = AllRows;
    const std::lock_guard lock(FLock);
    FRoom.notify_all();
}

void OdbcResult::Stop() {
    FStopped = true;
    const std::lock_guard lock(FLock);
    FRoom.notify_all();
}

void OdbcResult::AddBytes(StoredValue::Kind kind, QByteArrayView bytes) {
    Cell& c = NewCell(kind);
    c.Size = quint32(bytes.size());
    FAppended += bytes.size();
    if (bytes.size() > BlockSize) {
        FLong.push_back({std::make_unique_for_overwrite<char[]>(size_t(bytes.size())), FCount - 1});
        c.Data = std::copy(bytes.begin(), bytes.end(), FLong.back().Block.get()) - bytes.size();
        return;
    }
    if (bytes.size() > FFreeSize) {
        FBytes.push_back({Pool().Take(BlockSize), 0});
        FFree = FBytes.back().Block.get();
        FFreeSize = BlockSize;
    }
    if (!bytes.isEmpty()) // an empty value is in no block
        FBytes.back().LastCell = FCount - 1;
    c.Data = FFree;
    FFree = std::copy(bytes.begin(), bytes.end(), FFree);
    FFreeSize -= bytes.size();
}

void OdbcResult::AddRow(const SqlStatement& statement) {
    for (int i = 0; i < FWidth; ++i) {
        const StepValue v = statement.ValueAt(i);
        switch (v.Kind) {
        case ColumnKind::Integer:
            NewCell(StoredValue::Kind::Integer).Integer = v.Integer;
            break;
        case ColumnKind::Float:
            NewCell(StoredValue::Kind::Real).Real = v.Real;
            break;
        case ColumnKind::String:
            AddBytes(StoredValue::Kind::Text, v.Bytes);
            break;
        case ColumnKind::Blob:
            AddBytes(StoredValue::Kind::Blob, v.Bytes);
            break;
        default:
            NewCell(StoredValue::Kind::Null);
            break;
        }
    }
    RowAdded();
}

void OdbcResult::AddRow(const QList<QVariant>& values) {
    Q_ASSERT(values.size() == FWidth);
    for (const QVariant& v : values) {
        switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
        case QMetaType::LongLong:
            NewCell(StoredValue::Kind::Integer).Integer = v.toLongLong();
            break;
        case QMetaType::Double:
            NewCell(StoredValue::Kind::Real).Real = v.toDouble();
            break;
        case QMetaType::QString:
            AddBytes(StoredValue::Kind::Text, v.toString().toUtf8());
            break;
        case QMetaType::QByteArray:
            AddBytes(StoredValue::Kind::Blob, v.toByteArray());
            break;
        default:
            NewCell(StoredValue::Kind::Null);
            break;
        }
    }
    RowAdded();
}
