#include "discount.h"
#include "discount_oracle.h"

#include <QElapsedTimer>
#include <QTest>

#include <string>
#include <vector>

using velkor::computeDiscount;
using velkor::DiscountMethod;
using velkor::ExactDecimal;
using velkor::RoundingRule;

// Every amount and rate in a range, compared with the rational oracle.
//
// VELKOR_SWEEP_MAX_AMOUNT sets the largest amount (CI runs a slice, the long
// test the whole range up to 100 000).
//
// For the record, the same comparison for binary floating point (A / 100 * R
// in double, then floor) over the amounts 1-20 000 and the integer per-cent
// rates 0-100 finds 1 419 wrong results when rounding half up and 2 630 when
// truncating; over 1-100 000 it finds 5 814 and 10 676 (the integer tenths
// happen to come out right). Exact decimal arithmetic has none.
class DiscountSweepTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesOracleForIntegerRates();
    void matchesOracleForRatesInTenths();

private:
    struct Rate
    {
        DiscountMethod method;
        std::string text;
        ExactDecimal value;
    };

    // Compares every amount with every rate under both rounding rules and
    // reports the first few mismatches.
    void sweep(const std::vector<int> &amounts, const std::vector<Rate> &rates);

    int m_maxAmount = 100'000;
};

namespace {

ExactDecimal parsed(const std::string &text)
{
    return *ExactDecimal::fromString(text);
}

} // namespace

void DiscountSweepTest::initTestCase()
{
    const QByteArray limit = qgetenv("VELKOR_SWEEP_MAX_AMOUNT");
    if (!limit.isEmpty()) {
        bool isNumber = false;
        m_maxAmount = limit.toInt(&isNumber);
        QVERIFY2(isNumber && m_maxAmount > 0, "VELKOR_SWEEP_MAX_AMOUNT must be a positive integer");
    }
}

void DiscountSweepTest::sweep(const std::vector<int> &amounts, const std::vector<Rate> &rates)
{
    QElapsedTimer timer;
    timer.start();
    long long cases = 0;
    long long mismatches = 0;
    for (int amount : amounts) {
        const std::string amountText = std::to_string(amount);
        const ExactDecimal a = ExactDecimal::fromInteger(amount);
        for (const Rate &rate : rates) {
            for (RoundingRule rounding : {RoundingRule::HalfUp, RoundingRule::Truncate}) {
                ++cases;
                const auto actual = computeDiscount(a, rate.method, rate.value, rounding);
                const auto expected =
                    velkor::test::oracleDiscount(amountText, rate.method, rate.text, rounding);
                const bool isSame =
                    actual.has_value() == expected.has_value() &&
                    (!actual || (actual->afterDiscount.toString() == expected->afterDiscount &&
                                 actual->discount.toString() == expected->discount));
                if (isSame) {
                    continue;
                }
                if (++mismatches <= 10) {
                    qWarning("%d at %s %s (%s): got %s / %s, expected %s / %s", amount,
                             rate.text.c_str(),
                             rate.method == DiscountMethod::Tenths ? "tenths" : "per cent",
                             rounding == RoundingRule::HalfUp ? "half up" : "truncated",
                             actual ? actual->afterDiscount.toString().c_str() : "nothing",
                             actual ? actual->discount.toString().c_str() : "nothing",
                             expected ? expected->afterDiscount.c_str() : "nothing",
                             expected ? expected->discount.c_str() : "nothing");
                }
            }
        }
    }
    qInfo("%lld cases, %lld mismatches, %.1f s", cases, mismatches,
          static_cast<double>(timer.elapsed()) / 1000.0);
    QCOMPARE(mismatches, 0);
}

void DiscountSweepTest::matchesOracleForIntegerRates()
{
    std::vector<Rate> rates;
    for (int r = 0; r <= 10; ++r) {
        rates.push_back({DiscountMethod::Tenths, std::to_string(r), ExactDecimal::fromInteger(r)});
    }
    for (int r = 0; r <= 100; ++r) {
        rates.push_back({DiscountMethod::PerCent, std::to_string(r), ExactDecimal::fromInteger(r)});
    }
    std::vector<int> amounts;
    for (int a = 1; a <= m_maxAmount; ++a) {
        amounts.push_back(a);
    }
    sweep(amounts, rates);
}

void DiscountSweepTest::matchesOracleForRatesInTenths()
{
    // 0.0-100.0 per cent and 0.0-10.0 tenths in steps of 0.1, written the way
    // the fields hold them ("0.0", "12.5").
    std::vector<Rate> rates;
    for (int tenths = 0; tenths <= 1000; ++tenths) {
        const std::string text = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        rates.push_back({DiscountMethod::PerCent, text, parsed(text)});
        if (tenths <= 100) {
            rates.push_back({DiscountMethod::Tenths, text, parsed(text)});
        }
    }
    // Every small amount, then a spread over the whole range (97 is prime, so
    // the sample does not line up with the rates' denominators).
    std::vector<int> amounts;
    for (int a = 1; a <= std::min(m_maxAmount, 100); ++a) {
        amounts.push_back(a);
    }
    for (int a = 197; a <= m_maxAmount; a += 97) {
        amounts.push_back(a);
    }
    sweep(amounts, rates);
}

QTEST_APPLESS_MAIN(DiscountSweepTest)
#include "discount_sweep_test.moc"
