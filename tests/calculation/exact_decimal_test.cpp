/*
 * Pins down ExactDecimal from text to value and back: which texts it reads, how it prints them,
 * and whether arithmetic, floor, ordering and digit counts are exact. Most tests are pairs in
 * which a _data slot fills a table and the slot of the same name checks one row at a time.
 * Operands and expectations are written as decimal text, so no binary floating point comes between
 * the table and the value. The last test leaves the tables and compares thousands of generated
 * operand pairs with GMP rationals, using helpers from the discount oracle.
 */
#include "discount_oracle.h"
#include "exact_decimal.h"

#include <QTest>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

using velkor::ExactDecimal;

namespace {

// For operands that are meant to be readable. A text that fromString refuses aborts the run here,
// so tests of the parser itself call fromString directly and get an ordinary failure.
ExactDecimal parsed(const QString &text)
{
    const std::optional<ExactDecimal> value = ExactDecimal::fromString(text.toStdString());
    if (!value) {
        qFatal("test data is not a canonical number: %s", qPrintable(text));
    }
    return *value;
}

// Returns a QString so that QCOMPARE can show both the actual and the expected digits when they
// differ.
QString printed(const ExactDecimal &value)
{
    return QString::fromStdString(value.toString());
}

} // namespace

// Has no members, so the slots share no state. The order roughly follows dependence: the
// arithmetic tests rely on the parsing and printing that the first slots check.
class ExactDecimalTest : public QObject
{
    Q_OBJECT

private slots:
    void parsesCanonicalText_data();
    void parsesCanonicalText();
    void refusesOtherText_data();
    void refusesOtherText();
    void refusesEmbeddedNul();
    void readsMegabyteTexts();
    void printsIntegers_data();
    void printsIntegers();
    void addsSubtractsAndMultiplies_data();
    void addsSubtractsAndMultiplies();
    void dividesByPowerOfTen_data();
    void dividesByPowerOfTen();
    void refusesNegativePowerOfTen();
    void floors_data();
    void floors();
    void compares_data();
    void compares();
    void countsDigits_data();
    void countsDigits();
    void agreesWithRationalArithmeticOnRandomOperands();
};

// Each value has one printed form: no leading zeros except a single 0 before the point, no
// trailing fraction zeros, no bare point and no minus on zero. Input may break these rules, so
// "00.0100" reads as 0.01 and "-.5" prints as -0.5.
void ExactDecimalTest::parsesCanonicalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("printed");

    QTest::newRow("a whole number reads as itself") << "995"
                                                    << "995";
    QTest::newRow("a negative number keeps its sign") << "-42"
                                                      << "-42";
    QTest::newRow("zero prints as 0") << "0"
                                      << "0";
    // Zero carries no sign. If it did, -0 and 0 would print differently and compare as different
    // values.
    QTest::newRow("minus zero is zero") << "-0"
                                        << "0";
    QTest::newRow("minus zero with fraction zeros is zero") << "-0.000"
                                                            << "0";
    QTest::newRow("leading zeros are dropped") << "000123"
                                               << "123";
    QTest::newRow("all zeros are zero") << "0000"
                                        << "0";
    QTest::newRow("trailing fraction zeros are dropped") << "1.50"
                                                         << "1.5";
    QTest::newRow("a point with zeros only is a whole number") << "7.000"
                                                               << "7";
    QTest::newRow("a bare leading point is allowed") << ".5"
                                                     << "0.5";
    QTest::newRow("a bare leading point with a sign is allowed") << "-.5"
                                                                 << "-0.5";
    QTest::newRow("a bare trailing point is allowed") << "5."
                                                      << "5";
    QTest::newRow("leading and trailing zeros around a small fraction") << "00.0100"
                                                                        << "0.01";
    // The row names call a group of nine decimal digits a limb. This row and the next ones sit on
    // either side of such a boundary, where a digit may be dropped or not padded.
    QTest::newRow("nine nines fill one limb") << "999999999"
                                              << "999999999";
    QTest::newRow("ten digits cross a limb boundary") << "1000000000"
                                                      << "1000000000";
    QTest::newRow("nine fraction digits") << "0.000000001"
                                          << "0.000000001";
    QTest::newRow("ten fraction digits with a trailing zero") << "0.0000000010"
                                                              << "0.000000001";
    QTest::newRow("many digits on both sides")
        << "123456789012345678901234567890.123456789012345678901"
        << "123456789012345678901234567890.123456789012345678901";
    // In groups of nine the fraction is 000000000, 000000001, 000000000. The last group must go,
    // but the first is just as zero and has to stay, or the value would become 1.000000001.
    QTest::newRow("a fraction ending in a zero limb keeps its digits")
        << "1.000000000000000001000000000"
        << "1.000000000000000001";
}

