#pragma once

#include "exact_decimal.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velkor {

// How a field's text is read.
enum class NumberRole {
    // The amount field: the locale's decimal separator and grouping apply.
    Amount,
    // The rate fields: the key filter and the pad only ever write ".", so "."
    // is a decimal point in every locale, and the locale's own decimal
    // separator is accepted as well (2.5 is two and a half in de_DE too).
    Rate,
};

// Reading and writing numbers the way the user's locale shows them.
//
// Qt cannot read its own currency strings back (QLocale::toDouble("￥995")
// fails), and its number and money conventions may come from different
// locale categories, so the reader is built from the properties of the given
// QLocale (decimal point, group separator, currency symbol, signs, digits)
// rather than from its name. Whatever currency() writes, read() accepts and
// turns back into the same value.
//
// Full-width forms from a Japanese input method (０-９ ． ， － ＋ ￥ and the
// minus sign U+2212) count as digits and signs in every locale; its
// ideographic full stop and comma (。、) count as "." and "," where those are
// the decimal point and the group separator. Direction marks are read past;
// any other control or format character, or a lone surrogate, makes the text
// no number, unless the locale writes it in its own symbols or signs.
class LocaleNumbers
{
public:
    // QLocale() is the system locale unless a test pinned another with
    // QLocale::setDefault.
    explicit LocaleNumbers(const QLocale &locale = QLocale());

    // The numeric test and the conversion in one: nothing when the text is not
    // a number under this locale (the empty text and a lone "." are not).
    std::optional<ExactDecimal> read(QStringView text, NumberRole role = NumberRole::Amount) const;
    bool isNumeric(QStringView text, NumberRole role = NumberRole::Amount) const
    {
        return read(text, role).has_value();
    }

    // The value in the locale's currency format (symbol, grouping, usual
    // number of decimals, negative pattern), keeping any further fractional
    // digits the value has so that nothing is lost on the way back.
    QString currency(const ExactDecimal &value) const;

    // Plain form: no grouping, no symbol, no trailing zeros ("704", "296.5").
    static QString plain(const ExactDecimal &value);

    // Text to a 32-bit integer, a half rounding to the even neighbour (2.5
    // gives 2, 3.5 gives 4). Nothing when the text is not numeric or the
    // rounded value does not fit.
    std::optional<qint32> toInt32HalfEven(QStringView text) const;

    const QLocale &locale() const { return m_locale; }

private:
    // What stands around the digits of a text being read.
    struct Marks
    {
        bool isBracketed = false;
        bool isNegative = false; // a minus sign, not brackets
        bool hasSign = false;
        bool hasSymbol = false;
    };
    // The digits read, as ASCII, and how many of them stand before the
    // decimal point (npos when there is none).
    struct DigitRun
    {
        std::string digits;
        std::size_t pointAt = std::string::npos;
    };
    class Cursor; // a position in folded text

    // The constructor's steps, in order.
    void takeCurrencyPattern();
    void takeGrouping();
    void foldSeparatorsAndSigns();
    void collectCurrencySymbols();

    // read()'s steps: brackets, sign and symbol before the digits; the digits
    // with their decimal point and grouping; what may follow them.
    Marks readOpening(Cursor &cursor) const;
    DigitRun readDigits(Cursor &cursor, NumberRole role) const;
    bool readClosing(Cursor &cursor, const Marks &marks) const;

    QString localeDigits(const std::string &asciiDigits, bool isGrouped) const;

    QLocale m_locale;
    // Cached properties of m_locale, filled by the constructor.
    QString m_decimalPoint;
    QString m_groupSeparator;
    QString m_currencySymbol;
    QString m_negativeSign;
    QString m_positiveSign;
    QString m_zeroDigit; // the locale's own digit zero (٠ in ar_EG)
    char32_t m_zeroCodePoint = U'0';

    // The currency pattern, taken from what Qt writes for 1 and -1: the text
    // around the digits and the usual number of decimals.
    QString m_positivePrefix;
    QString m_positiveSuffix;
    QString m_negativePrefix;
    QString m_negativeSuffix;
    int m_currencyDecimals = 0;

    // Digit grouping as Qt applies it: the rightmost group has m_groupLeast
    // digits, the others m_groupHigher, and a separator goes in only where at
    // least m_groupMinimum digits stand to its left. No grouping when
    // m_groupLeast is 0.
    int m_groupLeast = 0;
    int m_groupHigher = 0;
    int m_groupMinimum = 1;

    // The same properties in the folded form read() compares against (bidi
    // marks dropped, every space a plain blank, full-width forms narrowed).
    std::u32string m_readDecimalPoint;
    std::vector<std::u32string> m_readGroupSeparators;
    std::u32string m_readNegativeSign;
    std::u32string m_readPositiveSign;
    std::vector<std::u32string> m_readSymbols; // longest first
    // Control and format characters the locale's own symbols, signs and
    // separators hold, which therefore do not make a text no number.
    std::u32string m_ownForeign;
};

// The text with every character the reader folds to an ASCII digit or sign
// (the full-width digits and signs of a Japanese input method, see
// LocaleNumbers) written in that ASCII form, and every other character as
// it is. The reader reads the result as it reads the text.
QString narrowNumberForms(QStringView text);

} // namespace velkor
