#include "qt_services.h"

#include "twips.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGridLayout>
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

// The box sizes itself to its text and buttons, with room for its title as
// Qt guesses a title bar needs, which leaves the window manager too little
// beside its icon and buttons: a short prompt's box showed its title as
// 「エ…」. A row of no height as wide as the title in a bold font, with room
// for a title bar's icon and three buttons, keeps the box wide enough. The
// window manager draws its title bar for the screen's own resolution where
// Qt may keep to 96 dots per inch, so the room grows with the screen's.
void makeRoomForTitle(QMessageBox &box, const QString &title)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid) {
        return;
    }
    QFont font = box.font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int room = metrics.horizontalAdvance(title) * 5 / 4 + 4 * (metrics.height() + 8);
    const QScreen *screen = box.screen();
    const qreal denser =
        screen ? qMax(1.0, screen->physicalDotsPerInchX() / screen->logicalDotsPerInchX()) : 1.0;
    grid->addItem(
        new QSpacerItem(qRound(room * denser), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
        grid->rowCount(), 0, 1, grid->columnCount());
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
    makeRoomForTitle(box, title);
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