void ExactDecimalTest::parsesCanonicalText()
{
    QFETCH(QString, text);
    QFETCH(QString, printed);

    // Calls fromString directly, since parsed() would abort the program where this should fail a
    // single row.
    const std::optional<ExactDecimal> value = ExactDecimal::fromString(text.toStdString());
    QVERIFY(value.has_value());
    // The leading :: is needed because QFETCH has declared a local QString called printed, which
    // hides the helper function.
    QCOMPARE(::printed(*value), printed);
    // The printed form is canonical too and reads back to the same value.
    QCOMPARE(ExactDecimal::fromString(printed.toStdString()), value);
}

// The accepted grammar is an optional minus, ASCII digits and at most one point, with at least one
// digit somewhere. The rows cover forms that other number parsers take, such as a plus sign,
// surrounding blanks, exponents, hexadecimal, inf and nan.
void ExactDecimalTest::refusesOtherText_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("the empty text") << "";
    QTest::newRow("a lone minus") << "-";
    QTest::newRow("a lone point") << ".";
    QTest::newRow("a minus and a point") << "-.";
    QTest::newRow("a plus sign") << "+1";
    QTest::newRow("two minus signs") << "--1";
    QTest::newRow("a trailing minus") << "1-";
    QTest::newRow("a minus after the point") << "1.-5";
    QTest::newRow("a leading blank") << " 1";
    QTest::newRow("a trailing blank") << "1 ";
    QTest::newRow("a tab") << "\t1";
    QTest::newRow("a grouping comma") << "1,000";
    QTest::newRow("a decimal comma") << "1,5";
    QTest::newRow("two points") << "1.2.3";
    QTest::newRow("two adjacent points") << "1..2";
    QTest::newRow("an exponent") << "1e5";
    QTest::newRow("an upper-case exponent") << "1E5";
    QTest::newRow("a hexadecimal prefix") << "0x10";
    QTest::newRow("an underscore separator") << "1_000";
    // toStdString() encodes as UTF-8, so each of these digits arrives as several non-ASCII bytes,
    // although Unicode counts them as decimal digits.
    QTest::newRow("full-width digits") << QStringLiteral("１２");
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("٣");
    QTest::newRow("the word inf") << "inf";
    QTest::newRow("the word nan") << "nan";
    QTest::newRow("a currency symbol") << QStringLiteral("￥995");
}

void ExactDecimalTest::refusesOtherText()
{
    QFETCH(QString, text);

    QCOMPARE(ExactDecimal::fromString(text.toStdString()), std::nullopt);
}

// Shows that the length of the view decides where the text ends, not a terminating NUL. This
// cannot be a table row of plain literals, as those would be cut at the NUL and read as a valid
// "1".
void ExactDecimalTest::refusesEmbeddedNul()
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the NUL as part of the view, which is two characters long here.
    QCOMPARE(ExactDecimal::fromString("1\0"sv), std::nullopt);
    // An octal escape takes at most three digits, so \000 is the NUL and the 2 after it is a
    // separate character. With "\02" the text would hold the single control character 2 instead.
    QCOMPARE(ExactDecimal::fromString("1\0002"sv), std::nullopt);
}

