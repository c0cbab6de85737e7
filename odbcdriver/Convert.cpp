/*
 * Converts values in both directions between the stored column values and the C buffers of ODBC
 * clients. WriteValue is the general path for a fetched value. It resolves SQL_C_DEFAULT, handles
 * NULL and the offset that lets one value be read in several pieces, then hands off to the text,
 * binary, date or numeric writers, each returning a Conversion with a result code and an optional
 * SQLSTATE. WriteCommon writes only a few exact cases and answers false for everything else.
 * ReadParameter goes the other way, turning a bound parameter buffer into a QVariant. DescribeKind
 * maps a storage column kind to its ODBC type, size and octet length.
 */
#include "Convert.h"

#include "base/DateTime.h"
#include "storage/JetFunctions.h"

#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace {

// A failed conversion: SQL_ERROR carrying the given SQLSTATE and message text.
Conversion Fail(const char* state, const char* message) {
    return Conversion{SQL_ERROR, state, message};
}

// Both the ODBC 3 type codes and the older ODBC 2 codes count, because either may arrive as a
// column or parameter type.
bool IsDateType(SQLSMALLINT t) {
    return t == SQL_TYPE_DATE || t == SQL_TYPE_TIME || t == SQL_TYPE_TIMESTAMP || t == SQL_DATE ||
           t == SQL_TIME || t == SQL_TIMESTAMP;
}

// These are the types whose text parameters ReadParameter turns into numbers. SQL_NUMERIC and
// SQL_DECIMAL are among them and are read as doubles by TextToNumber.
bool IsNumberType(SQLSMALLINT t) {
    switch (t) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
        return true;
    default:
        return false;
    }
}

// Text given for a numeric parameter as that number: whole for the integer types.
bool TextToNumber(const QString& text, SQLSMALLINT sqlType, QVariant& value) {
    // The text is trimmed first, so " 42 " reads as 42. For SQL_INTEGER, "4.5" fails because
    // toLongLong rejects a fraction, while SQL_DOUBLE reads it as 4.5. On failure, value holds the
    // 0 that the conversion gave and false is returned.
    bool ok = false;
    const QString t = text.trimmed();
    switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        value = t.toLongLong(&ok);
        break;
    default:
        value = t.toDouble(&ok);
        break;
    }
    return ok;
}

using Kind = StoredValue::Kind;

// The value as a day number, when it is one.
bool DayNumber(const StoredValue& v, double& day) {
    // Integer and real values are taken as day numbers as they are. Text is parsed by
    // ParseJetDateTime, and any other kind goes through QVariant's conversion to double, failing
    // when that conversion does.
    switch (v.Type) {
    case Kind::Integer:
        day = double(v.Integer);
        return true;
    case Kind::Real:
        day = v.Real;
        return true;
    case Kind::Text:
        return ParseJetDateTime(QString::fromUtf8(v.Bytes), day);
    default: {
        bool ok = false;
        day = v.ToVariant().toDouble(&ok);
        return ok;
    }
    }
}

// The value as a whole number the way a QVariant converts it.
qint64 WholeOf(const StoredValue& v) {
    // Only the Integer kind is taken directly. A real, text or blob goes through
    // QVariant::toLongLong, which gives 0 when it cannot convert.
    return v.Type == Kind::Integer ? v.Integer : v.ToVariant().toLongLong();
}

// Room for the text of a value that is not stored as text: a number or a date is written
// into Chars, a real number's or a blob's text is made in Made.
struct TextRoom {
    // 64 bytes hold the longest to_chars output of a 64-bit integer (20 characters) or a timestamp
    // text (19) with room to spare.
    char Chars[64];
    // Owns the bytes when the text has to be built as a QByteArray. The view returned points into
    // it, so the TextRoom must outlive the view.
    QByteArray Made;
};

// Writes `value` in decimal with zeros in front up to `width` characters (before a minus sign
// too, as the date formatting pads); returns the end.
char* PutPadded(char* out, int value, int width) {
    // The digits go into a local buffer first, because their count is needed before any padding
    // zeros are written. For value 7 and width 2 the output is "07"; a value already as wide as
    // width gets no padding.
    char digits[16];
    char* const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (auto n = end - digits; n < width; ++n)
        *out++ = '0';
    return std::copy(digits, end, out);
}

