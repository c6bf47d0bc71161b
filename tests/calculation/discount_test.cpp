/*
 * Checks the amount left after a discount, and the discount itself, against worked figures that
 * must match to the last digit. Qt Test calls a slot ending in _data first and then runs the slot
 * of the same name once per row, so each pair must agree on column names and types. Numbers travel
 * as text: parsed() turns them into ExactDecimal, computeDiscount works on them, and toString() is
 * compared with the expected digits. An empty result stands for a refused amount. Two of the tests
 * put their inputs through the rational oracle as well.
 */
#include "discount.h"
#include "discount_oracle.h"

#include <QTest>

#include <string>

using velkor::computeDiscount;
using velkor::DiscountMethod;
using velkor::ExactDecimal;
using velkor::RoundingRule;

// Registers the enums with Qt's meta-type system so that they can be column types in addColumn and
// QFETCH. The macro specialises a Qt template, so it has to stay outside any namespace.
Q_DECLARE_METATYPE(velkor::DiscountMethod)
Q_DECLARE_METATYPE(velkor::RoundingRule)

namespace {

constexpr auto Tenths = DiscountMethod::Tenths;
constexpr auto PerCent = DiscountMethod::PerCent;
constexpr auto HalfUp = RoundingRule::HalfUp;
constexpr auto Truncate = RoundingRule::Truncate;

// Stops the whole program on a malformed number, because that is an error in a test table and not
// a result to report. Dereferencing the empty optional instead would be undefined behaviour.
ExactDecimal parsed(const std::string &text)
{
    const std::optional<ExactDecimal> value = ExactDecimal::fromString(text);
    if (!value) {
        qFatal("test data is not a canonical number: %s", text.c_str());
    }
    return *value;
}

} // namespace

// Holds no members, so no slot depends on what another one did and each can be run alone by name.
class DiscountTest : public QObject
{
    Q_OBJECT

private slots:
    void computesExactDiscount_data();
    void computesExactDiscount();
    void limitsAmountDigits_data();
    void limitsAmountDigits();
    void keepsEveryDigitOfLongRates_data();
    void keepsEveryDigitOfLongRates();
    void handlesHugeWholeRates();
};

