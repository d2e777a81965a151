#include <QMimeDatabase>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString appId = QStringLiteral("org.korvane.Korvane");
const QString zoneType = QStringLiteral("application/x-korvane-zone");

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
    // The file type as installed, in a data folder of its own ahead of the system's.
    void initTestCase()
    {
        QVERIFY(QDir(m_dataDir.path()).mkpath(QStringLiteral("mime/packages")));
        QVERIFY(QFile::copy(
            packagingFile(appId + QStringLiteral(".mime.xml")),
            m_dataDir.filePath(QStringLiteral("mime/packages/") + appId + QStringLiteral(".xml"))));
        QByteArray systemDirs = qgetenv("XDG_DATA_DIRS");
        if (systemDirs.isEmpty())
            systemDirs = "/usr/local/share:/usr/share";
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dataDir.path()) + ':' + systemDirs);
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
