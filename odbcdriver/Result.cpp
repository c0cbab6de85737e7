#include "Result.h"

#include "base/SysUtils.h"
#include "storage/Statement.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

// Blocks of results that are gone, kept for the results to come: memory fresh from the system
// costs a page fault a page, which a long result would pay again at every execution. At most
// KeptBlocks (16 MB) are kept.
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
    void Give(std::vector<std::unique_ptr<char[]>>& blocks) {
        std::lock_guard lock(FLock);
        for (auto& b : blocks)
            if (FFree.size() < KeptBlocks)
                FFree.push_back(std::move(b));
        blocks.clear();
    }

private:
    std::mutex FLock;
    std::vector<std::unique_ptr<char[]>> FFree;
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
    Pool().Give(FCells);
    Pool().Give(FBytes);
}

StoredValue OdbcResult::Value(int64_t row, int column) const {
    Q_ASSERT(row >= 1 && row <= RowCount()); // R3: a published row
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
    const int64_t number = int64_t(FCells.size());
    if (number >= Chunks * ChunkBlocks)
        throw EDatabaseError("The result has more values than can be kept");
    std::unique_ptr<char*[]>& chunk = FChunks[size_t(number / ChunkBlocks)];
    if (!chunk)
        chunk = std::make_unique<char*[]>(ChunkBlocks);
    FCells.push_back(Pool().Take(BlockSize));
    chunk[number % ChunkBlocks] = FCells.back().get();
}

void OdbcResult::RowAdded() {
    Q_ASSERT(!FReadOn || !FWhole.load(std::memory_order_relaxed)); // R4: none after Finish
    ++FRows;
    if (!FReadOn)
        FPublished.store(FRows, std::memory_order_relaxed);
    else if (FRows % PublishStep == 0)
        Publish(FRows);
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

void OdbcResult::Await(int64_t rows) const {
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

void OdbcResult::AddBytes(StoredValue::Kind kind, QByteArrayView bytes) {
    Cell& c = NewCell(kind);
    c.Size = quint32(bytes.size());
    if (bytes.size() > BlockSize) {
        FLong.push_back(std::make_unique_for_overwrite<char[]>(size_t(bytes.size())));
        c.Data = std::copy(bytes.begin(), bytes.end(), FLong.back().get()) - bytes.size();
        return;
    }
    if (bytes.size() > FFreeSize) {
        FBytes.push_back(Pool().Take(BlockSize));
        FFree = FBytes.back().get();
        FFreeSize = BlockSize;
    }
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