// A day number as ODBC's date, time or timestamp text ("yyyy-mm-dd hh:nn:ss").
QByteArrayView DateText(double day, SQLSMALLINT sqlType, TextRoom& room) {
    // SQL_TYPE_DATE or the ODBC 2 SQL_DATE yields only the date part, the two time types yield
    // only the time part, and every other type yields a full timestamp.
    const bool dateOnly = sqlType == SQL_TYPE_DATE || sqlType == SQL_DATE;
    const bool timeOnly = sqlType == SQL_TYPE_TIME || sqlType == SQL_TIME;
    // The separator between hours, minutes and seconds comes from the format settings rather than
    // being a fixed ':'.
    const QChar separator = FormatSettings().TimeSeparator;
    // A separator outside ASCII cannot be written as one char. So the text is built by
    // FormatDateTime and converted to UTF-8 into room.Made, instead of taking the faster path
    // below.
    if (separator.unicode() >= 0x80)
        return room.Made = FormatDateTime(dateOnly   ? "yyyy-mm-dd"
                                          : timeOnly ? "hh:nn:ss"
                                                     : "yyyy-mm-dd hh:nn:ss",
                                          day)
                               .toUtf8();
    // Fast path: the day number is decoded into its parts and written by hand into room.Chars.
    // Milliseconds are decoded but never written, so a timestamp text has whole seconds.
    int y, m, d, h, n, s, ms;
    DecodeDateTime(day, y, m, d, h, n, s, ms);
    char* p = room.Chars;
    if (!timeOnly) {
        p = PutPadded(p, y, 4);
        *p++ = '-';
        p = PutPadded(p, m, 2);
        *p++ = '-';
        p = PutPadded(p, d, 2);
    }
    // The space between the date part and the time part appears only for a timestamp.
    if (!dateOnly && !timeOnly)
        *p++ = ' ';
    if (!dateOnly) {
        p = PutPadded(p, h, 2);
        *p++ = char(separator.unicode());
        p = PutPadded(p, n, 2);
        *p++ = char(separator.unicode());
        p = PutPadded(p, s, 2);
    }
    return QByteArrayView(room.Chars, p - room.Chars);
}

// The value as text in UTF-8: a date column's number as a date, a real number to 15 digits, a
// blob in hexadecimal.
QByteArrayView Text(const StoredValue& v, SQLSMALLINT sqlType, TextRoom& room) {
    // Text is handed out exactly as stored, whatever the SQL type; only values of other kinds are
    // formatted.
    double day;
    if (v.Type == Kind::Text)
        return v.Bytes;
    // A number in a date-typed column becomes date text. If it cannot be read as a day number, it
    // falls through to plain number formatting.
    if (IsDateType(sqlType) && DayNumber(v, day))
        return DateText(day, sqlType, room);
    switch (v.Type) {
    case Kind::Integer:
        // Integers are written by to_chars into room.Chars, which any 64-bit value fits.
        return QByteArrayView(
            room.Chars,
            std::to_chars(room.Chars, room.Chars + sizeof room.Chars, v.Integer).ptr - room.Chars);
    case Kind::Real:
        // 'g' with 15 significant digits writes 0.1 as "0.1" rather than its full binary
        // expansion. Very large or very small values switch to exponent form, such as "1e+20".
        return room.Made = QString::number(v.Real, 'g', 15).toLatin1();
    default:
        // Any other kind, in practice a blob, is written as upper-case hexadecimal, two characters
        // per byte, so three bytes give six characters.
        return room.Made = v.Bytes.toByteArray().toHex().toUpper();
    }
}

// A value as binary data: a number as the bytes of its default C type (a bookmark: four).
QByteArrayView Bytes(const StoredValue& v, SQLSMALLINT sqlType, TextRoom& room) {
    // Text and blob bytes are given as stored; only numbers need converting to a C representation.
    if (v.Type == Kind::Text || v.Type == Kind::Blob)
        return v.Bytes;
    // raw copies the native bytes of n into room.Chars and views them, so the type of n decides
    // how many bytes the value takes.
    auto raw = [&](auto n) {
        memcpy(room.Chars, &n, sizeof n);
        return QByteArrayView(room.Chars, sizeof n);
    };
    // The SQL type decides the width, not the stored kind. An SQL_INTEGER column gives 4 bytes
    // even when its value is stored as a real, truncated through WholeOf.
    switch (sqlType) {
    case SQL_SMALLINT:
        return raw(SQLSMALLINT(WholeOf(v)));
    case SQL_INTEGER:
        return raw(SQLINTEGER(WholeOf(v)));
    case SQL_BIGINT:
        return raw(SQLBIGINT(WholeOf(v)));
    case SQL_BIT:
        // SQL_BIT becomes one byte, 1 for any nonzero value.
        return raw(SQLCHAR(WholeOf(v) != 0));
    default:
        // Every other SQL type, real and date columns included, gives the 8 bytes of a double.
        return raw(v.Type == Kind::Integer ? double(v.Integer) : v.Real);
    }
}

