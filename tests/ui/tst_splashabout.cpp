/*
 * Checks the splash screen and the About box: the version text they share, how long the splash
 * stays up, how a click hides it, and how the About picture loads from the working folder. Each
 * test starts with cleared prompts, a reset zone and fresh forms. cleanup tears the forms down and
 * puts back the working folder saved by initTestCase, because aboutPicture moves into a temporary
 * folder. The splash tests rely on ShowSplashScreen returning a smart pointer to the same object
 * the global frmSplash points to. They also rely on the splash hiding only once the event loop
 * runs.
 */
#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "ui/fmAbout.h"
#include "ui/fmMain.h"
#include "ui/fmSplash.h"
#include "ui/uVersion.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

class TestSplashAbout : public QObject
{
    Q_OBJECT

    QString startDir;

private slots:
    // Saved once, so cleanup can restore the working folder after any test that changes it.
    void initTestCase() { startDir = QDir::currentPath(); }
    void init()
    {
        Prompts::clear();
        ResetZoneState();
        // The zone state is reset first, so the forms are built over a fresh zone.
        CreateForms();
    }
    void cleanup()
    {
        DestroyForms();
        QDir::setCurrent(startDir);
    }

    void versionTextIsTheSameInBothWindows()
    {
        // The splash and the About box must both match this one pinned string.
        QCOMPARE(VersionText(), QStringLiteral("Version 3.0, 2013-06-16"));
        const auto splash = ShowSplashScreen();
        QCOMPARE(splash->findChild<QLabel*>("labVersion")->text(), VersionText());
        QCOMPARE(frmAbout()->findChild<QLabel*>("labVersion")->text(), VersionText());
        QCOMPARE(frmAbout()->windowTitle(), QStringLiteral("About the Korvane Model"));
    }

    void splashHidesAtTheFirstTickOfTheEventLoopNotBefore()
    {
        QElapsedTimer sinceCreation;
        sinceCreation.start();
        const auto splash = ShowSplashScreen();
        QCOMPARE(frmSplash, splash.get());
        QVERIFY(splash->isVisible());
        QCOMPARE(splash->size(), QSize(538, 327));
        // QTRY spins the event loop while it polls, and only that lets the splash hide; 5000 ms
        // leaves room above the two-second minimum checked next.
        QTRY_VERIFY_WITH_TIMEOUT(!splash->isVisible(), 5000);
        // The timer started before the splash was made, so an elapsed time of at least 2000 ms
        // means it stayed up for its full two seconds.
        QVERIFY2(sinceCreation.elapsed() >= 2000, "the splash hid before its two seconds");
    }

    void clickOnTheSplashTakesEffectWhenTheEventLoopRuns_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("label") << "Label3";
        // An empty target sends the click to the splash itself rather than to a named child.
        QTest::newRow("background") << "";
    }
    void clickOnTheSplashTakesEffectWhenTheEventLoopRuns()
    {
        QFETCH(QString, target);
        const auto splash = ShowSplashScreen();
        QWidget* receiver = target.isEmpty() ? splash.get() : splash->findChild<QWidget*>(target);
        QVERIFY(receiver);
        const QPointF at(5, 5);
        // Posting only queues the press, so the splash must still be visible right after.
        QCoreApplication::postEvent(
            receiver, new QMouseEvent(QEvent::MouseButtonPress, at, receiver->mapToGlobal(at),
                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QVERIFY(splash->isVisible());
        // 1500 ms is shorter than the two-second timer, so here the click, not the timer, has to
        // hide the splash.
        QTRY_VERIFY_WITH_TIMEOUT(!splash->isVisible(), 1500);
    }

    void aboutPicture_data()
    {
        // Cases are no file, a real JPEG at the expected name, the same name in capitals, a text
        // file under that name, and a real JPEG under another name.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("isJpeg");
        QTest::addColumn<bool>("shown");
        QTest::newRow("absent") << "" << false << false;
        QTest::newRow("Tap.jpg") << "Tap.jpg" << true << true;
        QTest::newRow("name in another case") << "TAP.JPG" << true << true;
        QTest::newRow("not a JPEG") << "tap.jpg" << false << false;
        QTest::newRow("another name") << "Tap2.jpg" << true << false;
    }
    void aboutPicture()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, isJpeg);
        QFETCH(bool, shown);
        // The forms from init are dropped and rebuilt below while the temporary folder is the
        // working folder.
        DestroyForms();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(fileName);
        if (isJpeg) {
            QImage picture(40, 60, QImage::Format_RGB32);
            picture.fill(QColor(30, 90, 160));
            QVERIFY(picture.save(path, "JPG"));
        } else if (!fileName.isEmpty()) {
            QFile text(path);
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("[Zone Constants]\r\n");
        }
        QVERIFY(QDir::setCurrent(folder.path()));
        CreateForms();
        // Only form creation needs the temporary folder, so the old working folder is restored at
        // once.
        QDir::setCurrent(startDir);

        const auto* image = frmAbout()->findChild<QLabel*>("Image1");
        QCOMPARE(!image->pixmap().isNull(), shown);
        // The label keeps one geometry whether or not a picture loaded.
        QCOMPARE(image->geometry(), QRect(5, 5, 103, 150));
        // Only a file that exists but is not a JPEG is reported, with its name; a missing file or
        // one under another name stays silent.
        const bool reported = !fileName.isEmpty() && !isJpeg;
        QCOMPARE(Prompts::shownMessages().size(), reported ? 1 : 0);
        if (reported)
            QVERIFY(Prompts::lastMessage().contains(fileName));
    }

    void aboutCloseHidesAndKeepsTheBox()
    {
        frmMain()->show();
        ShowForm(frmAbout());
        // QTRY waits in case showing the box needs the event loop.
        QTRY_VERIFY(frmAbout()->isVisible());
        QTest::mouseClick(frmAbout()->findChild<QPushButton*>("CloseBtn"), Qt::LeftButton);
        QVERIFY(!frmAbout()->isVisible());
        // Showing the box again after Close finds it with its version text, so Close only hid it.
        ShowForm(frmAbout());
        QCOMPARE(frmAbout()->findChild<QLabel*>("labVersion")->text(), VersionText());
        QTest::keyClick(frmAbout(), Qt::Key_Escape);
        QVERIFY(!frmAbout()->isVisible());
    }
};

KORVANE_GUI_TEST_MAIN(TestSplashAbout)
#include "tst_splashabout.moc"