// Covers texts of 1,048,576 digits and more, which must be read and printed without losing any
// digit or hitting a length limit.
void ExactDecimalTest::readsMegabyteTexts()
{
    constexpr std::size_t kMegabyte = 1 << 20;

    std::string digits;
    // The digits run 1 to 9 and start again, with no zero among them. Normalising therefore has
    // nothing to strip, and the printed text must equal the input.
    for (std::size_t i = 0; i < kMegabyte; ++i) {
        digits += static_cast<char>('1' + i % 9);
    }
    const std::optional<ExactDecimal> whole = ExactDecimal::fromString(digits);
    QVERIFY(whole.has_value());
    QVERIFY(whole->toString() == digits);
    QCOMPARE(whole->integerDigitCount(), static_cast<int>(kMegabyte));

    std::string withPoint = digits;
    // The point goes in after 349,525 digits, which leaves 699,051 behind it. The last digit is
    // not zero, so all of them count as fraction digits.
    withPoint.insert(kMegabyte / 3, 1, '.');
    const std::optional<ExactDecimal> fraction = ExactDecimal::fromString("-" + withPoint);
    QVERIFY(fraction.has_value());
    QVERIFY(fraction->toString() == "-" + withPoint);
    QCOMPARE(fraction->fractionDigitCount(), static_cast<int>(kMegabyte - kMegabyte / 3));

    // Long runs of zeros on either side must vanish when they do not affect the value, and stay
    // when they do: in "0.", the zeros and a final 1, all 1,048,577 places are significant.
    const std::string zeros(kMegabyte, '0');
    QCOMPARE(ExactDecimal::fromString(zeros + "7")->toString(), std::string("7"));
    QCOMPARE(ExactDecimal::fromString("7." + zeros)->toString(), std::string("7"));
    QCOMPARE(ExactDecimal::fromString("-" + zeros + "." + zeros)->toString(), std::string("0"));
    QCOMPARE(ExactDecimal::fromString("0." + zeros + "1")->fractionDigitCount(),
             static_cast<int>(kMegabyte + 1));
    // The invalid character comes last, so a parser that stopped early or returned what it had
    // read so far would be caught.
    QCOMPARE(ExactDecimal::fromString(zeros + "x"), std::nullopt);
}

void ExactDecimalTest::printsIntegers_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("printed");

    // The braces make each literal a qint64. Qt Test checks the type of streamed data against the
    // column, and a plain 0 would be an int.
    QTest::newRow("zero") << qint64{0} << "0";
    QTest::newRow("one") << qint64{1} << "1";
    QTest::newRow("minus one") << qint64{-1} << "-1";
    // The lower nine digits are 000000001. Printed without padding, the value would shrink to 11.
    QTest::newRow("a limb and a bit") << qint64{1'000'000'001} << "1000000001";
    QTest::newRow("the largest 64-bit value")
        << std::numeric_limits<qint64>::max() << "9223372036854775807";
    // The magnitude, 9223372036854775808, does not fit a signed 64-bit integer, so negating the
    // value in that type would overflow.
    QTest::newRow("the most negative 64-bit value")
        << std::numeric_limits<qint64>::min() << "-9223372036854775808";
}

void ExactDecimalTest::printsIntegers()
{
    QFETCH(qint64, value);
    QFETCH(QString, printed);

    const ExactDecimal decimal = ExactDecimal::fromInteger(value);
    QCOMPARE(::printed(decimal), printed);
    QCOMPARE(decimal, parsed(printed));
}

