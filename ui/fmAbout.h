#pragma once

#include "ui/uWindowBase.h"

class QLabel;

// The About box: name, version, the optional picture "Tap.jpg" of the current directory and the
// credits. Created hidden at start-up; "Help about" shows it.
class TfrmAbout : public TWindowBase
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    void CloseBtnClick();

protected:
    void EscapeStep() override { CloseBtnClick(); }

private:
    void FormCreate();
    void LoadPicture();
    QLabel* addLabel(const QString& name, const QRect& geometry, const QString& text,
                     const QFont& font, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop);

    QLabel* Image1 = nullptr;
    QLabel* labVersion = nullptr;
};

// The picture file of the About box in `folder`: "Tap.jpg" with its name matched without regard
// to case, or an empty text when there is none.
QString AboutPicturePath(const QString& folder);
