/*
 * Runs a fixed set of values through LocaleNumbers and QLocale and compares the results as
 * ExactDecimal, so rounding in a comparison can't hide a difference. One locale list is filled
 * before the tests and then only read by them. The tests build a LocaleNumbers for each locale,
 * gather mismatches as text and report them at the end, so one bad locale doesn't hide the rest.
 */
#include "locale_number.h"

#include <QLocale>
#include <QTest>

using velkor::ExactDecimal;
using velkor::LocaleNumbers;
using velkor::NumberRole;

// Every locale Qt knows: what the program writes must read back as the same
// number, and where Qt's own currency text loses nothing the program writes
// exactly the same text.
class LocaleSweepTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void currencyReadsBackExactly();
    void currencyMatchesQtWhereQtIsExact();
    void qtNumbersReadBack();
    void qtDecimalSeparatorReadsInRates();
    void plainTextReadsBackAsRate();

private:
    // Must be filled before the tests run: with an empty list their loops would check nothing and
    // still pass.
    QList<QLocale> m_locales;
};

namespace {

// Kept as text because the last value has 30 significant digits, far more than a double can carry.
const char *const kValues[] = {
    "0",
    "1",
    "995",
    "0.5",
    "1234567.89",
    "-298.5",
    "999999999999999",
    "123456789012345.123456789012345",
};

// Dereferences the result unchecked, so the text must be one that fromString accepts.
ExactDecimal decimal(const char *text)
{
    return *ExactDecimal::fromString(text);
}

// Gives for example "de_DE 2.5 -> [2,5]"; the brackets make leading and trailing spaces visible.
// The three-argument arg() fills all places in one pass, so a percent sign in the text is not
// taken for a placeholder.
QString describe(const QLocale &locale, const char *value, const QString &text)
{
    return QStringLiteral("%1 %2 -> [%3]").arg(locale.name(), QString::fromLatin1(value), text);
}

// Shows at most the first 20 failures. A failing QVERIFY2 returns only from this helper, not from
// the test that called it, so the tests call it as their last step.
void reportFailures(const QStringList &failures)
{
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 20).join(u'\n')));
}

} // namespace

void LocaleSweepTest::initTestCase()
{
    // Qt Test runs this slot once, before the test slots.
    m_locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    QVERIFY(m_locales.size() > 500);
}

void LocaleSweepTest::currencyReadsBackExactly()
{
    QStringList failures;
    int checks = 0;
    for (const QLocale &locale : std::as_const(m_locales)) {
        const LocaleNumbers numbers(locale);
        for (const char *value : kValues) {
            const ExactDecimal exact = decimal(value);
            const QString written = numbers.currency(exact);
            ++checks;
            // Both ways of judging the text have to agree. A text that can't be read gives an
            // empty optional, which is unequal to any number and so counts as a failure too.
            if (!numbers.isNumeric(written) || numbers.read(written) != exact) {
                failures << describe(locale, value, written);
            }
        }
    }
    qInfo("%lld locales, %d values, %d texts, %lld failures", qlonglong(m_locales.size()),
          int(std::size(kValues)), checks, qlonglong(failures.size()));
    reportFailures(failures);
}

void LocaleSweepTest::currencyMatchesQtWhereQtIsExact()
{
    // Values a double holds exactly. When Qt's text reads back as the value
    // itself, Qt dropped no digit, and the program's text must be the same.
    const double values[] = {0.0,    1.0,       995.0,       0.5,
                             -298.5, 1234567.0, -1234567.25, 999999999999999.0};
    QStringList failures;
    int compared = 0;
    for (const QLocale &locale : std::as_const(m_locales)) {
        const LocaleNumbers numbers(locale);
        for (const double value : values) {
            const QString qtText = locale.toCurrencyString(value);
            // Two decimals are enough for all the values above, so -1234567.25 becomes
            // "-1234567.25" and nothing is rounded.
            const QByteArray plain = QByteArray::number(value, 'f', 2);
            const ExactDecimal exact = decimal(plain.constData());
            const std::optional<ExactDecimal> qtValue = numbers.read(qtText);
            // Text that can't be read at all is a failure, unlike text that reads as a rounded
            // number, which is passed over below.
            if (!qtValue) {
                failures << describe(locale, plain.constData(),
                                     qtText + QStringLiteral(" is not numeric"));
                continue;
            }
            // Where a locale writes its currency without decimals, 995 is compared but -298.5 is
            // not, as Qt's text has already lost the half.
            if (*qtValue == exact) {
                ++compared;
                const QString ours = numbers.currency(exact);
                if (ours != qtText) {
                    failures << describe(locale, plain.constData(),
                                         ours + QStringLiteral(" vs Qt ") + qtText);
                }
            }
        }
    }
    // The test doesn't fail when few texts were comparable, so the count is logged to show how
    // much was really checked.
    qInfo("%d texts compared with Qt's", compared);
    reportFailures(failures);
}

void LocaleSweepTest::qtNumbersReadBack()
{
    const char *const values[] = {"0", "7", "1234567.89", "-298.5", "-1234567", "999999999999999"};
    QStringList failures;
    for (const QLocale &locale : std::as_const(m_locales)) {
        const LocaleNumbers numbers(locale);
        for (const char *value : values) {
            // 1234567.89 has no exact double, but rounding to two decimals brings back the same
            // digits.
            const QString written = locale.toString(QByteArray(value).toDouble(), 'f', 2);
            if (numbers.read(written) != decimal(value)) {
                failures << describe(locale, value, written);
            }
        }
        // Goes through the integer overload because these 19 digits are beyond the range where a
        // double holds each whole number.
        const QString grouped = locale.toString(qlonglong(-1234567890123456789LL));
        if (numbers.read(grouped) != decimal("-1234567890123456789")) {
            failures << describe(locale, "-1234567890123456789", grouped);
        }
    }
    reportFailures(failures);
}

void LocaleSweepTest::qtDecimalSeparatorReadsInRates()
{
    QStringList failures;
    for (const QLocale &locale : std::as_const(m_locales)) {
        const LocaleNumbers numbers(locale);
        // The locale's own separator and a plain point must both work: in a German locale "2,5"
        // and "2.5" each have to read as 2.5, not 25.
        for (const QString &text : {locale.toString(2.5, 'f', 1), QStringLiteral("2.5")}) {
            if (numbers.read(text, NumberRole::Rate) != decimal("2.5")) {
                failures << describe(locale, "2.5", text);
            }
        }
    }
    reportFailures(failures);
}

void LocaleSweepTest::plainTextReadsBackAsRate()
{
    // The plain form always uses "." and no grouping, which the rate reading
    // takes the same way in every locale.
    QStringList failures;
    for (const QLocale &locale : std::as_const(m_locales)) {
        const LocaleNumbers numbers(locale);
        for (const char *value : kValues) {
            const QString written = LocaleNumbers::plain(decimal(value));
            if (numbers.read(written, NumberRole::Rate) != decimal(value)) {
                failures << describe(locale, value, written);
            }
        }
    }
    reportFailures(failures);
}

// No application object is created, as QLocale needs none.
QTEST_APPLESS_MAIN(LocaleSweepTest)
#include "locale_sweep_test.moc"
