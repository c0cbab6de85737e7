#include "base/SingleInstance.h"

#include <QCoreApplication>
#include <cstdio>

// A program that runs one copy at a time, for the single-instance tests: started with a mutex
// name (and a folder to hold, when given), it says "running" and runs until it is ended; a copy
// that may not run ends with 1, the reason on standard error.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    TSingleInstance instance(QString::fromLocal8Bit(argv[1]),
                             argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    if (!instance.Acquire())
        return 1;
    std::printf("running\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