// With A the amount and R the rate, A - A * R / 10 is left for tenths and A - A * R / 100 for per
// cent. That is brought to a whole number D, and the discount is A - D, so the discount absorbs
// the rounding. For 995 at 3 tenths 696.5 is left: half up gives 697 and 298, truncation 696 and
// 299.
void DiscountTest::computesExactDiscount_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<DiscountMethod>("method");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<RoundingRule>("rounding");
    QTest::addColumn<QString>("afterDiscount");
    QTest::addColumn<QString>("discount");

    QTest::newRow("995 at 3 tenths rounds 696.5 up to 697")
        << "995" << Tenths << "3" << HalfUp << "697"
        << "298";
    QTest::newRow("995 at 3 tenths truncates 696.5 to 696")
        << "995" << Tenths << "3" << Truncate << "696"
        << "299";
    QTest::newRow("990 at 15 per cent rounds 841.5 up to 842")
        << "990" << PerCent << "15" << HalfUp << "842"
        << "148";
    QTest::newRow("990 at 15 per cent truncates 841.5 to 841")
        << "990" << PerCent << "15" << Truncate << "841"
        << "149";
    QTest::newRow("7 at 50 per cent rounds 3.5 up to 4") << "7" << PerCent << "50" << HalfUp << "4"
                                                         << "3";
    QTest::newRow("7 at 50 per cent truncates 3.5 to 3")
        << "7" << PerCent << "50" << Truncate << "3"
        << "4";
    QTest::newRow("14 at 50 per cent truncates to exactly 7")
        << "14" << PerCent << "50" << Truncate << "7"
        << "7";
    QTest::newRow("7 at 100 per cent truncates to 0, not -1")
        << "7" << PerCent << "100" << Truncate << "0"
        << "7";
    QTest::newRow("7 at 100 per cent rounds to 0") << "7" << PerCent << "100" << HalfUp << "0"
                                                   << "7";
    // 125 * (1 - 0.88) is exactly 15, so an intermediate value even slightly too small would
    // truncate to 14.
    QTest::newRow("125 at 8.8 tenths truncates to exactly 15")
        << "125" << Tenths << "8.8" << Truncate << "15"
        << "110";
    QTest::newRow("166 at 7.5 tenths rounds 41.5 up to 42")
        << "166" << Tenths << "7.5" << HalfUp << "42"
        << "124";
    QTest::newRow("166 at 7.5 tenths truncates 41.5 to 41")
        << "166" << Tenths << "7.5" << Truncate << "41"
        << "125";
    QTest::newRow("10 at 10 tenths rounds to 0") << "10" << Tenths << "10" << HalfUp << "0"
                                                 << "10";
    QTest::newRow("10 at 10 tenths truncates to 0") << "10" << Tenths << "10" << Truncate << "0"
                                                    << "10";
    QTest::newRow("333 at 10 tenths leaves nothing") << "333" << Tenths << "10" << Truncate << "0"
                                                     << "333";
    QTest::newRow("333 at 100 per cent leaves nothing")
        << "333" << PerCent << "100" << HalfUp << "0"
        << "333";
    QTest::newRow("a zero rate leaves the amount") << "995" << Tenths << "0" << HalfUp << "995"
                                                   << "0";
    QTest::newRow("a zero amount stays zero") << "0" << PerCent << "35" << Truncate << "0"
                                              << "0";
    QTest::newRow("1 at 50 per cent rounds a half up to 1")
        << "1" << PerCent << "50" << HalfUp << "1"
        << "0";
    QTest::newRow("1 at 50 per cent truncates a half to 0")
        << "1" << PerCent << "50" << Truncate << "0"
        << "1";
    QTest::newRow("a fractional per-cent rate") << "1000" << PerCent << "12.5" << HalfUp << "875"
                                                << "125";
    // 995.5 * 0.7 = 696.85 becomes 697. D is always whole, so the .5 of the amount has to reappear
    // in the discount: 995.5 - 697 = 298.5.
    QTest::newRow("an amount with a fraction keeps it in the discount")
        << "995.5" << Tenths << "3" << HalfUp << "697"
        << "298.5";
    QTest::newRow("an amount with a fraction truncated")
        << "995.5" << Tenths << "3" << Truncate << "696"
        << "299.5";
    QTest::newRow("a price in cents at 2.5 tenths rounded")
        << "19.99" << Tenths << "2.5" << HalfUp << "15"
        << "4.99";
    QTest::newRow("a price in cents at 2.5 tenths truncated")
        << "19.99" << Tenths << "2.5" << Truncate << "14"
        << "5.99";
    // -995 * 0.7 = -696.5. Half up means floor(x + 0.5), here floor(-696) = -696, and not rounding
    // away from zero to -697.
    QTest::newRow("a negative amount rounds its half towards plus infinity")
        << "-995" << Tenths << "3" << HalfUp << "-696"
        << "-299";
    // Truncate is a floor: -696.5 goes down to -697. Cutting the fraction off would give -696 and
    // fail this row.
    QTest::newRow("a negative amount truncates towards minus infinity")
        << "-995" << Tenths << "3" << Truncate << "-697"
        << "-298";
    QTest::newRow("-7 at 50 per cent rounded") << "-7" << PerCent << "50" << HalfUp << "-3"
                                               << "-4";
    // Negative rates are accepted: 100 - 100 * (-10) / 100 = 110, and the discount 100 - 110 comes
    // out negative.
    QTest::newRow("a negative rate raises the price")
        << "100" << PerCent << "-10" << Truncate << "110"
        << "-10";
    // What is left is 699999999999999.9999999999999993. A double would already hold that as
    // 700000000000000, so the truncating row after this one shows that the tail is kept.
    QTest::newRow("the largest amount at 3 tenths rounded")
        << "999999999999999.999999999999999" << Tenths << "3" << HalfUp << "700000000000000"
        << "299999999999999.999999999999999";
    QTest::newRow("the largest amount at 3 tenths truncated")
        << "999999999999999.999999999999999" << Tenths << "3" << Truncate << "699999999999999"
        << "300000000000000.999999999999999";
    QTest::newRow("the smallest fraction at 50 per cent")
        << "0.000000000000001" << PerCent << "50" << HalfUp << "0"
        << "0.000000000000001";
    // The amount left is above zero but far below 1, so it truncates to 0 and the discount equals
    // the whole amount, just as at a full 100 per cent.
    QTest::newRow("a rate just under 100 per cent leaves a sliver that truncates")
        << "999999999999999" << PerCent << "99.9999999999999999" << Truncate << "0"
        << "999999999999999";
}

