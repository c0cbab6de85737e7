// The driver is its own setup library: unixODBC's SQLConfigDataSource calls ConfigDSN.
#include <QByteArray>
#include <QList>
#include <odbcinst.h>

// Returns 1 only when every write succeeds; a missing DSN, an unknown request or any failed write
// returns 0, and a removal returns what SQLRemoveDSNFromIni gives.
extern "C" __attribute__((visibility("default"))) BOOL ConfigDSN(HWND, WORD request, LPCSTR driver,
                                                                 LPCSTR attributes) try {
    // "key=value\0key=value\0\0"
    QList<QPair<QByteArray, QByteArray>> pairs;
    QByteArray dsn;
    // Each pair ends at its own null, so the next starts one past it; an empty string or a null
    // pointer ends the list.
    for (const char* a = attributes; a && *a; a += strlen(a) + 1) {
        const QByteArray pair(a);
        const int eq = pair.indexOf('=');
        // A pair with no '=' (eq -1) or an empty key (eq 0, as in "=x") is skipped.
        if (eq <= 0)
            continue;
        const QByteArray key = pair.left(eq).trimmed(), value = pair.mid(eq + 1).trimmed();
        if (key.compare("DSN", Qt::CaseInsensitive) == 0)
            dsn = value;
        else
            pairs.append({key, value});
    }
    if (dsn.isEmpty())
        return 0;
    switch (request) {
    case ODBC_ADD_DSN:
    case ODBC_CONFIG_DSN:
    case ODBC_ADD_SYS_DSN:
    case ODBC_CONFIG_SYS_DSN:
        // The section is written with its driver before its keys; a failing key stops at once,
        // keeping the keys already written.
        if (!SQLWriteDSNToIni(dsn.constData(), driver))
            return 0;
        for (const auto& [key, value] : pairs)
            if (!SQLWritePrivateProfileString(dsn.constData(), key.constData(), value.constData(),
                                              "odbc.ini"))
                return 0;
        return 1;
    case ODBC_REMOVE_DSN:
    case ODBC_REMOVE_SYS_DSN:
        return SQLRemoveDSNFromIni(dsn.constData());
    default:
        return 0;
    }
} catch (...) {
    return 0; // memory ran out: the data source is not written
}