// Each row gives one pair of operands with its sum, its difference a - b and its product, so
// signs, carries and scales are tried on all three operations.
void ExactDecimalTest::addsSubtractsAndMultiplies_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("sum");
    QTest::addColumn<QString>("difference");
    QTest::addColumn<QString>("product");

    QTest::newRow("tenths that binary fractions cannot hold") << "0.1"
                                                              << "0.2"
                                                              << "0.3"
                                                              << "-0.1"
                                                              << "0.02";
    QTest::newRow("a carry across a limb") << "999999999"
                                           << "1"
                                           << "1000000000"
                                           << "999999998"
                                           << "999999999";
    // Adding -1 turns the sum into a subtraction that borrows through nine zeros, while the
    // difference becomes an addition.
    QTest::newRow("a borrow across a limb") << "1000000000"
                                            << "-1"
                                            << "999999999"
                                            << "1000000001"
                                            << "-1000000000";
    QTest::newRow("opposite signs cancel to plain zero") << "-5.5"
                                                         << "5.5"
                                                         << "0"
                                                         << "-11"
                                                         << "-30.25";
    QTest::newRow("a negative and a smaller positive") << "-5"
                                                       << "3"
                                                       << "-2"
                                                       << "-8"
                                                       << "-15";
    // 0.5 * 0.2 is 0.10 when the fraction digits of both operands are added up, and must be
    // normalised to 0.1.
    QTest::newRow("a product with a trailing zero drops it") << "0.5"
                                                             << "0.2"
                                                             << "0.7"
                                                             << "0.3"
                                                             << "0.1";
    QTest::newRow("a product that becomes whole") << "2.5"
                                                  << "4"
                                                  << "6.5"
                                                  << "-1.5"
                                                  << "10";
    QTest::newRow("two negatives multiply to a positive") << "-0.5"
                                                          << "-0.5"
                                                          << "-1"
                                                          << "0"
                                                          << "0.25";
    QTest::newRow("a negative times zero is plain zero") << "-7"
                                                         << "0"
                                                         << "-7"
                                                         << "-7"
                                                         << "0";
    // The operands have 0 and 20 fraction digits. They have to be brought to a common scale before
    // adding, and the difference borrows through all twenty places.
    QTest::newRow("scales far apart") << "1"
                                      << "0.00000000000000000001"
                                      << "1.00000000000000000001"
                                      << "0.99999999999999999999"
                                      << "0.00000000000000000001";
    QTest::newRow("thirty-digit operands")
        << "123456789012345678901234567890"
        << "987654321098765432109876543210"
        << "1111111110111111111011111111100"
        << "-864197532086419753208641975320"
        << "121932631137021795226185032733622923332237463801111263526900";
    // The fractions have 21 and 30 digits. The sum subtracts one unit in the 30th place, which
    // turns the last 1 of the longer number into 0 followed by nine nines. The product only moves
    // the point by thirty places.
    QTest::newRow("long fractions")
        << "123456789012345678901234567890.123456789012345678901"
        << "-0.000000000000000000000000000001"
        << "123456789012345678901234567890.123456789012345678900999999999"
        << "123456789012345678901234567890.123456789012345678901000000001"
        << "-0.123456789012345678901234567890123456789012345678901";
}

void ExactDecimalTest::addsSubtractsAndMultiplies()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, sum);
    QFETCH(QString, difference);
    QFETCH(QString, product);

    const ExactDecimal x = parsed(a);
    const ExactDecimal y = parsed(b);
    QCOMPARE(printed(x + y), sum);
    QCOMPARE(printed(y + x), sum);
    QCOMPARE(printed(x - y), difference);
    // Swapping the operands must flip the sign and nothing else. For equal operands this also
    // checks that negating zero still prints 0.
    QCOMPARE(printed(y - x), printed(-(x - y)));
    QCOMPARE(printed(x * y), product);
    QCOMPARE(printed(y * x), product);
    // Results are normalised, so they compare equal to the parsed expectation.
    QCOMPARE(x + y, parsed(sum));
    QCOMPARE(x - y, parsed(difference));
    QCOMPARE(x * y, parsed(product));
    // Adding and then taking away the same number gives back exactly x, even with scales far
    // apart, where rounding arithmetic would lose the smaller operand.
    QCOMPARE((x + y) - y, x);
}

