// Cost of one discount computation, from parsing the field texts to printing
// the results, for typical and for extreme inputs.

#include "discount.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

struct Case
{
    const char *name;
    std::string amount;
    velkor::DiscountMethod method;
    std::string rate;
};

// Repeats the computation for at least a fifth of a second and returns the
// average time per run in microseconds.
double microsecondsPerRun(const Case &c)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long long runs = 0;
    std::size_t printed = 0;
    for (;;) {
        const auto amount = velkor::ExactDecimal::fromString(c.amount);
        const auto rate = velkor::ExactDecimal::fromString(c.rate);
        const auto result =
            velkor::computeDiscount(*amount, c.method, *rate, velkor::RoundingRule::HalfUp);
        printed += result->afterDiscount.toString().size() + result->discount.toString().size();
        ++runs;
        const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
        if (elapsed.count() >= 200'000.0 && runs >= 3) {
            if (printed == 0) {
                std::puts("nothing printed");
            }
            return elapsed.count() / static_cast<double>(runs);
        }
    }
}

} // namespace

int main()
{
    const Case cases[] = {
        {"995 at 3 tenths", "995", velkor::DiscountMethod::Tenths, "3"},
        {"990 at 15 per cent", "990", velkor::DiscountMethod::PerCent, "15"},
        {"15 + 15 digit amount at 12.5 per cent", "123456789012345.123456789012345",
         velkor::DiscountMethod::PerCent, "12.5"},
        {"995 at a 100 000-digit rate", "995", velkor::DiscountMethod::PerCent,
         "12." + std::string(99'998, '7')},
        {"15 + 15 digit amount at a 100 000-digit rate", "123456789012345.123456789012345",
         velkor::DiscountMethod::PerCent, "12." + std::string(99'998, '7')},
        {"995 at a megabyte-long rate", "995", velkor::DiscountMethod::PerCent,
         "12." + std::string((1 << 20) - 3, '7')},
    };
    for (const Case &c : cases) {
        std::printf("%-48s %12.3f us\n", c.name, microsecondsPerRun(c));
    }
    return 0;
}
