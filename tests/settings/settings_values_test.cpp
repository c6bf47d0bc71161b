/*
 * Checks that stored setting texts turn into the right discount method, rounding rule and window
 * position, and that encoded values decode back to what they were. Most tests are table-driven: a
 * _data slot fills named columns, and Qt Test then runs the slot of the same base name once per
 * row, which fetches those columns. The decoding functions are called directly, except in one test
 * that sends positions through a real SettingsStore and its file. The tests share no state, so
 * their order does not matter.
 */
#include "locale_number.h"
#include "settings_store.h"
#include "settings_values.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace velkor;
namespace sv = velkor::settings_values;

// Test table columns hold their cells by metatype, so both optional types must be registered here,
// at global scope, before addColumn and QFETCH name them.
Q_DECLARE_METATYPE(std::optional<velkor::DiscountMethod>)
Q_DECLARE_METATYPE(std::optional<velkor::RoundingRule>)

namespace {

// Locales whose number conventions differ: "," or "." as group separator or
// decimal point, a blank for grouping, Arabic digits.
QList<QLocale> otherLocales()
{
    return {QLocale(QLocale::Japanese, QLocale::Japan),
            QLocale(QLocale::English, QLocale::UnitedStates),
            QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
            QLocale(QLocale::Arabic, QLocale::Egypt)};
}

} // namespace

// Qt Test pairs the slots by name: renaming a test without its _data slot leaves it without a
// table, and its QFETCH calls fail.
class SettingsValuesTest : public QObject
{
    Q_OBJECT

private slots:
    void decodeMethod_data();
    void decodeMethod();
    void decodeRounding_data();
    void decodeRounding();
    void encodedChoicesDecodeToThemselves();
    void decodePosition_data();
    void decodePosition();
    void encodedPositionReadsBackInEveryLocale_data();
    void encodedPositionReadsBackInEveryLocale();
    void plainDefaultReadsTheSameInEveryLocale_data();
    void plainDefaultReadsTheSameInEveryLocale();
    void localeFormIsReadByTheLocale_data();
    void localeFormIsReadByTheLocale();
};

void SettingsValuesTest::decodeMethod_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<DiscountMethod>>("expected");

    using M = std::optional<DiscountMethod>;
    // Each cell must have exactly the column's type, so the enumerator is wrapped in the optional;
    // a bare DiscountMethod would be rejected at run time. M() is the empty optional, meaning no
    // choice.
    QTest::newRow("Wari is tenths") << "Wari" << M(DiscountMethod::Tenths);
    QTest::newRow("Per is per cent") << "Per" << M(DiscountMethod::PerCent);
    QTest::newRow("lower-case wari is no choice") << "wari" << M();
    QTest::newRow("upper-case PER is no choice") << "PER" << M();
    QTest::newRow("a leading blank is no choice") << " Wari" << M();
    QTest::newRow("a trailing blank is no choice") << "Per " << M();
    QTest::newRow("the empty text is no choice") << "" << M();
    QTest::newRow("a rounding value is no method") << "4sha5nyu" << M();
    QTest::newRow("garbage is no choice") << QString::fromUtf8("割\x01%") << M();
}

void SettingsValuesTest::decodeMethod()
{
    QFETCH(QString, text);
    QFETCH(std::optional<DiscountMethod>, expected);
    // The kind is Text in every row, so only the spelling decides the result.
    QCOMPARE(sv::methodOf({sv::StoredValue::Kind::Text, text}), expected);
}

void SettingsValuesTest::decodeRounding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<RoundingRule>>("expected");

    using R = std::optional<RoundingRule>;
    QTest::newRow("4sha5nyu is round half up") << "4sha5nyu" << R(RoundingRule::HalfUp);
    QTest::newRow("Kirisute is truncate") << "Kirisute" << R(RoundingRule::Truncate);
    QTest::newRow("lower-case kirisute is no choice") << "kirisute" << R();
    QTest::newRow("a leading blank is no choice") << " Kirisute" << R();
    QTest::newRow("the empty text is no choice") << "" << R();
    QTest::newRow("a method value is no rounding rule") << "Wari" << R();
    QTest::newRow("garbage is no choice") << "4sha5nyu\n" << R();
}

void SettingsValuesTest::decodeRounding()
{
    QFETCH(QString, text);
    QFETCH(std::optional<RoundingRule>, expected);
    QCOMPARE(sv::roundingOf({sv::StoredValue::Kind::Text, text}), expected);
}

void SettingsValuesTest::encodedChoicesDecodeToThemselves()
{
    const auto asText = [](const QString &text) {
        return sv::StoredValue{sv::StoredValue::Kind::Text, text};
    };
    for (const DiscountMethod method : {DiscountMethod::Tenths, DiscountMethod::PerCent}) {
        // An empty optional never equals a plain value, so a text that fails to decode fails the
        // comparison here.
        QCOMPARE(sv::methodOf(asText(sv::encode(sv::kMethod, method))), method);
    }
    for (const RoundingRule rule : {RoundingRule::HalfUp, RoundingRule::Truncate}) {
        QCOMPARE(sv::roundingOf(asText(sv::encode(sv::kRounding, rule))), rule);
    }
    // The loops alone would still pass if encoding and decoding changed their spelling together;
    // these literal texts pin what is written to the file.
    QCOMPARE(sv::encode(sv::kMethod, DiscountMethod::PerCent), QStringLiteral("Per"));
    QCOMPARE(sv::encode(sv::kRounding, RoundingRule::Truncate), QStringLiteral("Kirisute"));
}

