#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString appId = QStringLiteral("org.korvane.Korvane");
const QString zoneType = QStringLiteral("application/x-korvane-zone");
const QString workbookType = QStringLiteral("application/x-korvane-workbook");
const QString sqliteType = QStringLiteral("application/vnd.sqlite3");

// The first 100 bytes of an SQLite database with `applicationId` in its header.
QByteArray sqliteHeader(quint32 applicationId)
{
    QByteArray header("SQLite format 3", 16);
    header.append(QByteArray(84, '\0'));
    header[16] = 0x10; // a page size of 4096
    for (int i = 0; i < 4; ++i)
        header[68 + i] = char(applicationId >> (24 - 8 * i));
    return header;
}

QString packagingFile(const QString& name)
{
    return QStringLiteral(KORVANE_SOURCE_DIR "/packaging/") + name;
}

QString readText(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(fileName));
    return QString::fromUtf8(file.readAll());
}

} // namespace

// The files that tell the desktop about the program: the zone data file type, and the version
// that the package metadata gives.
class DesktopFilesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dataDir;

private slots:
    // The file types as installed: the system's and Korvane's, merged into one database by
    // update-mime-database (as the package's installation does), in a data folder of its own.
    // Qt gives magic in a database of a folder ahead of the system's no precedence over the
    // system's, so a separate folder would not show how an SQLite file is told apart.
    void initTestCase()
    {
        const QString packages = m_dataDir.filePath(QStringLiteral("mime/packages"));
        QVERIFY(QDir(m_dataDir.path()).mkpath(QStringLiteral("mime/packages")));
        QVERIFY(QFile::copy(packagingFile(appId + QStringLiteral(".mime.xml")),
                            packages + u'/' + appId + QStringLiteral(".xml")));
        const QString freedesktop = QStringLiteral("freedesktop.org.xml");
        QVERIFY(QFile::copy(QStringLiteral("/usr/share/mime/packages/") + freedesktop,
                            packages + u'/' + freedesktop));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dataDir.path()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataDir.filePath(QStringLiteral("home"))));
        qputenv("PKGSYSTEM_ENABLE_FSYNC", "0"); // a database for this test only
        QCOMPARE(QProcess::execute(QStringLiteral("update-mime-database"),
                                   {m_dataDir.filePath(QStringLiteral("mime"))}),
                 0);
    }

    void zoneFilesAreKnownByNameAndByTheirFirstLine_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("type");
        const QByteArray zone = "[Zone Constants]\r\nZone Name = North\r\nMainsLosses = 40.000\r\n";
        QTest::newRow("extension") << "north.zmd" << QByteArray() << zoneType;
        QTest::newRow("extension in capitals") << "NORTH.ZMD" << QByteArray() << zoneType;
        QTest::newRow("first line") << "north" << zone << zoneType;
        QTest::newRow("first line after a byte order mark")
            << "north" << QByteArray("\xEF\xBB\xBF") + zone << zoneType;
        QTest::newRow("other text")
            << "notes" << QByteArray("[Other]\r\nKey = 1\r\n") << "text/plain";
        QTest::newRow("constants further down") << "notes"
                                                << "Notes\r\n" + zone << "text/plain";
    }
    void zoneFilesAreKnownByNameAndByTheirFirstLine()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, type);
        const QMimeDatabase database;
        QCOMPARE(database.mimeTypeForFileNameAndData(fileName, content).name(), type);
    }

    // A Korvane zone is an SQLite database with Korvane's application id.
    void workbooksAreKnownByNameAndByTheirApplicationId_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("type");
        QTest::newRow("extension") << "north.kvz" << QByteArray() << workbookType;
        QTest::newRow("extension in capitals") << "NORTH.KVZ" << QByteArray() << workbookType;
        QTest::newRow("Korvane's application id")
            << "north" << sqliteHeader(0x4B765A6E) << workbookType;
        QTest::newRow("another program's database")
            << "north" << sqliteHeader(0x0F055112) << sqliteType;
        QTest::newRow("a database without an application id")
            << "north" << sqliteHeader(0) << sqliteType;
    }
    void workbooksAreKnownByNameAndByTheirApplicationId()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        QFETCH(QString, type);
        const QMimeDatabase database;
        QCOMPARE(database.mimeTypeForFileNameAndData(fileName, content).name(), type);
    }

    void workbookTypeIsNamedAndIsADatabase()
    {
        const QMimeType type = QMimeDatabase().mimeTypeForName(workbookType);
        QVERIFY(type.isValid());
        QCOMPARE(type.comment(), QStringLiteral("Korvane zone"));
        QVERIFY(type.inherits(sqliteType));
        QCOMPARE(type.iconName(), appId);
    }

    // The program offers to open both kinds of zone file.
    void desktopEntryOpensBothKinds()
    {
        const QString entry = readText(packagingFile(appId + QStringLiteral(".desktop")));
        QVERIFY(entry.contains(QStringLiteral("\nMimeType=") + zoneType + u';' + workbookType +
                               QStringLiteral(";\n")));
    }

    void zoneTypeIsNamedAndIsText()
    {
        const QMimeType type = QMimeDatabase().mimeTypeForName(zoneType);
        QVERIFY(type.isValid());
        QCOMPARE(type.comment(), QStringLiteral("Zone data file"));
        QVERIFY(type.inherits(QStringLiteral("text/plain")));
        QCOMPARE(type.iconName(), appId);
    }

    void packageMetadataCarriesTheProgramsVersion()
    {
        const QString version = QStringLiteral(KORVANE_VERSION);
        const QString changelog = readText(packagingFile(QStringLiteral("changelog")));
        QCOMPARE(changelog.section(u'\n', 0, 0).section(u' ', 1, 1), u'(' + version + u')');
        const QString metainfo = readText(packagingFile(appId + QStringLiteral(".metainfo.xml")));
        const QRegularExpression release(QStringLiteral("<release version=\"([^\"]+)\""));
        QCOMPARE(release.match(metainfo).captured(1), version);
        for (const QString& page : {QStringLiteral("korvane.1"), QStringLiteral("korvane-batch.1")})
            QVERIFY2(readText(packagingFile(page))
                         .contains(QStringLiteral("\"Korvane ") + version + u'"'),
                     qPrintable(page));
    }
};

QTEST_GUILESS_MAIN(DesktopFilesTest)
#include "tst_desktopfiles.moc"