// Dividing by 10^power moves the point to the left, so the result is exact. 99.5 with power 1
// gives 9.95, and 100 with power 2 gives 1.00, which is normalised to 1.
void ExactDecimalTest::dividesByPowerOfTen_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("power");
    QTest::addColumn<QString>("quotient");

    QTest::newRow("seven hundredths") << "7" << 2 << "0.07";
    QTest::newRow("power zero changes nothing") << "5.25" << 0 << "5.25";
    QTest::newRow("a whole quotient stays whole") << "100" << 2 << "1";
    QTest::newRow("trailing zeros are absorbed") << "1500" << 1 << "150";
    QTest::newRow("a negative value") << "-3" << 1 << "-0.3";
    QTest::newRow("zero stays zero") << "0" << 5 << "0";
    QTest::newRow("a whole limb moves behind the point") << "123456789" << 9 << "0.123456789";
    QTest::newRow("twenty places") << "1" << 20 << "0.00000000000000000001";
    QTest::newRow("a fraction moves further") << "99.5" << 1 << "9.95";
}

void ExactDecimalTest::dividesByPowerOfTen()
{
    QFETCH(QString, value);
    QFETCH(int, power);
    QFETCH(QString, quotient);

    const ExactDecimal result = parsed(value).dividedByPowerOfTen(power);
    QCOMPARE(printed(result), quotient);
    QCOMPARE(result, parsed(quotient));
}

// The two errors are distinct: a negative power is an invalid argument, while a power that is
// valid in itself can still push the number of places out of range.
void ExactDecimalTest::refusesNegativePowerOfTen()
{
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, parsed("1").dividedByPowerOfTen(-1));
    // 0.1 already has one fraction digit. Moving it by the largest int would take one place more
    // than an int can count, which must throw and not wrap to a negative count.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                             parsed("0.1").dividedByPowerOfTen(std::numeric_limits<int>::max()));
}

// The floor goes towards minus infinity, so a negative value with any fraction drops to the next
// lower whole number: -3.5 gives -4 and -0.000000001 gives -1. Whole numbers stay as they are on
// both sides of zero.
void ExactDecimalTest::floors_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("floor");

    QTest::newRow("a positive half goes down") << "3.5"
                                               << "3";
    QTest::newRow("a negative half goes further down") << "-3.5"
                                                       << "-4";
    QTest::newRow("minus a half is minus one") << "-0.5"
                                               << "-1";
    QTest::newRow("a half is zero") << "0.5"
                                    << "0";
    QTest::newRow("a whole number is itself") << "4"
                                              << "4";
    QTest::newRow("a negative whole number is itself") << "-4"
                                                       << "-4";
    QTest::newRow("zero is zero") << "0"
                                  << "0";
    QTest::newRow("a tiny negative fraction is minus one") << "-0.000000001"
                                                           << "-1";
    QTest::newRow("nearly one is zero") << "0.999999999999999999"
                                        << "0";
    QTest::newRow("nine nines and a fraction") << "999999999.999999999"
                                               << "999999999";
    // Cutting the fraction leaves -999999999, and the step down then needs a tenth digit, so the
    // carry has to extend the number.
    QTest::newRow("a negative floor carries into a new limb") << "-999999999.5"
                                                              << "-1000000000";
    QTest::newRow("a fraction spanning limbs") << "1234567890123.000000000001"
                                               << "1234567890123";
    QTest::newRow("a negative fraction spanning limbs") << "-1234567890123.000000000001"
                                                        << "-1234567890124";
}

void ExactDecimalTest::floors()
{
    QFETCH(QString, value);
    QFETCH(QString, floor);

    const ExactDecimal result = parsed(value).floor();
    QCOMPARE(printed(result), floor);
    // Together these three checks define the floor without the table: the one whole number r with
    // r <= value < r + 1.
    QVERIFY(result.isInteger());
    QVERIFY(result <= parsed(value));
    QVERIFY(parsed(value) < result + ExactDecimal::fromInteger(1));
}

