// Both windows under the scale factor the test runs with (QT_SCALE_FACTOR,
// set per registration): the layout scales as a whole, every caption still
// fits the room its control's style gives the text once the font is
// rendered at the device pixel size, and the icon comes from a picture drawn
// for that size rather than an enlarged one.

#include "app_icon.h"
#include "form1.h"
#include "form3.h"
#include "main_window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include <algorithm>
#include <cmath>

using velkor::Form1;
using velkor::Form3;

namespace {

// The width a text takes on screen at this scale: glyph advances come from
// the font at the device pixel size, which is not always the logical size
// times the factor.
qreal renderedWidth(const QWidget *widget, const QString &text)
{
    const qreal scale = widget->devicePixelRatioF();
    QFont device = widget->font();
    device.setPixelSize(qRound(QFontInfo(widget->font()).pixelSize() * scale));
    const QString shown = QString(text).remove(u'&');
    return std::max(QFontMetricsF(widget->font()).horizontalAdvance(shown),
                    QFontMetricsF(device).horizontalAdvance(shown) / scale);
}

// The room the widget's style leaves for its caption, in logical pixels.
int textRoom(const QWidget *widget)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        return combo->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
            .width();
    }
    if (const auto *radio = qobject_cast<const QRadioButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(radio);
        return radio->style()
            ->subElementRect(QStyle::SE_RadioButtonContents, &option, radio)
            .width();
    }
    if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        return button->style()
                   ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                   .width() -
               margin;
    }
    if (const auto *frame = qobject_cast<const QGroupBox *>(widget)) {
        // The caption is drawn on the border a few pixels in from either end.
        return frame->width() - 10;
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        return label->contentsRect().width();
    }
    return widget->width();
}

QStringList captionsOf(const QWidget *widget)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
        return items;
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        return {button->text()};
    }
    if (const auto *frame = qobject_cast<const QGroupBox *>(widget)) {
        return {frame->title()};
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        return {label->text()};
    }
    return {};
}

} // namespace

class HighDpiTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowsScaleAsAWhole();
    void captionsFitAtThisScale_data();
    void captionsFitAtThisScale();
    void iconIsDrawnForThisScale_data();
    void iconIsDrawnForThisScale();

private:
    velkor::test::MainWindowFixture m_fixture;
};

// A box nobody queued an answer for fails the test.
void HighDpiTest::init()
{
    m_fixture.setUp(QStringLiteral("ja_JP"));
}

void HighDpiTest::cleanup()
{
    m_fixture.tearDown();
}

// The layout is in device-independent pixels, so at any factor the windows
// keep their logical size and the device pixels grow by the factor.
void HighDpiTest::windowsScaleAsAWhole()
{
    const qreal factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                             ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                             : 1.0;
    Form1 &window = m_fixture.shownWindow();
    Form3 *pad = m_fixture.openPad();
    QVERIFY(pad);
    QCOMPARE(window.devicePixelRatioF(), factor);
    QCOMPARE(pad->devicePixelRatioF(), factor);

    const QImage image = window.grab().toImage();
    QCOMPARE(image.size(), (QSizeF(window.size()) * factor).toSize());
    const QImage padImage = pad->grab().toImage();
    QCOMPARE(padImage.size(), (QSizeF(pad->size()) * factor).toSize());
}

void HighDpiTest::captionsFitAtThisScale_data()
{
    QTest::addColumn<bool>("isPad");
    QTest::addRow("every caption of the main window") << false;
    QTest::addRow("every key and selector item of the pad") << true;
}

void HighDpiTest::captionsFitAtThisScale()
{
    QFETCH(bool, isPad);

    QList<QWidget *> widgets;
    if (isPad) {
        Form3 *pad = m_fixture.openPad();
        QVERIFY(pad);
        widgets = pad->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    } else {
        widgets = m_fixture.shownWindow().centralWidget()->findChildren<QWidget *>();
    }

    QStringList clipped;
    for (const QWidget *widget : std::as_const(widgets)) {
        const int room = textRoom(widget);
        const QStringList captions = captionsOf(widget);
        for (const QString &caption : captions) {
            const qreal needed = renderedWidth(widget, caption);
            if (std::ceil(needed - 0.01) > room) {
                clipped << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                               .arg(widget->objectName(), caption)
                               .arg(needed, 0, 'f', 2)
                               .arg(room);
            }
        }
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(QStringLiteral("at %1x: %2")
                                               .arg(qApp->devicePixelRatio())
                                               .arg(clipped.join(QStringLiteral("; ")))));
}

void HighDpiTest::iconIsDrawnForThisScale_data()
{
    QTest::addColumn<int>("size");
    QTest::addRow("the 16 pixel title bar size") << 16;
    QTest::addRow("the 32 pixel window icon size") << 32;
    QTest::addRow("the 48 pixel launcher size") << 48;
}

// A picture enlarged to fill device pixels is blurred; one drawn at that
// size or larger and reduced stays sharp.
void HighDpiTest::iconIsDrawnForThisScale()
{
    QFETCH(int, size);
    const qreal scale = m_fixture.shownWindow().devicePixelRatioF();
    const int devicePixels = qCeil(size * scale);

    const QPixmap pixmap = velkor::appIcon().pixmap(QSize(size, size), scale);
    QVERIFY2(pixmap.width() >= devicePixels - 1,
             qPrintable(QStringLiteral("no picture of %1 px").arg(devicePixels)));
    QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(size, size));
}

QTEST_MAIN(HighDpiTest)
#include "high_dpi_test.moc"
