#pragma once

#include "ui/uWindowBase.h"

class QTextBrowser;
class QPushButton;
class QUrl;

// Opens the program's user guide at help context `context` (1 is the contents page), from the
// window `caller`: the viewer belongs to the program's main window, whichever window asks.
void ShowHelpContext(QWidget* caller, int context);
// Opens the user guide at `page`, a page of the guide and perhaps an anchor: "logger.html#window".
void ShowHelpPage(QWidget* caller, const QString& page);

// The in-program help viewer: the user guide, shipped as HTML in the program's resources, in a
// modeless window that the user can page through like a small browser.
class TfrmHelp : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmHelp(QWidget* parent = nullptr);

    void ShowPage(const QUrl& page);

private:
    QTextBrowser* HelpBrowser = nullptr;
    QPushButton* ContentsBtn = nullptr;
    QPushButton* BackBtn = nullptr;
    QPushButton* ForwardBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
};

// The guide's page for a help context; the contents page for a context without a page of its own.
QUrl HelpContextPage(int context);
