#include "qt_services.h"

#include "twips.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

namespace velkor {

namespace {

QMessageBox::Icon iconFor(int style)
{
    switch (style & 0x70) {
    case 16:
        return QMessageBox::Critical;
    case 32:
        return QMessageBox::Question;
    case 48:
        return QMessageBox::Warning;
    case 64:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int QtServices::messageBox(const QString &prompt, int style, const QString &title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    // Without this hint Windows gives the box a resizing border (and Wine a
    // maximise), whose extra room stays blank. The box's constructor asks for
    // it, but setting the modality clears it.
    box.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);
    box.setIcon(iconFor(style));
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    QPushButton *cancel = nullptr;
    if ((style & 0x07) == 1) {
        cancel = box.addButton(QMessageBox::Cancel);
        box.setEscapeButton(cancel);
    } else {
        box.setEscapeButton(ok);
    }
    box.setDefaultButton(ok);
    box.exec();
    // Closing the window counts as the escape button.
    return cancel && box.clickedButton() != ok ? MbAnswerCancel : MbAnswerOk;
}

void QtServices::beep()
{
    QApplication::beep();
}

QString QtServices::clipboardText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString("");
}

QSize QtServices::screenSizeTwips()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return QSize(0, 0);
    }
    const QSize pixels = screen->size();
    return QSize(pixelsToPositionTwips(pixels.width()), pixelsToPositionTwips(pixels.height()));
}

} // namespace velkor
