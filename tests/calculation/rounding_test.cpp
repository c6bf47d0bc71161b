/*
 * Runs exact decimals through rounding to whole numbers, where a tie goes to the even neighbour,
 * and through the variant that narrows the result to 32 bits. One table feeds both: a row gives
 * the input, the rounded text and whether that text fits. Inputs stay text until ExactDecimal
 * parses them, so no binary floating point can blur a digit near a tie.
 */
#include "rounding.h"

#include <QTest>

#include <cstdint>
#include <optional>

using velkor::ExactDecimal;

class RoundingTest : public QObject
{
    Q_OBJECT

private slots:
    void roundsHalfToEven_data();
    void roundsHalfToEven();
};

void RoundingTest::roundsHalfToEven_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("rounded");
    QTest::addColumn<bool>("fitsInt32");

    const auto row = [](const char *name, const char *value, const char *rounded, bool fits) {
        QTest::newRow(name) << QString(value) << QString(rounded) << fits;
    };
    row("2.5 goes to the even 2", "2.5", "2", true);
    row("3.5 goes to the even 4", "3.5", "4", true);
    row("-2.5 goes to the even -2", "-2.5", "-2", true);
    row("-3.5 goes to the even -4", "-3.5", "-4", true);
    row("-0.5 goes to 0", "-0.5", "0", true);
    row("-0.6 goes to -1", "-0.6", "-1", true);
    row("a digit past the half rounds up", "2.5000000000000000001", "3", true);
    row("a digit short of the half rounds down", "2.4999999999999999999", "2", true);
    row("a whole number stays", "-7", "-7", true);
    row("a half beyond 64 bits still finds the even neighbour", "12345678901234567891.5",
        "12345678901234567892", false);
    row("the half below the largest value goes down into range", "2147483646.5", "2147483646",
        true);
    row("the half above the largest value goes to the even value outside", "2147483647.5",
        "2147483648", false);
    // The range is judged after rounding: -2147483648.5 lies below the smallest value, but its
    // even neighbour -2147483648 is inside the range.
    row("the half below the smallest value goes to the even smallest", "-2147483648.5",
        "-2147483648", true);
    row("one below the smallest value does not fit", "-2147483649", "-2147483649", false);
}

void RoundingTest::roundsHalfToEven()
{
    QFETCH(QString, value);
    QFETCH(QString, rounded);
    QFETCH(bool, fitsInt32);

    const ExactDecimal input = ExactDecimal::fromString(value.toStdString()).value();
    QCOMPARE(QString::fromStdString(velkor::roundHalfEven(input).toString()), rounded);
    // toInt() runs only for rows that fit; for 2147483648 it would fail and give 0, so such rows
    // expect an empty optional.
    const std::optional<std::int32_t> expected =
        fitsInt32 ? std::optional<std::int32_t>(rounded.toInt()) : std::nullopt;
    QCOMPARE(velkor::roundHalfEvenToInt32(input), expected);
}

QTEST_APPLESS_MAIN(RoundingTest)
#include "rounding_test.moc"