// Copies bytes from `*offset` with room for `terminator` zero bytes.
Conversion CopyBytes(QByteArrayView bytes, SQLPOINTER target, SQLLEN bufferLength,
                     SQLLEN* indicator, qint64* offset, int terminator) {
    // offset is the position already given by earlier calls for the same value. Without it, every
    // call starts at the beginning.
    const qint64 from = offset ? *offset : 0;
    // Once everything has been given, a further call answers SQL_NO_DATA. A start of 0 never does,
    // so even an empty value is given once.
    if (offset && from > 0 && from >= bytes.size())
        return Conversion{SQL_NO_DATA, nullptr, nullptr};
    // The indicator reports the whole rest still to come, not just what fits, so a client can size
    // its next buffer from it.
    const qint64 remaining = bytes.size() - from;
    if (indicator)
        qToUnaligned(SQLLEN(remaining), indicator);
    // Room for data is the buffer less the terminator. A 10-byte buffer for narrow text leaves 9
    // data bytes, and a buffer smaller than the terminator leaves none.
    const qint64 room = qMax<qint64>(0, bufferLength - terminator);
    qint64 n = qMin(room, remaining);
    // When UTF-8 text is cut, n steps back over continuation bytes (bit pattern 10xxxxxx) until
    // the next byte starts a character. The whole character then comes in the next piece.
    if (terminator == 1 && n < remaining) {
        // never half a UTF-8 character
        while (n > 0 && (uchar(bytes[from + n]) & 0xC0) == 0x80)
            --n;
    }
    // For UTF-16 the count is rounded down to whole 2-byte units, so 9 bytes of room give 8.
    if (terminator == 2)
        n &= ~qint64(1);
    // Without a target or a positive buffer, nothing is written, but the indicator and the offset
    // still advance as if n bytes had been given.
    if (target && bufferLength > 0) {
        if (n > 0)
            memcpy(target, bytes.constData() + from, size_t(n));
        if (terminator)
            memset(static_cast<char*>(target) + n, 0, size_t(terminator));
    }
    // An empty value counts as read once it was given, so the next piece is SQL_NO_DATA.
    if (offset)
        *offset = bytes.isEmpty() ? 1 : from + n;
    // Bytes left over give 01004 with SQL_SUCCESS_WITH_INFO; the rest follows in later calls that
    // carry the offset.
    if (n < remaining)
        return Conversion{SQL_SUCCESS_WITH_INFO, "01004", "String data, right truncated"};
    return Conversion{};
}

// Copies a fixed-size value into the client buffer and reports its size as the length; either
// pointer may be null. The indicator goes through qToUnaligned because a client's buffer need not
// be aligned.
template <typename T> Conversion Put(T value, SQLPOINTER target, SQLLEN* indicator) {
    if (target)
        memcpy(target, &value, sizeof(T));
    if (indicator)
        qToUnaligned(SQLLEN(sizeof(T)), indicator);
    return Conversion{};
}

// A stored value read as a number: a whole number exactly, else a double.
struct Number {
    // True when the value was read as an exact 64-bit integer; Integer then holds it and Real its
    // double approximation. Otherwise only Real is meaningful.
    bool Whole = false;
    qint64 Integer = 0;
    double Real = 0;
};

bool ReadNumber(const StoredValue& v, Number& n) {
    bool ok = false;
    switch (v.Type) {
    case Kind::Integer:
        n.Whole = true;
        n.Integer = v.Integer;
        n.Real = double(n.Integer);
        return true;
    // A Real stays not whole even when it has no fraction, so PutWhole checks its truncated value
    // against the limits.
    case Kind::Real:
        n.Real = v.Real;
        return true;
    case Kind::Text: {
        const QString text = QString::fromUtf8(v.Bytes).trimmed();
        n.Integer = text.toLongLong(&ok);
        if (ok) {
            n.Whole = true;
            n.Real = double(n.Integer);
            return true;
        }
        n.Real = text.toDouble(&ok);
        return ok;
    }
    default:
        n.Real = v.ToVariant().toDouble(&ok);
        return ok;
    }
}