void DiscountTest::computesExactDiscount()
{
    QFETCH(QString, amount);
    QFETCH(DiscountMethod, method);
    QFETCH(QString, rate);
    QFETCH(RoundingRule, rounding);
    QFETCH(QString, afterDiscount);
    QFETCH(QString, discount);

    const ExactDecimal a = parsed(amount.toStdString());
    const std::optional<velkor::Discount> result =
        computeDiscount(a, method, parsed(rate.toStdString()), rounding);
    // QVERIFY leaves the slot on failure, so the dereferences below are reached only with a value.
    QVERIFY(result.has_value());
    QCOMPARE(QString::fromStdString(result->afterDiscount.toString()), afterDiscount);
    QCOMPARE(QString::fromStdString(result->discount.toString()), discount);
    QVERIFY(result->afterDiscount.isInteger());
    // Holds exactly, without a tolerance, because the sum of the two parts must give back the
    // amount with its fraction.
    QCOMPARE(result->afterDiscount + result->discount, a);

    // The sweeps trust the oracle, so it must agree with these figures too.
    const auto oracle =
        velkor::test::oracleDiscount(amount.toStdString(), method, rate.toStdString(), rounding);
    QVERIFY(oracle.has_value());
    QCOMPARE(QString::fromStdString(oracle->afterDiscount), afterDiscount);
    QCOMPARE(QString::fromStdString(oracle->discount), discount);
}

// Up to fifteen digits are allowed on each side of the point, counted separately, so thirty in
// total can pass. The sign does not count, and neither do zeros that leave the value unchanged.
void DiscountTest::limitsAmountDigits_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<bool>("isAccepted");

    QTest::newRow("fifteen integer digits are accepted") << "999999999999999" << true;
    QTest::newRow("sixteen integer digits are refused") << "1000000000000000" << false;
    QTest::newRow("fifteen negative integer digits are accepted") << "-999999999999999" << true;
    QTest::newRow("sixteen negative integer digits are refused") << "-1000000000000000" << false;
    QTest::newRow("fifteen fraction digits are accepted") << "0.999999999999999" << true;
    QTest::newRow("sixteen fraction digits are refused") << "0.0000000000000001" << false;
    QTest::newRow("fifteen digits on both sides are accepted")
        << "999999999999999.999999999999999" << true;
    QTest::newRow("sixteen before and fifteen after are refused")
        << "1000000000000000.999999999999999" << false;
    QTest::newRow("fifteen before and sixteen after are refused")
        << "999999999999999.9999999999999999" << false;
    QTest::newRow("leading zeros do not count") << "000000000000000000001" << true;
    QTest::newRow("trailing fraction zeros do not count") << "1.00000000000000000000" << true;
    QTest::newRow("a thousand digits are refused") << QString(1000, u'9') << false;
}

void DiscountTest::limitsAmountDigits()
{
    QFETCH(QString, amount);
    QFETCH(bool, isAccepted);

    const ExactDecimal a = parsed(amount.toStdString());
    // Whether an amount is accepted must not depend on the method or the rounding rule, so each
    // row runs through all four combinations, and the oracle has to refuse the same amounts.
    for (DiscountMethod method : {Tenths, PerCent}) {
        for (RoundingRule rounding : {HalfUp, Truncate}) {
            const std::optional<velkor::Discount> result =
                computeDiscount(a, method, parsed("3"), rounding);
            QCOMPARE(result.has_value(), isAccepted);
            QCOMPARE(velkor::test::oracleDiscount(amount.toStdString(), method, "3", rounding)
                         .has_value(),
                     isAccepted);
            // Refused rows have no value to add up; for them the two checks above are the whole
            // test.
            if (result) {
                QCOMPARE(result->afterDiscount + result->discount, a);
            }
        }
    }
}

