#pragma once

#include "tests/support/guisupport.h"
#include "ui/uApplication.h"
#include "ui/uPrompts.h"
#include "ui/uWindowBase.h"

#include <QtTest>

// Like QTEST_MAIN, with the program's own application object and prompts that never show a
// modal window.
#define KORVANE_GUI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        KorvaneApplication app(argc, argv);                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        Prompts::setTestMode(true);                                                                \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        const int result = QTest::qExec(&tc, argc, argv);                                          \
        DestroyForms();                                                                            \
        return result;                                                                             \
    }
