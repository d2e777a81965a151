#pragma once

#include <QWidget>

class QTextBrowser;
class QPushButton;
class QUrl;

// Opens the program's user guide at help context `context` (1 is the contents page).
void ShowHelpContext(int context);
// Opens the user guide at `page`, a page of the guide and perhaps an anchor: "logger.html#window".
void ShowHelpPage(const QString& page);

// The in-program help viewer: the user guide, shipped as HTML in the program's resources, in a
// modeless window that the user can page through like a small browser.
class TfrmHelp : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmHelp(QWidget* parent = nullptr);

    void ShowPage(const QUrl& page);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTextBrowser* HelpBrowser = nullptr;
    QPushButton* ContentsBtn = nullptr;
    QPushButton* BackBtn = nullptr;
    QPushButton* ForwardBtn = nullptr;
    QPushButton* CloseBtn = nullptr;
};

// The guide's page for a help context; the contents page for a context without a page of its own.
QUrl HelpContextPage(int context);