// Writes a number into an integer C type of [low, high]: 22003 when its whole part does not
// fit, 01S07 when a fraction is cut off.
template <typename T> Conversion PutWhole(const Number& n, SQLPOINTER target, SQLLEN* ind) {
    using Limits = std::numeric_limits<T>;
    // A whole value is compared in integer arithmetic, with a separate unsigned branch so a
    // negative value never passes for an unsigned type. A real is truncated toward zero and must
    // be at least lowest and below max + 1. For SQLSMALLINT, 32767.9 fits as 32767 while 32768.0
    // does not; -0.5 fits an unsigned type as 0.
    const bool fits =
        n.Whole ? (Limits::is_signed
                       ? n.Integer >= qint64(Limits::lowest()) && n.Integer <= qint64(Limits::max())
                       : n.Integer >= 0 && quint64(n.Integer) <= quint64(Limits::max()))
                : std::trunc(n.Real) >= double(Limits::lowest()) &&
                      std::trunc(n.Real) < double(Limits::max()) + 1.0;
    if (!fits)
        return Fail("22003", "Numeric value out of range");
    // The value is written before the fraction check, so a truncation warning still delivers the
    // data.
    const T value = n.Whole ? T(n.Integer) : T(std::trunc(n.Real));
    Conversion c = Put<T>(value, target, ind);
    // A real with a fraction, such as 2.7 written as 2, turns the result into
    // SQL_SUCCESS_WITH_INFO with 01S07.
    if (!n.Whole && std::trunc(n.Real) != n.Real)
        c = Conversion{SQL_SUCCESS_WITH_INFO, "01S07", "Fractional truncation"};
    return c;
}

Conversion WriteNumber(const StoredValue& v, SQLSMALLINT cType, SQLPOINTER target, SQLLEN* ind) {
    Number n;
    // Text that is neither an integer nor a double, or a value QVariant cannot convert, gives
    // 22018.
    if (!ReadNumber(v, n))
        return Fail("22018", "Invalid character value for cast");
    switch (cType) {
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
        return PutWhole<SQLSMALLINT>(n, target, ind);
    case SQL_C_USHORT:
        return PutWhole<SQLUSMALLINT>(n, target, ind);
    case SQL_C_LONG:
    case SQL_C_SLONG:
        return PutWhole<SQLINTEGER>(n, target, ind);
    case SQL_C_ULONG:
        return PutWhole<SQLUINTEGER>(n, target, ind);
    case SQL_C_SBIGINT:
        return PutWhole<SQLBIGINT>(n, target, ind);
    case SQL_C_UBIGINT:
        return PutWhole<SQLUBIGINT>(n, target, ind);
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
        return PutWhole<SQLSCHAR>(n, target, ind);
    case SQL_C_UTINYINT:
        return PutWhole<SQLCHAR>(n, target, ind);
    // The test below uses Real, which ReadNumber always sets, so it covers whole and fractional
    // values alike: -1 and 2 both fail, and 1.5 passes to PutWhole, which writes 1 with 01S07.
    case SQL_C_BIT:
        // 0 and 1 only; a fraction between them is cut to 0 or 1.
        if (n.Real < 0 || n.Real >= 2)
            return Fail("22003", "Numeric value out of range");
        return PutWhole<SQLCHAR>(n, target, ind);
    case SQL_C_DOUBLE:
        // A double takes every value unchanged, though an integer beyond 2^53 has already lost low
        // bits in Real.
        return Put<SQLDOUBLE>(n.Real, target, ind);
    case SQL_C_FLOAT:
        // A finite value beyond float's range gives 22003. Infinities and NaN pass and convert to
        // their float forms, and values within range may lose precision without a warning.
        if (std::isfinite(n.Real) && std::abs(n.Real) > double(std::numeric_limits<float>::max()))
            return Fail("22003", "Numeric value out of range");
        return Put<SQLREAL>(SQLREAL(n.Real), target, ind);
    default:
        // Any C type not handled above is refused with 07006.
        return Fail("07006", "Restricted data type attribute violation");
    }
}

// A number as text must keep its whole digits: cutting them would give another number.
bool WholeDigitsFit(const StoredValue& value, QByteArrayView text, SQLLEN bufferLength,
                    int charBytes) {
    // Only stored numbers are checked, and only when the text is at least as long as the buffer
    // has characters. With a narrow bufferLength of 10, a text of 9 characters always passes.
    if ((value.Type != Kind::Integer && value.Type != Kind::Real) ||
        text.size() < bufferLength / charBytes)
        return true;
    const auto point = std::find(text.begin(), text.end(), '.');
    const bool exponent = std::find(text.begin(), text.end(), 'e') != text.end();
    // whole is the count of characters before the decimal point; with no point, find returns end
    // and the whole length counts. With an exponent the whole text counts, because any cut changes
    // the value.
    const qsizetype whole = exponent ? text.size() : point - text.begin();
    // The buffer must hold the whole digits plus the terminator. "12345.678" has 5 whole digits,
    // so a narrow buffer of 6 or more passes and one of 5 gives 22003.
    return bufferLength / charBytes > whole;
}

