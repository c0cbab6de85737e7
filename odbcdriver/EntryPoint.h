#pragma once

#include "Calls.h"
#include "Handles.h"
#include "ResultReader.h"
#include "Statement.h"

#include <mutex>
#include <type_traits>

// The driver's entry points are the ODBC 3 calls unixODBC's driver manager makes (it maps an
// application's ODBC 2 calls onto them), one file a job: Driver<job>.cpp. What each begins with
// is here: its handle checked, and the connection it belongs to held for the call; and how one
// gives a number back (OutNumber).

// The entry points the driver manager finds (odbcinst.h defines an empty EXPORT where none is
// defined before it).
#undef EXPORT
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace EntryPoint {

template <typename T> T* As(SQLHANDLE h, SQLSMALLINT type) {
    auto* handle = static_cast<OdbcHandle*>(h);
    return handle && handle->Type == type ? static_cast<T*>(handle) : nullptr;
}

// What a call does with a query's rows still being read on for its connection.
enum class ReadOn {
    Wait,  // has every row read, without waiting for the client, and waits for the last
    Share, // goes ahead when they are its own statement's: a call that leaves the result as it is
    Stop,  // stops the reading at once when they are its own statement's, or it disconnects
};

// The connection a handle belongs to, held for the call: its lock taken, so the calls on one
// connection and its statements never run at once, and rows still being read on dealt with as
// `readOn` says.
inline std::unique_lock<std::recursive_mutex> Hold(OdbcHandle* h, ReadOn readOn = ReadOn::Wait) {
    OdbcConnection* dbc = !h                           ? nullptr
                          : h->Type == SQL_HANDLE_STMT ? static_cast<OdbcStatement*>(h)->Dbc
                          : h->Type == SQL_HANDLE_DBC  ? static_cast<OdbcConnection*>(h)
                                                       : nullptr;
    if (!dbc)
        return {};
    std::unique_lock lock(dbc->Lock);
    if (!dbc->Reader)
        return lock;
    const bool own = dbc->Reader->Reads(h) || h == dbc;
    if (readOn == ReadOn::Share && own)
        return lock;
    if (readOn == ReadOn::Stop && own)
        dbc->Reader->Stop();
    dbc->Reader.reset();
    return lock;
}

// A statement or connection handle for one call, its connection held while the call runs and
// the diagnostics of its last call cleared; a statement's pending cancel is carried out first.
template <typename T> class Held {
public:
    explicit Held(T* handle, ReadOn readOn = ReadOn::Wait)
        : FHandle(handle), FLock(Hold(handle, readOn)) {
        if (!FHandle)
            return;
        FHandle->Diags.clear();
        if constexpr (std::is_same_v<T, OdbcStatement>)
            DriverStatement::TakeCancel(FHandle);
    }
    operator T*() const { return FHandle; }
    T* operator->() const { return FHandle; }

private:
    T* FHandle;
    std::unique_lock<std::recursive_mutex> FLock;
};

inline Held<OdbcStatement> Stmt(SQLHSTMT h, ReadOn readOn = ReadOn::Wait) {
    return Held(As<OdbcStatement>(h, SQL_HANDLE_STMT), readOn);
}

// A statement for a call that only reads its result or its row count, or reads or sets its
// attributes, bindings or cursor name: it goes ahead while the statement's own rows are still
// being read on.
inline Held<OdbcStatement> Cursor(SQLHSTMT h) {
    return Stmt(h, ReadOn::Share);
}

// A statement for a call that drops its result (closes, frees, prepares or runs it anew, or
// moves past it): the rows still read on for it are not waited for.
inline Held<OdbcStatement> Closing(SQLHSTMT h) {
    return Stmt(h, ReadOn::Stop);
}

inline Held<OdbcConnection> Dbc(SQLHDBC h, ReadOn readOn = ReadOn::Wait) {
    return Held(As<OdbcConnection>(h, SQL_HANDLE_DBC), readOn);
}

// A call's number answer, of the width the call gives it: written where the caller gave room,
// and its size where the caller asks for it.
template <typename T, typename Length>
SQLRETURN OutNumber(T number, SQLPOINTER value, Length* length) {
    if (value)
        *static_cast<T*>(value) = number;
    if (length)
        *length = Length(sizeof(T));
    return SQL_SUCCESS;
}

} // namespace EntryPoint