// The sign of order tells how a stands to b: -1 for less, 0 for equal and 1 for greater.
void ExactDecimalTest::compares_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");

    QTest::newRow("one is less than two") << "1"
                                          << "2" << -1;
    QTest::newRow("minus one is less than one") << "-1"
                                                << "1" << -1;
    QTest::newRow("minus two is less than minus one") << "-2"
                                                      << "-1" << -1;
    QTest::newRow("minus zero equals zero") << "-0"
                                            << "0" << 0;
    QTest::newRow("a trailing zero does not matter") << "0.1"
                                                     << "0.10" << 0;
    QTest::newRow("ten is more than nearly ten") << "10"
                                                 << "9.99999" << 1;
    QTest::newRow("a tiny positive is more than zero") << "0.001"
                                                       << "0" << 1;
    QTest::newRow("a tiny negative is less than zero") << "-0.001"
                                                       << "0" << -1;
    QTest::newRow("a limb beats a fraction below it") << "1000000000"
                                                      << "999999999.9" << 1;
    // Without their scales both fractions are just the digit 5, so the digits must be aligned at
    // the point before they are compared.
    QTest::newRow("a half is more than a twentieth") << "0.5"
                                                     << "0.05" << 1;
    // 123.45 has fewer digits but is the larger number. The next row negates both values, which
    // must reverse the result.
    QTest::newRow("a long tail decides") << "123.45"
                                         << "123.449999999999999999" << 1;
    QTest::newRow("a long negative tail decides") << "-123.45"
                                                  << "-123.449999999999999999" << -1;
}

void ExactDecimalTest::compares()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);

    const ExactDecimal x = parsed(a);
    const ExactDecimal y = parsed(b);
    // Turns the int column into the type that <=> is compared with below.
    const std::strong_ordering expected = order < 0   ? std::strong_ordering::less
                                          : order > 0 ? std::strong_ordering::greater
                                                      : std::strong_ordering::equal;
    QVERIFY((x <=> y) == expected);
    // 0 <=> o reverses an ordering o, so this demands that swapping the operands turns less into
    // greater and leaves equal alone.
    QVERIFY((y <=> x) == (0 <=> (x <=> y)));
    // == and != are checked on their own because a class can define == separately from <=>, and
    // the two could then disagree.
    QCOMPARE(x == y, order == 0);
    QCOMPARE(x != y, order != 0);
}

// Counts refer to the normalised value and not to the text: 0.50 has one fraction digit, and 007
// has one integer digit. A zero before the point counts as one integer digit, so that count is at
// least 1 in these rows.
void ExactDecimalTest::countsDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("integerDigits");
    QTest::addColumn<int>("fractionDigits");
    QTest::addColumn<bool>("isInteger");
    QTest::addColumn<bool>("isNegative");

    QTest::newRow("a half written with a trailing zero") << "0.50" << 1 << 1 << false << false;
    QTest::newRow("leading zeros do not count") << "007" << 1 << 0 << true << false;
    QTest::newRow("zero has one digit") << "0" << 1 << 0 << true << false;
    QTest::newRow("minus zero is not negative") << "-0" << 1 << 0 << true << false;
    QTest::newRow("three and three") << "123.456" << 3 << 3 << false << false;
    QTest::newRow("a negative amount") << "-1234567890.1" << 10 << 1 << false << true;
    QTest::newRow("a small fraction") << "0.000001" << 1 << 6 << false << false;
    // These two values are one digit over fifteen on either side of the point, and the discount
    // tests expect both to be refused as amounts.
    QTest::newRow("sixteen integer digits") << "1000000000000000" << 16 << 0 << true << false;
    QTest::newRow("sixteen fraction digits") << "0.0000000000000001" << 1 << 16 << false << false;
}