Conversion WriteDate(const StoredValue& v, SQLSMALLINT cType, SQLPOINTER target, SQLLEN* ind) {
    double day;
    // Any value that cannot be read as a day number gives 22018.
    if (!DayNumber(v, day))
        return Fail("22018", "Invalid character value for cast");
    int y, m, d, h, n, s, ms;
    DecodeDateTime(day, y, m, d, h, n, s, ms);
    // The date and time C types take only their parts of the decoded value: the date struct drops
    // the time and the time struct drops the date.
    if (cType == SQL_C_TYPE_DATE || cType == SQL_C_DATE)
        return Put(DATE_STRUCT{SQLSMALLINT(y), SQLUSMALLINT(m), SQLUSMALLINT(d)}, target, ind);
    if (cType == SQL_C_TYPE_TIME || cType == SQL_C_TIME)
        return Put(TIME_STRUCT{SQLUSMALLINT(h), SQLUSMALLINT(n), SQLUSMALLINT(s)}, target, ind);
    // Any other C type reaching here is written as a timestamp, with milliseconds scaled to the
    // nanosecond fraction: 250 ms gives 250000000.
    return Put(TIMESTAMP_STRUCT{SQLSMALLINT(y), SQLUSMALLINT(m), SQLUSMALLINT(d), SQLUSMALLINT(h),
                                SQLUSMALLINT(n), SQLUSMALLINT(s), SQLUINTEGER(ms) * 1000000},
               target, ind);
}

// Whether a 64-bit integer lies within T's range; WriteCommon checks this before narrowing.
template <typename T> bool FitsIn(qint64 n) {
    return n >= qint64(std::numeric_limits<T>::lowest()) &&
           n <= qint64(std::numeric_limits<T>::max());
}

// Only a plain success with no SQLSTATE counts, so a warning or error from Put or WriteDate makes
// WriteCommon answer false.
bool IsDone(const Conversion& c) {
    return c.Result == SQL_SUCCESS && !c.State;
}

} // namespace

// The C type a client gets with SQL_C_DEFAULT. SQL_NUMERIC, SQL_DECIMAL, the character types and
// any unlisted type fall to SQL_C_CHAR, and the ODBC 2 date types map to the ODBC 3 C structs.
SQLSMALLINT DefaultCType(SQLSMALLINT sqlType) {
    switch (sqlType) {
    case SQL_SMALLINT:
        return SQL_C_SSHORT;
    case SQL_INTEGER:
        return SQL_C_SLONG;
    case SQL_BIGINT:
        return SQL_C_SBIGINT;
    case SQL_TINYINT:
        return SQL_C_STINYINT;
    case SQL_DOUBLE:
    case SQL_FLOAT:
        return SQL_C_DOUBLE;
    case SQL_REAL:
        return SQL_C_FLOAT;
    case SQL_BIT:
        return SQL_C_BIT;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return SQL_C_TYPE_TIME;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return SQL_C_TYPE_TIMESTAMP;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return SQL_C_BINARY;
    default:
        return SQL_C_CHAR;
    }
}

// The byte size of the fixed-length C types: 6 for the date and time structs, 16 for the
// timestamp. Character, binary and unlisted types give 0, because their length comes from the
// buffer instead.
SQLLEN FixedSize(SQLSMALLINT cType) {
    switch (cType) {
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return 2;
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT:
        return 4;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_DOUBLE:
        return 8;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        return 1;
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
        return 6;
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
        return 16;
    default:
        return 0;
    }
}

