#include "tests/support/mainwindowtest.h"
#include "zonefile/uFileLock.h"
#include "zonefile/uZoneFile.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

QByteArray fileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// A zone of one record named `name`, as another program would write it.
void writeZoneNamed(const QString& fileName, const QString& name)
{
    Zone zone;
    zone.Constants.ZoneName = name;
    zone.Records.push_back(NewBlankRecord());
    SaveZone(zone, fileName);
}

} // namespace

// Save when another program has changed the zone's file or is writing it: the question before
// its changes are replaced, and the lock that korvane-batch import holds.
class TestMainSave : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_file;

    // Opens the zone's file and changes the zone in memory, as the user would.
    void openAndEdit()
    {
        frmMain()->OpenZoneFile(m_file);
        TheZone().Constants.ZoneName = QStringLiteral("Mine");
        TheZone().ZoneSaved = false;
    }

    void save()
    {
        Prompts::setNextFileName(m_file); // the dialog offers the zone's own file
        run("actSave");
    }

private slots:
    void init()
    {
        QVERIFY(startMainWindow());
        m_file = m_dir.filePath(QStringLiteral("north.zmd"));
        writeZoneNamed(m_file, QStringLiteral("Opened"));
    }
    void cleanup() { DestroyForms(); }

    void theZonesOwnFileUnchangedIsSavedWithoutAsking()
    {
        openAndEdit();
        save();
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(fileBytes(m_file).contains("Mine"));
        TheZone().Constants.ZoneName = QStringLiteral("Mine again");
        save(); // what was written is known: still no question
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(fileBytes(m_file).contains("Mine again"));
    }

    void aFileChangedBehindItsBackIsReplacedOnlyOnYes_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("No") << int(QMessageBox::No) << false;
        QTest::newRow("box closed") << int(QMessageBox::Cancel) << false;
    }
    void aFileChangedBehindItsBackIsReplacedOnlyOnYes()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        openAndEdit();
        writeZoneNamed(m_file, QStringLiteral("Theirs"));
        Prompts::setNextAnswer(QMessageBox::StandardButton(answer));
        save();
        QCOMPARE(Prompts::shownMessages(), QStringList{Prompts::replaceChangedText(m_file)});
        QCOMPARE(Prompts::replaceChangedText(m_file),
                 QStringLiteral("north.zmd was changed by another program since it was "
                                "opened. Replace it?"));
        QCOMPARE(fileBytes(m_file).contains("Mine"), replaced);
        QCOMPARE(fileBytes(m_file).contains("Theirs"), !replaced);
        QCOMPARE(TheZone().ZoneSaved, replaced);
        QVERIFY(!QFile::exists(FileLock::LockFileName(m_file)));
    }

    // A change kept is asked about again on the next Save; once replaced, no longer.
    void aKeptChangeIsAskedAboutAgain()
    {
        openAndEdit();
        writeZoneNamed(m_file, QStringLiteral("Theirs"));
        Prompts::setNextAnswer(QMessageBox::No);
        save();
        Prompts::setNextAnswer(QMessageBox::Yes);
        save();
        QCOMPARE(Prompts::shownMessages().size(), 2);
        QVERIFY(fileBytes(m_file).contains("Mine"));
        Prompts::clear();
        save();
        QVERIFY(Prompts::shownMessages().isEmpty());
    }

    // Another program that changed only the file's permissions or times changed nothing.
    void aFileWithItsBytesKeptIsSavedWithoutAsking()
    {
        openAndEdit();
        std::this_thread::sleep_for(20ms); // past the tick of the file system's clock
        QVERIFY(QFile::setPermissions(m_file, QFile::permissions(m_file) | QFile::ReadOther));
        save();
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(fileBytes(m_file).contains("Mine"));
    }

    // A file gone since leaves nothing to lose.
    void aFileRemovedSinceIsSavedWithoutAsking()
    {
        openAndEdit();
        QVERIFY(QFile::remove(m_file));
        save();
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(fileBytes(m_file).contains("Mine"));
    }

    // The question as it shows: No is the default, so Enter keeps the other program's file.
    void noIsTheDefault()
    {
        Prompts::setTestMode(false);
        QString icon;
        QTimer::singleShot(0, [&icon] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (box->defaultButton() == box->button(QMessageBox::No))
                icon = box->icon() == QMessageBox::Warning ? "warning" : "other icon";
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool yes = Prompts::confirmReplaceChanged(frmMain(), m_file);
        Prompts::setTestMode(true);
        QVERIFY(!yes);
        QCOMPARE(icon, QStringLiteral("warning"));
    }

    // An import that holds the lock a moment: Save waits for it, then saves.
    void saveWaitsForAnImportToFinish()
    {
        openAndEdit();
        auto import = std::make_unique<FileLock>(m_file);
        std::thread finish([&import] {
            std::this_thread::sleep_for(300ms);
            import.reset();
        });
        save();
        finish.join();
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        QVERIFY(fileBytes(m_file).contains("Mine"));
        QVERIFY(TheZone().ZoneSaved);
    }

    // One that holds it longer: Save gives up after a few seconds and writes nothing.
    void saveGivesUpOnALongImport()
    {
        openAndEdit();
        const FileLock import(m_file);
        const QByteArray before = fileBytes(m_file);
        save();
        QCOMPARE(Prompts::shownMessages(),
                 QStringList{QStringLiteral("\"%1\" is being changed by another program.")
                                 .arg(QDir::toNativeSeparators(m_file))});
        QCOMPARE(fileBytes(m_file), before);
        QVERIFY(!TheZone().ZoneSaved);
    }
};

KORVANE_GUI_TEST_MAIN(TestMainSave)
#include "tst_mainsave.moc"
