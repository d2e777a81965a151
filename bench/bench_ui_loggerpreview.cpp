// Times the Import logger data window's preview of a year of 1-minute readings of two inlets
// and a pressure channel (527,040 rows, about 19 MB, written by bench_core_loggerfiles), offscreen
// (run it with QT_QPA_PLATFORM=offscreen): from a role picked in the column table to the
// preview of every night shown and painted (target: at most 1 second). Each run picks a role
// for Inlet B, "not used" and "inlet" in turn, so every run reads the whole file again. Also
// timed: from the file added (its columns found, the roles guessed) to the preview shown.
// Usage: bench_ui_loggerpreview [RUNS] [DIR]
// DIR holds year.csv, or gets it from bench_core_loggerfiles beside this program (default: a
// temporary folder).

#include "bench/BenchTiming.h"
#include "tests/support/guisupport.h"
#include "ui/fmLoggerImport.h"
#include "ui/fmMain.h"
#include "ui/uApplication.h"
#include "ui/uLoggerColumnModel.h"
#include "ui/uLoggerNightModel.h"
#include "ui/uPrompts.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr double TargetMs = 1000;

// The year's export, written by the benchmark generator of the logger import when missing.
QString yearFile(const QString& dir)
{
    const QString file = QDir(dir).filePath(QStringLiteral("year.csv"));
    if (QFileInfo::exists(file))
        return file;
    const QString generator =
        QCoreApplication::applicationDirPath() + QStringLiteral("/bench_core_loggerfiles");
    if (QProcess::execute(generator, {dir}) != 0 || !QFileInfo::exists(file)) {
        std::fprintf(stderr, "cannot write %s with %s\n", qPrintable(file), qPrintable(generator));
        std::exit(1);
    }
    return file;
}

bool waitForPreview()
{
    QElapsedTimer waited;
    waited.start();
    while (!frmLoggerImport()->PreviewCurrent()) {
        if (waited.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int rowOf(const QString& column)
{
    const auto& rows = frmLoggerImport()->ColumnModel()->Rows();
    for (int row = 0; row < int(rows.size()); ++row) {
        if (rows[std::size_t(row)].column.name == column)
            return row;
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    KorvaneApplication app(argc, argv);
    Prompts::setTestMode(true);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    QTemporaryDir scratch;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
    const QString file = yearFile(dir);

    CreateForms();
    frmMain()->show();
    frmMain()->findChild<QAction*>(QStringLiteral("actLoggerImport"))->trigger();
    const auto button = [](const char* name) {
        return frmLoggerImport()->findChild<QPushButton*>(QLatin1String(name));
    };
    const auto addFile = [&] {
        Prompts::setNextFileName(file);
        button("AddFilesBtn")->click();
        if (!waitForPreview()) {
            std::fprintf(stderr, "no preview: %s\n", qPrintable(frmLoggerImport()->Message()));
            std::exit(1);
        }
        frmLoggerImport()->repaint();
    };
    const MedianTimes added = TimeRuns(
        runs, [&] { button("RemoveFileBtn")->click(); }, addFile);

    TLoggerColumnModel* columns = frmLoggerImport()->ColumnModel();
    const QModelIndex inletB =
        columns->index(rowOf(QStringLiteral("Inlet B")), TLoggerColumnModel::RoleColumn);
    bool used = true;
    const MedianTimes picked = TimeRuns(
        runs, [] {},
        [&] {
            used = !used;
            columns->setData(inletB, used ? QStringLiteral("inlet") : QStringLiteral("not used"));
            if (!waitForPreview())
                std::exit(1);
            frmLoggerImport()->repaint();
        });
    std::printf("%s: %d nights; median of %d runs, processor time of all threads\n",
                qPrintable(QDir::toNativeSeparators(file)),
                frmLoggerImport()->NightModel()->rowCount(), runs);
    std::printf("  role picked to preview shown: %7.1f ms wall, %7.1f ms processor; %.2f of the "
                "%g ms target\n",
                picked.wallMs, picked.cpuMs, picked.wallMs / TargetMs, TargetMs);
    std::printf("  file added to preview shown:  %7.1f ms wall, %7.1f ms processor\n", added.wallMs,
                added.cpuMs);
    DestroyForms();
    return 0;
}
