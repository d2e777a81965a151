#include "guitest.h"

#include "fmMain.h"
#include "model/uErrors.h"
#include "model/uGlobals.h"
#include "uForms.h"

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

    void createsEveryWindowOnce()
    {
        QCOMPARE(frmMain->objectName(), QStringLiteral("frmMain"));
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
            QVERIFY2(frmMain->findChild<QWidget*>(name), qPrintable(name));
    }

    void failureInAHandlerShowsTheErrorBoxAndGoesOn()
    {
        QPushButton button;
        connect(&button, &QPushButton::clicked,
                [] { throw ConversionError("''x'' is not a valid integer value"); });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(Prompts::lastMessage(), QStringLiteral("''x'' is not a valid integer value."));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(Prompts::shownMessages().size(), 2);
    }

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
