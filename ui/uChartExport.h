#pragma once

class QString;
class QWidget;

// A chart as a picture: PNG at twice the window's pixels, or SVG, which stays sharp at any size.
// Each raises a FileError that names the file when it cannot be written.
void WriteChartPng(QWidget& chart, const QString& fileName);
void WriteChartSvg(QWidget& chart, const QString& fileName, const QString& title);

// Asks for a PNG or SVG file named after `suggestedName` and saves `chart` there, by the file's
// suffix; nothing happens when the user cancels. The status bar says where it went.
void SaveChartAs(QWidget* parent, QWidget& chart, const QString& suggestedName);
