/*
 * Renders a chart widget into a PNG image or an SVG drawing and writes it through QSaveFile, so a
 * failed write leaves any existing file at that path. SaveChartAs asks for the name, picks the
 * writer by the file's suffix and announces the saved path in the status bar. Every failure to
 * open, write or commit goes through Fail, which throws a FileError naming the file with native
 * separators and giving the device's or writer's error text.
 */
#include "ui/uChartExport.h"

#include "model/uErrors.h"
#include "ui/uPrompts.h"
#include "ui/uSavedFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMainWindow>
#include <QPainter>
#include <QSaveFile>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QWidget>

namespace {

constexpr int PngScale = 2;

[[noreturn]] void Fail(const QString& fileName, const QString& why)
{
    throw FileError(QStringLiteral("Cannot write file \"%1\": %2")
                        .arg(QDir::toNativeSeparators(fileName), why));
}

} // namespace

void WriteChartPng(QWidget& chart, const QString& fileName)
{
    // The image is PngScale times the widget in each direction, so a 400×300 chart gives 800×600
    // pixels; the painter's scale below maps widget coordinates onto it. The white fill makes any
    // area the chart leaves unpainted come out white.
    QImage image(chart.size() * PngScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it finishes painting before the image is
        // handed to the writer.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(PngScale, PngScale);
        chart.render(&painter, {}, {}, QWidget::DrawChildren);
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        Fail(fileName, file.errorString());
    // The writer writes into the save file, not the final path; nothing replaces fileName until
    // commit succeeds.
    QImageWriter writer(&file, "png");
    if (!writer.write(image))
        Fail(fileName, writer.errorString());
    if (!file.commit())
        Fail(fileName, file.errorString());
}

void WriteChartSvg(QWidget& chart, const QString& fileName, const QString& title)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        Fail(fileName, file.errorString());
    {
        // The generator and painter are scoped so the painter finishes the SVG document before the
        // file is committed. A view box equal to the size gives one drawing unit per widget pixel.
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(chart.size());
        generator.setViewBox(QRect(QPoint(0, 0), chart.size()));
        generator.setTitle(title);
        generator.setDescription(QStringLiteral("Korvane"));
        QPainter painter(&generator);
        // The white rectangle under the chart matches the white fill of the PNG.
        painter.fillRect(QRect(QPoint(0, 0), chart.size()), Qt::white);
        chart.render(&painter, {}, {}, QWidget::DrawChildren);
    }
    if (!file.commit())
        Fail(fileName, file.errorString());
}

void SaveChartAs(QWidget* parent, QWidget& chart, const QString& suggestedName)
{
    const QString fileName = Prompts::saveFileName(
        parent, QStringLiteral("Save chart"),
        QStringLiteral("PNG pictures (*.png);;SVG drawings (*.svg)"), QStringLiteral("png"),
        SuggestedSavePath(suggestedName, QStringLiteral("png")));
    if (fileName.isEmpty())
        return;
    // Only an "svg" suffix, in any letter case, writes SVG, with suggestedName as its title; any
    // other suffix, or none, writes PNG.
    if (QFileInfo(fileName).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0)
        WriteChartSvg(chart, fileName, suggestedName);
    else
        WriteChartPng(chart, fileName);
    AnnounceInStatusBar(
        QStringLiteral("Chart saved to %1").arg(QDir::toNativeSeparators(fileName)));
}
