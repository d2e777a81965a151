/*
 * Tests start-up in two ways. In process, it parses command lines with ParseCommandLine and starts
 * the main window with StartMainWindow. Out of process, it runs the built program and reads its
 * exit code and output. The window StartMainWindow returns is handed to AdoptMainWindow so that
 * frmMain refers to it. Opening the named file is queued, so a test must deliver it with
 * runQueuedOpening before it checks the title, the grid rows or the prompts.
 */
#include "tests/support/guitest.h"

#include "model/uGlobals.h"
#include "ui/fmMain.h"
#include "ui/uMainGrid.h"
#include "ui/uStartup.h"
#include "zonefile/uZoneFile.h"

#include <QAbstractItemModel>
#include <QProcess>
#include <QTemporaryDir>

// Registered so StartRequest::Kind can serve as a QTest data column.
Q_DECLARE_METATYPE(StartRequest::Kind)

// The support library's: makes `window`, which the start-up made, the test's main window.
void AdoptMainWindow(std::unique_ptr<TfrmMain> window);

namespace {

struct Outcome
{
    // Stays -1 when the run did not end normally, as runProgram sets it.
    int exitCode = -1;
    QString out;
    QString error;
};

// The real program, run with `arguments` and the given window system.
Outcome runProgram(const QStringList& arguments, const QString& platform)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // With no display variables left, a case run under xcb finds no display, so it passes only if
    // the program answers without opening a window.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KORVANE_BINARY_DIR "/korvane"), arguments);
    // A run that outlasts 60 s is killed and waited for, and its exit code is then -1.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
    // A crash or a kill gives -1 rather than whatever exitCode holds; both streams are decoded in
    // the local 8-bit encoding.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// Lets the event loop deliver the opening that the start-up queued, as app.exec() would.
void runQueuedOpening()
{
    // Only queued meta-calls addressed to the main window are delivered, so other posted events
    // stay queued.
    QCoreApplication::sendPostedEvents(frmMain(), QEvent::MetaCall);
}

} // namespace

// The program's start-up: its command line, and a zone data file named on it.
class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes a zone of three records named "Three" and returns its file name.
    QString writeThreeRecordZone()
    {
        Zone zone;
        // Together with the one record a new zone starts with (the single grid row the new-zone
        // tests check), the two appends make the three rows expected later.
        NewZone(zone);
        zone.Constants.ZoneName = QStringLiteral("Three");
        AppendZoneRecord(zone);
        AppendZoneRecord(zone);
        const QString fileName = m_dir.filePath(QStringLiteral("three.zmd"));
        WriteZoneFile(zone, fileName);
        return fileName;
    }

    // Reads the row count from the main grid's model, one row per zone record.
    static int gridRows() { return frmMain()->MainGrid()->model()->rowCount(); }

