#pragma once
// The one QCoreApplication of the test binary, made on first use, for tests that need an event
// loop (network replies, continuations queued from worker threads).

#include <QCoreApplication>

namespace orvane::testing {

inline QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "orvane_coverage_engine_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

} // namespace orvane::testing
