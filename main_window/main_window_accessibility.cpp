#include "main_window_accessibility.h"

#include "form1.h"

#include <QAccessible>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace velkor {

namespace {

void describe(QWidget *widget, const char16_t *name, const char16_t *description)
{
    widget->setAccessibleName(QString::fromUtf16(name));
    widget->setAccessibleDescription(QString::fromUtf16(description));
}

// AT-SPI passes a value change on only for objects that hold a value
// (sliders, spin boxes) and logs a warning for any other; there the text
// update a line edit sends by itself on every change is what reaches the
// screen reader.
bool isValueChangeCarried()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"));
}

// A result changes while the focus is elsewhere, so the change is also
// reported as a new value, which assistive tools that watch values (UI
// Automation) read out. The calculation writes each result twice (plain
// digits, then currency); only the text it settles on is announced, once.
void announceChanges(QLineEdit *field)
{
    auto *settled = new QTimer(field);
    settled->setSingleShot(true);
    settled->setInterval(0);
    QObject::connect(settled, &QTimer::timeout, field, [field] {
        QAccessibleValueChangeEvent event(field, field->text());
        QAccessible::updateAccessibility(&event);
    });
    QObject::connect(field, &QLineEdit::textChanged, settled, qOverload<>(&QTimer::start));
}

} // namespace

void describeForAccessibility(Form1 &window)
{
    // A second call would announce every result twice.
    static const char *const kDescribed = "velkorDescribedForAccessibility";
    if (window.property(kDescribed).toBool()) {
        return;
    }
    window.setProperty(kDescribed, true);

    window.setAccessibleName(QStringLiteral("Velkor"));
    window.setAccessibleDescription(QStringLiteral("割引後の金額と割引額を計算します"));

    // The buddies give the fields their labels' texts wherever an assistive
    // tool looks for a label relation rather than a name.
    window.Label4->setBuddy(window.Text1);
    window.Label6->setBuddy(window.Text4);
    window.Label1->setBuddy(window.Text5);

    describe(window.Text1, u"元の金額", u"割引する前の金額を入力します");
    describe(window.Frame1, u"変換方法", u"割引率を割で指定するか％で指定するかを選びます");
    describe(window.Option1, u"割で指定", u"割引率を割で入力します（1割は10％）");
    describe(window.Option2, u"％で指定", u"割引率を％で入力します");
    describe(window.Frame2, u"割での割引率", u"割で指定するときの割引率");
    describe(window.Text2, u"割引率（割）", u"割引率を割で入力します（10割まで）");
    describe(window.Label2, u"割引", u"割引率の単位：割");
    describe(window.Frame3, u"％での割引率", u"％で指定するときの割引率");
    describe(window.Text3, u"割引率（％）", u"割引率を％で入力します（100％まで）");
    describe(window.Label3, u"％引", u"割引率の単位：％");
    describe(window.Frame4, u"小数処理方法", u"1円未満の端数の処理方法を選びます");
    describe(window.Option3, u"四捨五入", u"1円未満を四捨五入します");
    describe(window.Option4, u"切り捨て", u"1円未満を切り捨てます");
    describe(window.Command1, u"計算", u"割引後の金額と割引額を計算します");
    describe(window.Text4, u"割引後の金額", u"計算の結果：割引した後の金額");
    describe(window.Text5, u"割引額", u"計算の結果：割り引かれた金額");
    describe(window.Label4, u"元の金額", u"元の金額の欄の見出し");
    describe(window.Label6, u"割引後の金額", u"割引後の金額の欄の見出し");
    describe(window.Label1, u"割引額", u"割引額の欄の見出し");

    describe(window.sosa, u"操作", u"計算、数字入力盤、終了");
    describe(window.helps, u"ヘルプ", u"ヘルプとバージョン情報");

    if (isValueChangeCarried()) {
        announceChanges(window.Text4);
        announceChanges(window.Text5);
    }
}

} // namespace velkor