Conversion WriteValue(const StoredValue& value, SQLSMALLINT sqlType, SQLSMALLINT cType,
                      SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator, qint64* offset) {
    // SQL_C_DEFAULT is resolved first, so every branch below sees a concrete C type.
    if (cType == SQL_C_DEFAULT)
        cType = DefaultCType(sqlType);
    // For NULL, the first call writes SQL_NULL_DATA and marks the value as read, so a later piece
    // call gives SQL_NO_DATA. Without an indicator the call fails with 22002.
    if (value.IsNull()) {
        if (offset && *offset > 0)
            return Conversion{SQL_NO_DATA, nullptr, nullptr};
        if (!indicator)
            return Fail("22002", "Indicator variable required but not supplied");
        qToUnaligned(SQLLEN(SQL_NULL_DATA), indicator);
        if (offset)
            *offset = 1;
        return Conversion{};
    }
    // room lives on this frame, so the views made by Text and Bytes stay valid through CopyBytes.
    TextRoom room;
    switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR: {
        const QByteArrayView text = Text(value, sqlType, room);
        const bool wide = cType == SQL_C_WCHAR;
        // The whole-digit check runs only on the first piece and only with a target. It is skipped
        // for date columns, whose text may be cut like any string.
        if (target && (!offset || *offset == 0) && !IsDateType(sqlType) &&
            !WholeDigitsFit(value, text, bufferLength, wide ? 2 : 1))
            return Fail("22003", "Numeric value out of range");
        if (!wide)
            return CopyBytes(text, target, bufferLength, indicator, offset, 1);
        const QString chars = QString::fromUtf8(text);
        // Wide text is converted from UTF-8 to UTF-16 and copied as bytes with a 2-byte
        // terminator. The indicator then counts bytes, twice the characters for text within the
        // BMP.
        return CopyBytes(
            QByteArrayView(reinterpret_cast<const char*>(chars.utf16()), chars.size() * 2), target,
            bufferLength, indicator, offset, 2);
    }
    case SQL_C_BINARY:
        // Binary output has no terminator, so all bufferLength bytes are data.
        return CopyBytes(Bytes(value, sqlType, room), target, bufferLength, indicator, offset, 0);
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE:
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME:
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP:
        // The date and time C types ignore bufferLength and offset and write a whole struct on
        // every call.
        return WriteDate(value, cType, target, indicator);
    case SQL_C_UBIGINT:
        // A fixed bookmark bound into 4 bytes, as ODBC 2 defined it.
        if (bufferLength == 4)
            return Put<SQLUINTEGER>(SQLUINTEGER(WholeOf(value)), target, indicator);
        // Any other buffer size for SQL_C_UBIGINT takes the general numeric path with its range
        // checks.
        return WriteNumber(value, cType, target, indicator);
    default:
        return WriteNumber(value, cType, target, indicator);
    }
}

// Writes a value only in a few exact cases, with no truncation, warning or offset, and answers
// whether it did. The cases are: NULL with an indicator; an integer into short, long, bigint,
// double or a 4-byte bookmark; a real into double; text into a large enough char buffer; a number
// into a timestamp.
bool WriteCommon(const StoredValue& value, SQLSMALLINT sqlType, SQLSMALLINT cType,
                 SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator) {
    switch (value.Type) {
    case Kind::Null:
        // A NULL without an indicator answers false and writes nothing.
        if (!indicator)
            return false;
        qToUnaligned(SQLLEN(SQL_NULL_DATA), indicator);
        return true;
    case Kind::Integer:
        switch (cType) {
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
            return FitsIn<SQLSMALLINT>(value.Integer) &&
                   IsDone(Put(SQLSMALLINT(value.Integer), target, indicator));
        case SQL_C_LONG:
        case SQL_C_SLONG:
            return FitsIn<SQLINTEGER>(value.Integer) &&
                   IsDone(Put(SQLINTEGER(value.Integer), target, indicator));
        case SQL_C_SBIGINT:
            return IsDone(Put(SQLBIGINT(value.Integer), target, indicator));
        case SQL_C_DOUBLE:
            return IsDone(Put(SQLDOUBLE(value.Integer), target, indicator));
        case SQL_C_BINARY: // a bookmark
            // Only an SQL_INTEGER column into a buffer of at least 4 bytes is written, as a 4-byte
            // integer.
            return sqlType == SQL_INTEGER && bufferLength >= SQLLEN(sizeof(SQLINTEGER)) &&
                   IsDone(Put(SQLINTEGER(value.Integer), target, indicator));
        default:
            break;
        }
        break;
    case Kind::Real:
        if (cType == SQL_C_DOUBLE)
            return IsDone(Put(SQLDOUBLE(value.Real), target, indicator));
        break;
    case Kind::Text:
        // Whole, with room for its end: nothing cut, no piece to remember.
        if (cType == SQL_C_CHAR && target && value.Bytes.size() < bufferLength) {
            // The stored UTF-8 bytes are copied with a terminator at index size, so a 10-byte text
            // needs a buffer of at least 11.
            memcpy(target, value.Bytes.data(), size_t(value.Bytes.size()));
            static_cast<char*>(target)[value.Bytes.size()] = 0;
            if (indicator)
                qToUnaligned(SQLLEN(value.Bytes.size()), indicator);
            return true;
        }
        break;
    case Kind::Blob:
        break;
    }
    // A stored integer or real headed for a timestamp is taken as a day number. Date-only and
    // time-only structs are not handled here.
    if ((value.Type == Kind::Integer || value.Type == Kind::Real) &&
        (cType == SQL_C_TYPE_TIMESTAMP || cType == SQL_C_TIMESTAMP))
        return IsDone(WriteDate(value, cType, target, indicator));
    return false;
}

