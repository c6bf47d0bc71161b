/*
 * Sends amounts through LocaleNumbers::currency() and read() under a system locale whose
 * categories disagree, and requires the same exact value back. The first slot confirms that the
 * environment really gives that mix, which the other tests take for granted. The variables have to
 * be set before the process starts.
 */
#include "locale_number.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

using velkor::ExactDecimal;
using velkor::LocaleNumbers;

// Runs with LC_ALL unset, LANG=de_DE.UTF-8 and LC_MONETARY=ja_JP.UTF-8: Qt's
// system locale then mixes German separators with the yen symbol, and
// whatever the program writes must still read back.
class LocaleMixedCategoriesTest : public QObject
{
    Q_OBJECT

private slots:
    void systemLocaleMixesCategories();
    void currencyReadsBack_data();
    void currencyReadsBack();
    void qtCurrencyReadsBack();
};

void LocaleMixedCategoriesTest::systemLocaleMixesCategories()
{
    const QLocale system = QLocale::system();
    QCOMPARE(system.decimalPoint(), u","_qs);
    QCOMPARE(system.groupSeparator(), u"."_qs);
    QCOMPARE(system.currencySymbol(), u"￥"_qs);
    // LocaleNumbers is built without a locale below, so the default has to be the system locale.
    QCOMPARE(QLocale(), system);
}

void LocaleMixedCategoriesTest::currencyReadsBack_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("zero") << "0";
    QTest::newRow("a whole amount") << "995";
    QTest::newRow("a half") << "0.5";
    QTest::newRow("grouped thousands with cents") << "1234567.89";
    QTest::newRow("a negative half") << "-298.5";
    QTest::newRow("fifteen nines") << "999999999999999";
    QTest::newRow("thirty digits") << "123456789012345.123456789012345";
}

void LocaleMixedCategoriesTest::currencyReadsBack()
{
    QFETCH(QString, value);
    // The optional is dereferenced unchecked, so a row must hold a valid decimal written with a
    // point.
    const ExactDecimal exact = *ExactDecimal::fromString(value.toStdString());
    const LocaleNumbers numbers; // the system locale
    const QString written = numbers.currency(exact);
    QVERIFY2(written.contains(u"￥"), qPrintable(written));
    QCOMPARE(numbers.read(written), std::optional<ExactDecimal>(exact));
}

void LocaleMixedCategoriesTest::qtCurrencyReadsBack()
{
    const LocaleNumbers numbers;
    // 1995.5 has an exact binary form, so the double adds no rounding error to the comparison.
    const QString qtText = QLocale().toCurrencyString(1995.5);
    QCOMPARE(numbers.read(qtText), ExactDecimal::fromString("1995.5"));
    QCOMPARE(numbers.currency(*ExactDecimal::fromString("1995.5")), qtText);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LocaleMixedCategoriesTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "locale_mixed_categories_test.moc"
