#pragma once

#include "uApplication.h"
#include "uPrompts.h"

#include <QtTest>

// Like QTEST_MAIN, with the program's own application object (so failures reach the error
// box through notify) and prompts that never show a modal window.
#define KORVANE_GUI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        KorvaneApplication app(argc, argv);                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        Prompts::setTestMode(true);                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