// An indicator asks for data at execution when it holds SQL_DATA_AT_EXEC or any value at or below
// SQL_LEN_DATA_AT_EXEC_OFFSET, which is where SQL_LEN_DATA_AT_EXEC(length) lands for any
// non-negative length.
bool IsDataAtExecution(const SQLLEN* indicator) {
    if (!indicator)
        return false;
    const SQLLEN length = qFromUnaligned<SQLLEN>(indicator);
    return length == SQL_DATA_AT_EXEC || length <= SQL_LEN_DATA_AT_EXEC_OFFSET;
}

// Reads one bound input parameter into value; on failure it answers false with a message. When
// data is not null, it is used for the character and binary types in place of the bound buffer.
bool ReadParameter(const ParameterBinding& p, const QByteArray* data, QVariant& value,
                   QString& message) {
    // The indicator, as every value in a client's buffer, need not be aligned.
    const std::optional<SQLLEN> ind =
        p.Indicator ? std::optional(qFromUnaligned<SQLLEN>(p.Indicator)) : std::nullopt;
    // A missing indicator never equals SQL_NULL_DATA here, because an empty optional compares
    // unequal to any value.
    if (ind == SQL_NULL_DATA) {
        value = QVariant();
        return true;
    }
    const SQLSMALLINT cType = p.CType == SQL_C_DEFAULT ? DefaultCType(p.SqlType) : p.CType;
    // The raw bytes come from data when given. Otherwise they come from the bound buffer, up to
    // its terminator when the indicator is missing or SQL_NTS, else exactly *ind bytes. A null
    // buffer gives an empty array.
    auto bytes = [&]() -> QByteArray {
        if (data)
            return *data;
        const char* v = static_cast<const char*>(p.Value);
        if (!v)
            return QByteArray();
        // For SQL_NTS wide text, QStringView finds the length by scanning for a zero char16_t,
        // which is doubled into bytes, so "ab" gives 4.
        if (!ind || *ind == SQL_NTS)
            return cType == SQL_C_WCHAR
                       ? QByteArray(
                             v, int(2 * QStringView(reinterpret_cast<const char16_t*>(v)).size()))
                       : QByteArray(v);
        return QByteArray(v, int(*ind));
    };
    switch (cType) {
    case SQL_C_CHAR:
    case SQL_C_WCHAR: {
        const QByteArray b = bytes();
        // Narrow text is read as UTF-8 and wide text as UTF-16; an odd trailing byte is dropped by
        // the division.
        QString text = cType == SQL_C_CHAR
                           ? QString::fromUtf8(b)
                           : QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()),
                                                b.size() / 2);
        double day;
        // A date-typed parameter with non-blank text is parsed to a day number. Blank text stays a
        // string, as does text for any type that is neither a date nor a number.
        if (IsDateType(p.SqlType) && !text.trimmed().isEmpty()) {
            if (!ParseJetDateTime(text, day)) {
                message = "Invalid datetime format: " + text;
                return false;
            }
            value = day;
        } else if (IsNumberType(p.SqlType)) {
            // A number sent as text compares as a number, also with an expression.
            if (!TextToNumber(text, p.SqlType, value)) {
                message = "Invalid character value for cast: " + text;
                return false;
            }
        } else {
            value = text;
        }
        return true;
    }
    // Binary data is passed through as a byte array without conversion.
    case SQL_C_BINARY:
        value = bytes();
        return true;
    default:
        break;
    }
    // Fixed-size C types are read straight from the bound buffer, and a null buffer here means
    // NULL.
    const void* v = p.Value;
    if (!v) {
        value = QVariant();
        return true;
    }
    switch (cType) {
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
        // Every integer C type widens to qlonglong; the 32-bit unsigned type keeps its value,
        // since 64 bits hold any of them.
        value = qlonglong(qFromUnaligned<SQLSMALLINT>(v));
        return true;
    case SQL_C_USHORT:
        value = qlonglong(qFromUnaligned<SQLUSMALLINT>(v));
        return true;
    case SQL_C_LONG:
    case SQL_C_SLONG:
        value = qlonglong(qFromUnaligned<SQLINTEGER>(v));
        return true;
    case SQL_C_ULONG:
        value = qlonglong(qFromUnaligned<SQLUINTEGER>(v));
        return true;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
        value = qlonglong(qFromUnaligned<SQLBIGINT>(v));
        return true;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
        value = qlonglong(qFromUnaligned<SQLSCHAR>(v));
        return true;
    case SQL_C_UTINYINT:
    case SQL_C_BIT:
        value = qlonglong(qFromUnaligned<SQLCHAR>(v));
        return true;
    case SQL_C_DOUBLE:
        value = qFromUnaligned<SQLDOUBLE>(v);
        return true;
    case SQL_C_FLOAT:
        value = double(qFromUnaligned<SQLREAL>(v));
        return true;
    case SQL_C_TYPE_DATE:
    case SQL_C_DATE: {
        const auto d = qFromUnaligned<DATE_STRUCT>(v);
        double day;
        // An invalid date, such as month 13, breaks out to the shared datetime failure below.
        if (!TryEncodeDate(d.year, d.month, d.day, day))
            break;
        value = day;
        return true;
    }
    case SQL_C_TYPE_TIME:
    case SQL_C_TIME: {
        const auto t = qFromUnaligned<TIME_STRUCT>(v);
        double time;
        // The time is encoded as a fraction of a day, without milliseconds.
        if (!TryEncodeTime(t.hour, t.minute, t.second, 0, time))
            break;
        value = time;
        return true;
    }
    case SQL_C_TYPE_TIMESTAMP:
    case SQL_C_TIMESTAMP: {
        const auto t = qFromUnaligned<TIMESTAMP_STRUCT>(v);
        double day, time;
        if (!TryEncodeDate(t.year, t.month, t.day, day) ||
            !TryEncodeTime(t.hour, t.minute, t.second, int(t.fraction / 1000000), time))
            break;
        // A timestamp's day number is the date's day number plus the time's fraction of a day.
        value = day + time;
        return true;
    }
    default:
        // Unknown C types fail with their number in the message.
        message = QString("Program type out of range: %1").arg(cType);
        return false;
    }
    // Reached only by a date, time or timestamp struct whose parts would not encode.
    message = "Invalid datetime format";
    return false;
}