void ExactDecimalTest::countsDigits()
{
    QFETCH(QString, text);
    QFETCH(int, integerDigits);
    QFETCH(int, fractionDigits);
    QFETCH(bool, isInteger);
    QFETCH(bool, isNegative);

    const ExactDecimal value = parsed(text);
    QCOMPARE(value.integerDigitCount(), integerDigits);
    QCOMPARE(value.fractionDigitCount(), fractionDigits);
    QCOMPARE(value.isInteger(), isInteger);
    QCOMPARE(value.isNegative(), isNegative);
}

// Random operands of up to 40 digits on each side of the point, so that
// carries, borrows and the alignment of scales cross many limb boundaries,
// checked against GMP's rationals.
void ExactDecimalTest::agreesWithRationalArithmeticOnRandomOperands()
{
    // The fixed seed repeats the same operands on each run with a given standard library, so a
    // failure can be reproduced. The distributions are not specified bit for bit, so another
    // library may draw different ones.
    std::mt19937 generator(20240611);
    const auto randomText = [&generator] {
        std::uniform_int_distribution<int> length(0, 40);
        std::uniform_int_distribution<int> digit(0, 9);
        // Runs of nines and zeros are where carries and borrows go wrong.
        std::uniform_int_distribution<int> style(0, 3);
        // Drawn once per operand, so a run covers its whole length: 0 gives nines, 1 gives zeros,
        // and 2 or 3 give random digits. With 3 integer and 2 fraction digits the first two kinds
        // yield 1999.99 and 1000.00.
        const int kind = style(generator);
        const auto nextDigit = [&] {
            return static_cast<char>('0' + (kind == 0 ? 9 : kind == 1 ? 0 : digit(generator)));
        };
        std::string text = generator() % 2 == 0 ? "-" : "";
        const int integerDigits = length(generator);
        const int fractionDigits = length(generator);
        // The leading 1 means that there is a digit before the point even when integerDigits is 0,
        // and that no operand is zero or starts with a zero.
        text += '1';
        for (int i = 0; i < integerDigits; ++i) {
            text += nextDigit();
        }
        // With no fraction digits the point is left out and the operand is a whole number.
        if (fractionDigits > 0) {
            text += '.';
            for (int i = 0; i < fractionDigits; ++i) {
                text += nextDigit();
            }
        }
        return text;
    };

    for (int round = 0; round < 5000; ++round) {
        const std::string a = randomText();
        const std::string b = randomText();
        // The rationals are built from the same text and not from the ExactDecimal values, so a
        // parsing error shows up as a mismatch instead of affecting both sides.
        const mpq_class x = velkor::test::rationalFromText(a);
        const mpq_class y = velkor::test::rationalFromText(b);

        const ExactDecimal p = parsed(QString::fromStdString(a));
        const ExactDecimal q = parsed(QString::fromStdString(b));
        // Serves as the failure message, so that a failed check names the two operands that caused
        // it.
        const QByteArray operands = QByteArray::fromStdString(a + " and " + b);
        // The results are compared as text, which checks the value and its normalised form at
        // once. Operands such as 1000.00 make trailing zeros common here.
        QVERIFY2((p + q).toString() == velkor::test::decimalText(x + y), operands);
        QVERIFY2((p - q).toString() == velkor::test::decimalText(x - y), operands);
        QVERIFY2((p * q).toString() == velkor::test::decimalText(x * y), operands);
        QVERIFY2(p.floor().toString() == velkor::test::floorOf(x).get_str(), operands);
        // cmp returns an int of which only the sign has a meaning. Comparing it with 0 by <=>
        // turns that sign into a strong_ordering, which can be set against the one from
        // ExactDecimal.
        QVERIFY2((p <=> q) == (cmp(x, y) <=> 0), operands);
    }
}

// The generated main() sets up no application object. The moc output is included below it because
// the class with Q_OBJECT exists only in this source file.
QTEST_APPLESS_MAIN(ExactDecimalTest)
#include "exact_decimal_test.moc"
