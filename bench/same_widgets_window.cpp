// The honest floor for start-up figures: Velkor's window with none of its
// logic. The same widget classes, captions, menus, geometry (twips at 15 to
// the pixel) and states (the default button, the per-cent frame disabled),
// built in a plain sequence, with no settings, no icon, no event filters, no
// palettes and no accessibility names. The states count while idle too: a
// style may animate a default button, and draws disabled controls apart. Whatever Velkor
// spends beyond this window before its first frame is its own.
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>

namespace {

QRect twips(int x, int y, int width, int height)
{
    return {x / 15, y / 15, width / 15, height / 15};
}

template <typename Widget> Widget *place(Widget *widget, const QRect &geometry)
{
    widget->setGeometry(geometry);
    return widget;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Velkor"));

    QMenu *operations = window.menuBar()->addMenu(QStringLiteral("操作(&S)"));
    operations->addAction(QStringLiteral("計算(&K)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    operations->addAction(QStringLiteral("数字入力盤(&S)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    operations->addSeparator();
    operations->addAction(QStringLiteral("終了(&E)"))
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    QMenu *help = window.menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->addAction(QStringLiteral("トピックの検索(&H)"))->setShortcut(QKeySequence(Qt::Key_F1));
    help->addSeparator();
    help->addAction(QStringLiteral("バージョン情報(&A)"));

    auto *client = new QWidget;
    client->setFixedSize(4245 / 15, 4035 / 15);
    window.setCentralWidget(client);

    place(new QPushButton(QStringLiteral("計算(&K)"), client), twips(1320, 2640, 1575, 495))
        ->setDefault(true);
    place(new QLineEdit(client), twips(1200, 3600, 2055, 270));
    place(new QLineEdit(client), twips(1200, 3240, 2055, 270));
    QGroupBox *rounding =
        place(new QGroupBox(QStringLiteral("小数処理方法"), client), twips(720, 1920, 2775, 615));
    place(new QRadioButton(QStringLiteral("切り捨て"), rounding), twips(1560, 240, 1095, 255));
    place(new QRadioButton(QStringLiteral("四捨五入"), rounding), twips(240, 240, 1095, 255))
        ->setChecked(true);
    QGroupBox *perCent =
        place(new QGroupBox(QStringLiteral("○％"), client), twips(2160, 1200, 1335, 615));
    perCent->setEnabled(false);
    place(new QLineEdit(perCent), twips(240, 240, 375, 270))->setEnabled(false);
    place(new QLabel(QStringLiteral("％引"), perCent), twips(720, 240, 495, 255))
        ->setEnabled(false);
    QGroupBox *tenths =
        place(new QGroupBox(QStringLiteral("○割"), client), twips(720, 1200, 1335, 615));
    place(new QLineEdit(tenths), twips(240, 240, 375, 270));
    place(new QLabel(QStringLiteral("割引"), tenths), twips(720, 240, 495, 255));
    QGroupBox *method =
        place(new QGroupBox(QStringLiteral("変換方法"), client), twips(720, 480, 2775, 615));
    place(new QRadioButton(QStringLiteral("○％"), method), twips(1680, 240, 735, 255));
    place(new QRadioButton(QStringLiteral("○割"), method), twips(360, 240, 855, 255))
        ->setChecked(true);
    // The amount field holds the caret, as in Velkor: its blinking is idle
    // CPU any such window spends.
    place(new QLineEdit(client), twips(1200, 120, 2055, 270))->setFocus();
    place(new QLabel(QStringLiteral("割引額"), client), twips(480, 3600, 615, 255));
    place(new QLabel(QStringLiteral("割引後の金額"), client), twips(0, 3240, 1095, 255));
    place(new QLabel(QStringLiteral("元の金額"), client), twips(360, 120, 735, 255));

    window.setFixedSize(window.sizeHint());
    window.show();
    return app.exec();
}
