/*
 * Tests the form set and error reporting. init builds every window, and the tests check by object
 * name that each exists under the main form; that an exception thrown in a Guarded handler is
 * shown as an error box each time while the program goes on; that one escaping to event delivery
 * is only logged; and how Prompts::errorText ends a message.
 */
#include "tests/support/guitest.h"

#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "ui/fmMain.h"
#include "ui/uGuard.h"

#include <QPushButton>

class TestForms : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        CreateForms();
    }
    void cleanup() { DestroyForms(); }

    // findChild searches all descendants, so each window must sit somewhere under the main form
    // with exactly that object name.
    void createsEveryWindowOnce()
    {
        QCOMPARE(frmMain()->objectName(), QStringLiteral("frmMain"));
        const QStringList names{"frmAbout",
                                "frmZoneConstants",
                                "DateFm",
                                "frmZoneVariables",
                                "frmBackgroundLosses",
                                "frmNormalNightUse",
                                "MeteredEditorFm",
                                "frmUnMeteredEditor",
                                "frmGraph",
                                "frmReport",
                                "frmStats",
                                "frmTrend",
                                "frmLoggerImport"};
        for (const QString& name : names)
            QVERIFY2(frmMain()->findChild<QWidget*>(name), qPrintable(name));
    }

    // The shown text gains a full stop after its last letter, and a second click giving a second
    // message shows the handler still runs after a failure.
    void failureInAHandlerShowsTheErrorBoxAndGoesOn()
    {
        QPushButton button;
        const auto fail = [] { throw ConversionError("''x'' is not a valid integer value"); };
        connect(&button, &QPushButton::clicked, [&fail] { Guarded(fail); });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(Prompts::lastMessage(), QStringLiteral("''x'' is not a valid integer value."));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(Prompts::shownMessages().size(), 2);
    }

    // A failure that escapes its handler is a fault of ours: the application's last resort logs
    // it and the event loop goes on, but no error box hides it.
    void failureThatEscapesItsHandlerIsOnlyLogged()
    {
        class Failing : public QObject
        {
        public:
            bool event(QEvent*) override
            {
                throw ConversionError("''y'' is not a valid integer value");
            }
        } failing;
        // The critical log must name the escape and the message; an expected message that never
        // arrives also fails the test.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("escaped its handler.*''y''"));
        QEvent event(QEvent::User);
        // The event counts as not handled, so sendEvent gives false.
        QVERIFY(!QCoreApplication::sendEvent(&failing, &event));
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // A full stop is added only after a letter or digit: a text already ending in one, ending in
    // quotes, or empty is shown unchanged.
    void errorTextAddsAFullStopOnlyAfterLettersAndDigits_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Disk full"
                                << "Disk full.";
        QTest::newRow("digit") << "I/O error 5"
                               << "I/O error 5.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        // The two adjacent literals join into one message, '' is not''.
        QTest::newRow("apostrophe") << "'' is not"
                                       "''"
                                    << "'' is not''";
        QTest::newRow("empty") << ""
                               << "";
    }
    void errorTextAddsAFullStopOnlyAfterLettersAndDigits()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Prompts::errorText(message), shown);
    }
};

KORVANE_GUI_TEST_MAIN(TestForms)
#include "tst_forms.moc"