void DiscountTest::keepsEveryDigitOfLongRates_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("rateDigits");
    QTest::addColumn<bool>("isAboveHalf");
    QTest::addColumn<RoundingRule>("rounding");
    QTest::addColumn<QString>("afterDiscount");

    // The rate is 50 per cent plus or minus one unit in its last place, so
    // only its last digit decides which side of the half D falls.
    QTest::newRow("7 at just over 50 per cent rounds down to 3")
        << "7" << 100'000 << true << HalfUp << "3";
    // At just under 50 per cent slightly more than 3.5 is left, which rounds to 4. A rate cut to
    // fewer digits could land on exactly 50 or on the wrong side of it.
    QTest::newRow("7 at just under 50 per cent rounds up to 4")
        << "7" << 100'000 << false << HalfUp << "4";
    // Here the boundary is a whole number: 8 at just over 50 per cent leaves slightly less than 4,
    // so truncation gives 3, while exactly 50 would give 4.
    QTest::newRow("8 at just over 50 per cent truncates to 3")
        << "8" << 100'000 << true << Truncate << "3";
    QTest::newRow("8 at just under 50 per cent truncates to 4")
        << "8" << 100'000 << false << Truncate << "4";
    QTest::newRow("7 at just over 50 per cent with a megabyte of digits rounds down to 3")
        << "7" << (1 << 20) << true << HalfUp << "3";
}

void DiscountTest::keepsEveryDigitOfLongRates()
{
    QFETCH(QString, amount);
    QFETCH(int, rateDigits);
    QFETCH(bool, isAboveHalf);
    QFETCH(RoundingRule, rounding);
    QFETCH(QString, afterDiscount);

    // Both forms have rateDigits digits after the point. With 3 they are 50.001 and 49.999, that
    // is 50 plus or minus 0.001. rateDigits must be at least 1, since the unsigned subtraction
    // would wrap at 0.
    const std::string rate =
        isAboveHalf ? "50." + std::string(static_cast<std::size_t>(rateDigits) - 1, '0') + "1"
                    : "49." + std::string(static_cast<std::size_t>(rateDigits), '9');
    const ExactDecimal a = parsed(amount.toStdString());
    const std::optional<velkor::Discount> result =
        computeDiscount(a, PerCent, parsed(rate), rounding);
    QVERIFY(result.has_value());
    QCOMPARE(QString::fromStdString(result->afterDiscount.toString()), afterDiscount);
    QCOMPARE(result->afterDiscount + result->discount, a);
}

void DiscountTest::handlesHugeWholeRates()
{
    // 1 - (1 / 10) * 10^100000 = 1 - 10^99999: every digit of the result is
    // kept, nothing saturates or wraps.
    const std::string rate = "1" + std::string(100'000, '0');
    const std::optional<velkor::Discount> result =
        computeDiscount(parsed("1"), Tenths, parsed(rate), Truncate);
    QVERIFY(result.has_value());
    // One power of ten goes into the division, hence 99,999 digits from 100,000 zeros. On a small
    // scale, a rate of 1000 gives 1 - 100 = -99 and a discount of 100. On failure QVERIFY prints
    // the expression and not the long strings.
    QVERIFY(result->afterDiscount.toString() == "-" + std::string(99'999, '9'));
    QVERIFY(result->discount.toString() == "1" + std::string(99'999, '0'));
}

// Supplies a main() that creates no application object, as nothing here needs an event loop. The
// moc file has to be included at the end because the Q_OBJECT class is defined in this source
// file.
QTEST_APPLESS_MAIN(DiscountTest)
#include "discount_test.moc"