void SettingsValuesTest::decodePosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("a whole number is kept") << "1234" << 1234;
    // The two half rows work as a pair: 1234.5 giving 1234 rules out rounding halves up, and
    // 1235.5 giving 1236 rules out cutting the fraction off.
    QTest::newRow("a half rounds down to the even 1234") << "1234.5" << 1234;
    QTest::newRow("a half rounds up to the even 1236") << "1235.5" << 1236;
    QTest::newRow("minus a half rounds to 0") << "-0.5" << 0;
    QTest::newRow("more than a half rounds up") << "1234.51" << 1235;
    QTest::newRow("a negative edge is kept") << "-120" << -120;
    QTest::newRow("beyond 16 bits still fits 32 bits") << "40000" << 40000;
    QTest::newRow("the largest 32-bit value fits") << "2147483647" << 2147483647;
    QTest::newRow("one more does not fit and gives 0") << "2147483648" << 0;
    // The range must hold for the rounded value: 2147483647.5 lies just under 2147483648, the even
    // neighbour it rounds to, and that no longer fits.
    QTest::newRow("a half above the largest rounds out of range") << "2147483647.5" << 0;
    // Written as a subtraction because 2147483648 does not fit an int, so negating it directly
    // would give a wider type.
    QTest::newRow("the smallest 32-bit value fits") << "-2147483648" << qint32(-2147483647 - 1);
    QTest::newRow("one less does not fit and gives 0") << "-2147483649" << 0;
    // 1e400 is beyond the range of a double, whose largest value is about 1.8e308.
    QTest::newRow("a huge number gives 0") << "1e400" << 0;
    QTest::newRow("letters give 0") << "abc" << 0;
    QTest::newRow("the empty text gives 0") << "" << 0;
    QTest::newRow("a lone point gives 0") << "." << 0;
    QTest::newRow("surrounding blanks are allowed") << " 960 " << 960;
}

void SettingsValuesTest::decodePosition()
{
    QFETCH(QString, text);
    QFETCH(qint32, expected);
    // A fixed locale keeps the results independent of the machine's own settings.
    const LocaleNumbers numbers(QLocale(QLocale::Japanese, QLocale::Japan));
    QCOMPARE(sv::decodePosition(text, numbers), expected);
}

void SettingsValuesTest::encodedPositionReadsBackInEveryLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint32>("twips");

    const QList<qint32> positions = {0, 7080, -120, 40000, 2147483647, -2147483647 - 1};
    for (const QLocale &locale : otherLocales()) {
        for (const qint32 twips : positions) {
            // Value and locale both go into the name, so each of the 30 rows (five locales, six
            // positions) can be told apart in a failure.
            QTest::addRow("%d twips written in %s reads back", twips, qPrintable(locale.name()))
                << locale << twips;
        }
    }
}

// Positions are stored as plain digits whatever the user's locale; a locale
// whose group separator is "." or whose digits are not ASCII must still read
// them back, or the window would jump to the corner after a restart.
void SettingsValuesTest::encodedPositionReadsBackInEveryLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(qint32, twips);
    // Each row gets a fresh folder, so no row can read a position saved by an earlier one.
    const QTemporaryDir folder;
    SettingsStore store(folder.filePath(QStringLiteral("Velkor.conf")));
    QVERIFY(store.savePosition(twips, 0));
    const QString text = store.snapshot().top.text;
    // QString::number ignores the locale, so 40000 must be stored as "40000", without a group
    // separator.
    QCOMPARE(text, QString::number(twips));
    QCOMPARE(sv::decodePosition(text, LocaleNumbers(locale)), twips);
}

void SettingsValuesTest::plainDefaultReadsTheSameInEveryLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    for (const QLocale &locale : otherLocales()) {
        QTest::addRow("a centred default in %s", qPrintable(locale.name())) << locale;
    }
}

// The caller hands over the centred position as a plain number with a point
// ("7080.5"); in German that point is the group separator and in French it
// is no number at all, yet the window must still open centred.
void SettingsValuesTest::plainDefaultReadsTheSameInEveryLocale()
{
    QFETCH(QLocale, locale);
    const LocaleNumbers numbers(locale);
    // Dropping the point as a group separator would give 70805; read as a decimal point it gives
    // 7080.5, a half that goes to the even 7080.
    QCOMPARE(sv::decodePosition(u"7080.5", numbers), 7080);
    QCOMPARE(sv::decodePosition(u"4611.5", numbers), 4612);
    QCOMPARE(sv::decodePosition(u"-0.5", numbers), 0);
    QCOMPARE(sv::decodePosition(u"2147483648", numbers), 0);
}

void SettingsValuesTest::localeFormIsReadByTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("expected");

    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("a German decimal comma") << german << "7080,5" << 7080;
    // The point groups and the comma is the decimal sign, so this is 1234.5, which rounds to the
    // even 1234.
    QTest::newRow("German grouping") << german << "1.234,5" << 1234;
    QTest::newRow("Japanese grouping") << japanese << "1,235.5" << 1236;
    QTest::newRow("full-width digits from an input method")
        << japanese << QString::fromUtf8("１２３４") << 1234;
}

// A hand-edited position in the user's own notation is still understood.
void SettingsValuesTest::localeFormIsReadByTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(qint32, expected);
    QCOMPARE(sv::decodePosition(text, LocaleNumbers(locale)), expected);
}

// Runs on a QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(SettingsValuesTest)
#include "settings_values_test.moc"
