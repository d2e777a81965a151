#include "model/uZoneDocument.h"
#include "tests/support/mainwindowtest.h"
#include "ui/fmLoggerImport.h"
#include "ui/uLoggerNightModel.h"
#include "ui/uZoneHistory.h"
#include "workbook/uWorkbook.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

const QString wideFixture = QStringLiteral(KORVANE_SOURCE_DIR "/tests/logger/fixtures/wide.csv");

QPushButton* button(const char* name)
{
    return frmLoggerImport()->findChild<QPushButton*>(QLatin1String(name));
}

bool readWide()
{
    Prompts::setNextFileName(wideFixture);
    QTest::mouseClick(button("AddFilesBtn"), Qt::LeftButton);
    return QTest::qWaitFor([] { return frmLoggerImport()->PreviewCurrent(); }, 20000);
}

QStringList statuses()
{
    QStringList texts;
    for (const NightResult& night : frmLoggerImport()->NightModel()->Nights())
        texts << TLoggerNightModel::StatusText(night.status);
    return texts;
}

} // namespace

// Replacing nights in a Korvane zone, which keeps which import made each record: that decides,
// not the reference, which is all a zone data file has.
class TestImportReplaceKvz : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        KeepSettingsIn(m_dir);
    }
    void init() { QVERIFY(startWithImportWindow()); }
    void cleanup() { DestroyForms(); }

    void anImportsRecordIsReplacedAndATypedLoggerReferenceIsNot()
    {
        // Both nights of the fixture imported and saved as a Korvane zone; then the first
        // record's reference is rewritten by hand (still the import's record) and the second
        // leaves the import (as a record typed "logger ..." would be).
        QVERIFY(readWide());
        QTest::mouseClick(button("ImportBtn"), Qt::LeftButton);
        const QString kvz = m_dir.filePath(QStringLiteral("east.kvz"));
        Prompts::setNextFileName(kvz);
        run("actSave");
        QVERIFY2(Prompts::shownMessages().isEmpty(), qPrintable(Prompts::lastMessage()));
        {
            LoadedWorkbook loaded = LoadWorkbook(kvz);
            QCOMPARE(loaded.zone.RecordCount(), 2);
            loaded.zone.Records[0]->NightFlowReference = QStringLiteral("checked on site");
            loaded.data.imports[0].records = {0};
            SaveWorkbook(loaded.zone, loaded.data, kvz);
        }
        frmMain()->OpenZoneFile(kvz);
        const TZoneDocument& document = Document();
        QVERIFY(document.ImportOfRecord(0));
        QVERIFY(!document.ImportOfRecord(1));
        QVERIFY(document.ZoneAt(1)->NightFlowReference.startsWith("logger"));

        frmLoggerImport()->findChild<QCheckBox*>("ReplaceCheck")->setChecked(true);
        QVERIFY(readWide());
        QCOMPARE(statuses().mid(0, 2), (QStringList{"replaced", "exists"}));
        QTest::mouseClick(button("ImportBtn"), Qt::LeftButton);
        QCOMPARE(document.RecordCount(), 2);
        QCOMPARE(document.ZoneAt(0)->NightFlowReference, QStringLiteral("logger 01:45-02:30"));
        QCOMPARE(document.ZoneAt(1)->NightFlowReference,
                 LoadWorkbook(kvz).zone.Records[1]->NightFlowReference);

        frmMain()->History()->undo();
        QCOMPARE(document.ZoneAt(0)->NightFlowReference, QStringLiteral("checked on site"));
    }
};

KORVANE_GUI_TEST_MAIN(TestImportReplaceKvz)
#include "tst_importreplacekvz.moc"
