// A client short of memory: its address space limited to what it holds once connected and
// 64 MB more, it runs each query given and fetches to its end. Writes a line per query: the
// SQLSTATE of the call that failed, or the first value; exits 77 under a sanitizer, whose
// shadow memory does not fit such a limit.
//   odbc_memory_limit <connect string> <query>...
#include "ProgramConnection.h"

#include <fstream>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool LimitMemory() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (64ull << 20);
    const rlimit space{limit, limit};
    return pages > 0 && setrlimit(RLIMIT_AS, &space) == 0;
}

// The last row's first value, or the state of the call that failed: the last row waits for
// every row, and the fetch past it tells why the rows ended.
std::string Run(ProgramConnection& c, const char* sql) {
    SQLFreeStmt(c.St, SQL_CLOSE);
    SQLBIGINT value = 0;
    SQLLEN ind = 0;
    if (!SQL_SUCCEEDED(SQLExecDirect(c.St, (SQLCHAR*)sql, SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLFetchScroll(c.St, SQL_FETCH_LAST, 0)) ||
        !SQL_SUCCEEDED(SQLGetData(c.St, 1, SQL_C_SBIGINT, &value, 0, &ind)) ||
        SQLFetchScroll(c.St, SQL_FETCH_NEXT, 0) != SQL_NO_DATA)
        return c.Diagnostic().substr(0, 5);
    return std::to_string(value);
}

} // namespace

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 77;
#endif
    ProgramConnection c;
    if (argc < 3 || !c.Connect(argv[1]) || !LimitMemory()) {
        std::cerr << "usage: odbc_memory_limit <connect string> <query>...\n";
        return 2;
    }
    SQLSetStmtAttr(c.St, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_STATIC, 0);
    for (int i = 2; i < argc; ++i)
        std::cout << Run(c, argv[i]) << std::endl;
    SQLFreeStmt(c.St, SQL_CLOSE);
    return 0;
}