// Sets SqlType, Size and Octets of c for a storage column kind; AutoIncrement is set only for the
// two integer kinds. For a string of size 40, Size is 40 characters and Octets is 120, allowing
// three bytes per character.
void DescribeKind(ColumnKind kind, int size, OdbcColumn& c) {
    auto set = [&](SQLSMALLINT type, SQLULEN columnSize, SQLLEN octets) {
        c.SqlType = type;
        c.Size = columnSize;
        c.Octets = octets;
    };
    // The length reported for memo and blob columns, 2^30 - 1.
    constexpr SQLLEN Long = 1073741823;
    switch (kind) {
    case ColumnKind::String:
        set(SQL_VARCHAR, size, SQLLEN(size) * 3);
        break;
    case ColumnKind::Memo:
        set(SQL_LONGVARCHAR, Long, Long);
        break;
    case ColumnKind::Smallint:
        set(SQL_SMALLINT, 5, 2);
        break;
    case ColumnKind::Integer:
    case ColumnKind::AutoInc:
        set(SQL_INTEGER, 10, 4);
        c.AutoIncrement = kind == ColumnKind::AutoInc;
        break;
    case ColumnKind::Float:
        set(SQL_DOUBLE, 15, 8);
        break;
    case ColumnKind::Boolean:
        set(SQL_BIT, 1, 1);
        break;
    case ColumnKind::Date:
        set(SQL_TYPE_DATE, 10, 6);
        break;
    case ColumnKind::Time:
        set(SQL_TYPE_TIME, 8, 6);
        break;
    case ColumnKind::DateTime:
        set(SQL_TYPE_TIMESTAMP, 19, 16);
        break;
    case ColumnKind::Blob:
        set(SQL_LONGVARBINARY, Long, Long);
        break;
    // An unknown kind is described as a 255-character string.
    case ColumnKind::Unknown:
        set(SQL_VARCHAR, 255, 765);
        break;
    }
}
