/*
 * Loads a workbook's imports from their SQLite tables into WorkbookImport values, and leaves the
 * logger readings in the file. The imports table is read first. It fills a map from each import id
 * to that import's index in the vector. ImportRows then walks each child table, sorted by import
 * and position. It looks up every row's import in that map and checks that the positions run 0, 1,
 * 2 within each import. Files, channels, options, records and hourly pressure days are then
 * appended to their imports, and a last pass checks every channel's file index against its
 * import's files.
 */
#include "workbook/uWorkbookRead.h"
#include "workbook/uWorkbookRows.h"
#include "workbook/uWorkbookSql.h"

#include <QSqlQuery>

#include <climits>
#include <map>

namespace workbook {

namespace {

// True only for exactly `size` lowercase hex digits: isHex("0a", 2) holds, while "0A" and "0a1"
// fail.
bool isHex(const QString& text, qsizetype size)
{
    if (text.size() != size)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// The rows of a table that belong to imports, in import and position order: finds each row's
// import and checks that the positions of each import count up from 0.
class ImportRows
{
public:
    ImportRows(Connection& connection, std::vector<WorkbookImport>& imports,
               const std::map<std::int64_t, std::size_t>& byId, const char* sql, const char* table)
        : m_connection(connection), m_imports(imports), m_byId(byId),
          m_query(connection.select(sql)), m_row(m_query, connection.fileName(), table)
    {}
    // The row refers to the query: never copied or moved.
    ImportRows(const ImportRows&) = delete;
    ImportRows& operator=(const ImportRows&) = delete;

    bool next() { return m_connection.next(m_query); }
    const Row& row() const { return m_row; }

    // Import ids are read with a lower bound of 1, so the first row always differs from the
    // starting m_id of 0 and restarts the position count. Each later change of id restarts the
    // count again, which relies on the query sorting by import_id.
    WorkbookImport& import()
    {
        const std::int64_t id = m_row.integer(0, "import_id");
        const auto found = m_byId.find(id);
        if (found == m_byId.end())
            m_row.fail("import_id", QStringLiteral("names no import (%1)").arg(id));
        if (id != m_id) {
            m_id = id;
            m_next = 0;
        }
        return m_imports[found->second];
    }

    // Checks the position in `column` of the present row, after import().
    void position(int column, const char* name)
    {
        const std::int64_t position = m_row.integer(column, name);
        // m_next advances on every call, so positions 0, 1, 2 pass, while 0, 2 fails at 2 and a
        // repeated 1 fails too.
        if (position != m_next++)
            m_row.fail(name, QStringLiteral("skips a position (%1)").arg(position));
    }

private:
    Connection& m_connection;
    std::vector<WorkbookImport>& m_imports;
    const std::map<std::int64_t, std::size_t>& m_byId;
    QSqlQuery m_query;
    Row m_row;
    std::int64_t m_id = 0;
    std::int64_t m_next = 0;
};

void readImportRows(Connection& connection, std::vector<WorkbookImport>& imports,
                    std::map<std::int64_t, std::size_t>& byId)
{
    QSqlQuery query = connection.select(
        "SELECT import_id, made_at, readings_fingerprint FROM imports ORDER BY import_id");
    const Row row(query, connection.fileName(), "imports");
    while (connection.next(query)) {
        WorkbookImport import;
        import.id = row.integer(0, "import_id", 1, INT64_MAX);
        import.madeAt = QDateTime::fromString(row.text(1, "made_at"), Qt::ISODateWithMs);
        if (!import.madeAt.isValid())
            row.fail("made_at", QStringLiteral("is not a time"));
        import.madeAt = import.madeAt.toUTC();
        // The fingerprint keeps its hex text as Latin-1 bytes, the form requireSameReadings
        // compares later, whereas file hashes below are decoded to raw bytes.
        const QString fingerprint = row.text(2, "readings_fingerprint");
        if (!isHex(fingerprint, 64))
            row.fail("readings_fingerprint", QStringLiteral("is not a SHA-256"));
        import.readings.fingerprint = fingerprint.toLatin1();
        import.readings.file = connection.fileName();
        // The index is taken before push_back, so it is the slot the import is about to occupy.
        byId[import.id] = imports.size();
        imports.push_back(std::move(import));
    }
}

// Takes ImportRows by value. The lambda in ReadImports returns a prvalue, so C++17's guaranteed
// elision builds it straight into the parameter despite the deleted copy, and its query lives
// until the reader returns.
void readFiles(ImportRows rows)
{
    while (rows.next()) {
        WorkbookImport& import = rows.import();
        rows.position(1, "file_index");
        const Row& row = rows.row();
        ImportedFile file;
        file.name = row.text(2, "name");
        file.size = row.integer(3, "size_bytes", 0, INT64_MAX);
        const QString hash = row.text(4, "sha256");
        if (!isHex(hash, 64))
            row.fail("sha256", QStringLiteral("is not a SHA-256"));
        // Kept as the 32 raw bytes of the hash, decoded from the 64 checked hex digits.
        file.sha256 = QByteArray::fromHex(hash.toLatin1());
        import.files.push_back(std::move(file));
    }
}

void readChannels(ImportRows rows)
{
    while (rows.next()) {
        WorkbookImport& import = rows.import();
        rows.position(1, "channel_index");
        const Row& row = rows.row();
        ImportedChannel channel;
        // Only the lower bound of the file index is checked here. Whether it names one of the
        // import's files is checked at the end of ReadImports.
        channel.file = int(row.integer(2, "file_index", 0, INT32_MAX));
        channel.name = row.text(3, "name");
        const auto role = RoleNamed(row.text(4, "role"));
        if (!role)
            row.fail("role", QStringLiteral("is not a channel's role"));
        channel.role = *role;
        channel.unit = row.text(5, "unit");
        import.channels.push_back(std::move(channel));
    }
}

void readOptions(ImportRows rows)
{
    while (rows.next()) {
        WorkbookImport& import = rows.import();
        rows.position(1, "option_index");
        import.options.emplace_back(rows.row().text(2, "name"), rows.row().text(3, "value"));
    }
}

// Record rows get no position check. Each index is only bounded by recordCount and appended to its
// import in sorted order.
void readRecords(ImportRows rows, int recordCount)
{
    while (rows.next()) {
        WorkbookImport& import = rows.import();
        import.records.push_back(int(rows.row().integer(1, "record_index", 0, recordCount - 1)));
    }
}

// Groups the sorted rows into one profile per import and day. A new profile starts whenever the
// import or the day text changes, and endDay checks the profile just finished. Hours must run 0,
// 1, 2 and so on within a day, and a day needs at least 23 of them and at most
// DayPressureProfile::MaxHours, so days shortened or lengthened by a clock change pass. Days of
// one import must strictly increase.
void readPressureDays(ImportRows rows)
{
    WorkbookImport* import = nullptr;
    QString dayText;
    // import is null before the first row, so the first call checks nothing.
    auto endDay = [&] {
        if (import && import->pressureDays.back().hours < 23)
            rows.row().fail("hour_index", QStringLiteral("gives a day of fewer than 23 hours"));
    };
    while (rows.next()) {
        WorkbookImport& present = rows.import();
        const Row& row = rows.row();
        const QString text = row.text(1, "day");
        // Imports are compared by address, so two imports that share a day text still get separate
        // profiles.
        if (&present != import || text != dayText) {
            endDay();
            import = &present;
            dayText = text;
            const QDate day = DayFromText(text);
            if (!day.isValid())
                row.fail("day", QStringLiteral("is not a date"));
            // Only the present import's own days are compared, so each import's list is ordered on
            // its own.
            if (!present.pressureDays.empty() && present.pressureDays.back().date >= day)
                row.fail("day", QStringLiteral("is out of order"));
            present.pressureDays.emplace_back(day, 0);
        }
        DayPressureProfile& profile = present.pressureDays.back();
        // The hour index must equal the hours already held: the third row of a day must carry 2.
        if (row.integer(2, "hour_index") != profile.hours)
            row.fail("hour_index", QStringLiteral("skips an hour"));
        if (profile.hours == DayPressureProfile::MaxHours)
            row.fail("hour_index", QStringLiteral("gives a day of more than 25 hours"));
        // A null mean leaves that hour's slot as the profile was built, but the hour is still
        // counted.
        if (!row.isNull(3))
            profile.means[std::size_t(profile.hours)] = row.real(3, "mean_m");
        ++profile.hours;
    }
    // Closes the last day, which no following row would check.
    endDay();
}

} // namespace

// The imports table is read first because every other reader resolves import_id through byId. The
// closing file check runs once files and channels are both complete.
void ReadImports(Connection& connection, int recordCount, std::vector<WorkbookImport>& imports)
{
    std::map<std::int64_t, std::size_t> byId;
    readImportRows(connection, imports, byId);
    const auto rows = [&](const char* sql, const char* table) {
        return ImportRows(connection, imports, byId, sql, table);
    };
    readFiles(rows("SELECT import_id, file_index, name, size_bytes, sha256 FROM import_files "
                   "ORDER BY import_id, file_index",
                   "import_files"));
    readChannels(rows("SELECT import_id, channel_index, file_index, name, role, unit FROM "
                      "import_channels ORDER BY import_id, channel_index",
                      "import_channels"));
    readOptions(rows("SELECT import_id, option_index, name, value FROM import_options "
                     "ORDER BY import_id, option_index",
                     "import_options"));
    readRecords(rows("SELECT import_id, record_index FROM import_records "
                     "ORDER BY import_id, record_index",
                     "import_records"),
                recordCount);
    readPressureDays(rows("SELECT import_id, day, hour_index, mean_m FROM day_pressures "
                          "ORDER BY import_id, day, hour_index",
                          "day_pressures"));
    for (const WorkbookImport& import : imports) {
        for (const ImportedChannel& channel : import.channels) {
            if (channel.file >= int(import.files.size()))
                failDamaged(connection.fileName(),
                            QStringLiteral("a channel of import %1 names no file").arg(import.id));
        }
    }
}

} // namespace workbook
