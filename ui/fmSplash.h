#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QTimer;

// The splash screen shown while the program starts. It hides at the first tick of its timer
// or the first click on it that the event loop handles.
class TfrmSplash : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmSplash(QWidget* parent = nullptr);
    ~TfrmSplash() override;

    void Timer1Timer();
    void AnyWhereClick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void keepOnTop();
    QLabel* addLabel(const QString& name, int top, int height, const QString& text,
                     const QFont& font);

    QLabel* labVersion = nullptr;
    QTimer* Timer1 = nullptr;
};

// The one splash screen while it exists.
extern TfrmSplash* frmSplash;

// Creates the splash screen, shows it and paints it at once, before the other windows exist.
// The caller owns it for the rest of the process.
std::unique_ptr<TfrmSplash> ShowSplashScreen();