private slots:
    void init()
    {
        Prompts::clear();
        // No forms are made here: each test builds its window through StartMainWindow, and cleanup
        // destroys it.
        ResetZoneState();
    }
    void cleanup() { DestroyForms(); }

    void commandLineIsRead_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<StartRequest::Kind>("kind");
        QTest::addColumn<QString>("fileName");
        using Kind = StartRequest::Kind;
        QTest::newRow("nothing") << QStringList{} << Kind::Run << "";
        QTest::newRow("a file") << QStringList{"north.zmd"} << Kind::Run << "north.zmd";
        // After "--" an argument is a file name even if it starts with a dash.
        QTest::newRow("a file after --")
            << QStringList{"--", "-odd.zmd"} << Kind::Run << "-odd.zmd";
        // More than one file name, or any unknown long or short option, is a usage error with no
        // file name.
        QTest::newRow("two files") << QStringList{"a.zmd", "b.zmd"} << Kind::UsageError << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << Kind::UsageError << "";
        QTest::newRow("unknown short option")
            << QStringList{"-x", "a.zmd"} << Kind::UsageError << "";
        QTest::newRow("--version") << QStringList{"--version"} << Kind::Version << "";
        QTest::newRow("--help") << QStringList{"--help"} << Kind::Help << "";
        QTest::newRow("-h") << QStringList{"-h"} << Kind::Help << "";
    }
    void commandLineIsRead()
    {
        QFETCH(QStringList, arguments);
        QFETCH(StartRequest::Kind, kind);
        QFETCH(QString, fileName);
        const StartRequest request = ParseCommandLine(QStringList{"korvane"} + arguments);
        QCOMPARE(request.kind, kind);
        QCOMPARE(request.fileName, fileName);
        // error holds text exactly when the kind is UsageError.
        QCOMPARE(request.error.isEmpty(), kind != StartRequest::Kind::UsageError);
    }

    void startsWithTheNamedFileOpen_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("whole path") << false;
        QTest::newRow("relative to the working folder") << true;
    }
    void startsWithTheNamedFileOpen()
    {
        QFETCH(bool, relative);
        const QString fileName = writeThreeRecordZone();
        const QString workingFolder = QDir::currentPath();
        // The working folder covers both start-up and the queued opening, so the relative name
        // finds the file whichever of them resolves it.
        QDir::setCurrent(m_dir.path());
        AdoptMainWindow(StartMainWindow(relative ? QStringLiteral("three.zmd") : fileName));
        runQueuedOpening();
        QDir::setCurrent(workingFolder);

        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(frmMain()->isVisible());
        QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - Three"));
        QCOMPARE(gridRows(), 3);
        // A file that has just been opened counts as saved.
        QVERIFY(TheZone().ZoneSaved);
    }

    void aFileThatCannotBeReadShowsTheErrorBoxAndANewZone_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("missing") << m_dir.filePath(QStringLiteral("missing.zmd"));
        // One file is missing and one exists but holds a bad integer; each must give exactly one
        // message naming the file.
        QTest::newRow("bad integer") << QStringLiteral(KORVANE_FIXTURES "/main_badinteger.zmd");
    }
    void aFileThatCannotBeReadShowsTheErrorBoxAndANewZone()
    {
        QFETCH(QString, fileName);
        AdoptMainWindow(StartMainWindow(fileName));
        runQueuedOpening();

        QCOMPARE(Prompts::shownMessages().size(), 1);
        QVERIFY2(Prompts::lastMessage().contains(QFileInfo(fileName).fileName()),
                 qPrintable(Prompts::lastMessage()));
        // An empty name after the dash shows that a new zone replaced the failed file.
        QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - "));
        QCOMPARE(gridRows(), 1);
        QVERIFY(frmMain()->close()); // a new zone: nothing to save
        // Closing added no prompt to the one from the failed opening.
        QCOMPARE(Prompts::shownMessages().size(), 1);
    }

    void startsWithANewZoneWithoutAFile()
    {
        AdoptMainWindow(StartMainWindow(QString()));
        runQueuedOpening();
        QVERIFY(Prompts::shownMessages().isEmpty());
        QCOMPARE(frmMain()->windowTitle(), QStringLiteral("Korvane - "));
        QCOMPARE(gridRows(), 1);
    }

    void windowsCarryTheProgramsIcon()
    {
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
        // On failure only the number of sizes found is printed.
        QVERIFY2(sizes.contains(QSize(48, 48)) && sizes.contains(QSize(256, 256)),
                 qPrintable(QStringLiteral("%1 sizes").arg(sizes.size())));
    }

    // The program itself: these answers come from main() before any window exists.
    void programAnswersItsCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("error");
        // Success cases compare only the start of standard output against these texts.
        const QString version = QStringLiteral("korvane " KORVANE_VERSION "\n");
        const QString usage = QStringLiteral(
            "Usage: korvane [--help] [--version] [FILE.zmd]\n"
            "       korvane --summary ZONE --pdf OUT.pdf [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n");
        // No window system can be reached: --version and --help must not need one.
        QTest::newRow("--version") << QStringList{"--version"} << "xcb" << 0 << version << "";
        QTest::newRow("--help") << QStringList{"--help"} << "xcb" << 0 << usage << "";
        // Qt's own -platform option ahead of --version must not count as an unknown option.
        QTest::newRow("Qt's own option, then --version")
            << QStringList{"-platform", "offscreen", "--version"} << "xcb" << 0 << version << "";
        // Usage errors exit with code 2, write nothing to standard output and end standard error
        // with the usage text.
        QTest::newRow("two files")
            << QStringList{"a.zmd", "b.zmd"} << "offscreen" << 2 << "" << usage;
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << "offscreen" << 2 << "" << usage;
        QTest::newRow("--summary without --pdf")
            << QStringList{"--summary", "a.zmd"} << "xcb" << 2 << "" << usage;
        // "1/2/2024" does not follow the YYYY-MM-DD form the usage gives.
        QTest::newRow("--summary with a date that does not read")
            << QStringList{"--summary", "a.zmd", "--pdf", "a.pdf", "--from", "1/2/2024"} << "xcb"
            << 2 << "" << usage;
    }
    void programAnswersItsCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, error);
        const Outcome outcome = runProgram(arguments, platform);
        QCOMPARE(outcome.exitCode, exitCode);
        // An empty expected error marks a success case.
        if (error.isEmpty()) {
            QVERIFY2(outcome.out.startsWith(out), qPrintable(outcome.out));
        } else {
            QVERIFY2(outcome.out.isEmpty(), qPrintable(outcome.out));
            // What is wrong, then the usage line.
            QVERIFY2(outcome.error.contains(QStringLiteral("\nkorvane: ")) ||
                         outcome.error.startsWith(QStringLiteral("korvane: ")),
                     qPrintable(outcome.error));
            // The usage text must come last on standard error.
            QVERIFY2(outcome.error.endsWith(error), qPrintable(outcome.error));
        }
    }
};

KORVANE_GUI_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
