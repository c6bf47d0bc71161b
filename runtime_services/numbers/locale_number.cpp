#include "locale_number.h"

#include "rounding.h"

#include <QChar>

#include <algorithm>
#include <string_view>

namespace velkor {

namespace {

// Invisible direction marks that Qt puts around signs and symbols in
// right-to-left locales (and that users paste along with them).
bool isBidiMark(char32_t c)
{
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

// What fold() makes of a code point it leaves out; beyond Unicode, so it
// stands for no character.
constexpr char32_t kDropped = 0x110000;

// Controls that are not spaces, invisible format characters other than the
// direction marks (zero-width space, byte order mark, soft hyphen ...) and
// surrogates without their other half. Wherever one stands the text is no
// number, unless the locale writes it itself: "10<NUL>00" pasted is not a
// thousand, though nothing shows the NUL.
bool isForeign(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
        return true;
    default:
        return false;
    }
}

// Maps a code point to the form read() compares: full-width digits and signs
// from a Japanese input method read like their ASCII forms, the full-width yen
// like the yen sign, the minus sign like '-', and every kind of space (no-break,
// narrow no-break, thin ...) like a plain blank. Direction marks are dropped.
char32_t foldCodePoint(char32_t c)
{
    if (isBidiMark(c)) {
        return kDropped;
    }
    if (c >= 0xFF10 && c <= 0xFF19) {
        return U'0' + (c - 0xFF10);
    }
    switch (c) {
    case 0xFF0E:
        return U'.';
    case 0xFF0C:
        return U',';
    case 0xFF0D:
    case 0x2212:
        return U'-';
    case 0xFF0B:
        return U'+';
    case 0xFFE5:
        return 0x00A5;
    default:
        break;
    }
    if (QChar::isSpace(c)) {
        return U' ';
    }
    return c;
}

std::u32string fold(QStringView text)
{
    std::u32string folded;
    folded.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (const char32_t f = foldCodePoint(c); f != kDropped) {
            folded.push_back(f);
        }
    }
    return folded;
}

// Folded text without blanks at either end.
std::u32string foldTrimmed(QStringView text)
{
    std::u32string folded = fold(text);
    const auto first = folded.find_first_not_of(U' ');
    if (first == std::u32string::npos) {
        return {};
    }
    const auto last = folded.find_last_not_of(U' ');
    return folded.substr(first, last - first + 1);
}

char32_t firstCodePoint(const QString &text, char32_t fallback)
{
    const QList<uint> ucs4 = text.toUcs4();
    return ucs4.isEmpty() ? fallback : static_cast<char32_t>(ucs4.first());
}

bool isDecimalDigit(char32_t c)
{
    return QChar::category(c) == QChar::Number_DecimalDigit;
}

// Where the digits start and end in a text Qt wrote, in UTF-16 positions.
struct DigitSpan
{
    qsizetype begin = -1;
    qsizetype end = -1; // one past the last digit
};

DigitSpan findDigits(const QString &text)
{
    DigitSpan span;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (isDecimalDigit(c)) {
            if (span.begin < 0) {
                span.begin = i;
            }
            span.end = i + width;
        }
        i += width - 1;
    }
    return span;
}

// Digit counts of the groups in a number Qt wrote, leftmost first.
std::vector<int> groupSizes(const QString &written)
{
    std::vector<int> sizes;
    int run = 0;
    for (const uint c : written.toUcs4()) {
        if (isDecimalDigit(c)) {
            ++run;
        } else if (run > 0) {
            sizes.push_back(run);
            run = 0;
        }
    }
    if (run > 0) {
        sizes.push_back(run);
    }
    return sizes;
}

// The currency symbol inside a prefix or suffix Qt wrote: what is left once
// blanks, brackets and signs are taken off both ends.
std::u32string symbolIn(QStringView affix)
{
    std::u32string folded = fold(affix);
    const auto isDecoration = [](char32_t c) {
        return c == U' ' || c == U'(' || c == U')' || c == U'-' || c == U'+';
    };
    while (!folded.empty() && isDecoration(folded.front())) {
        folded.erase(folded.begin());
    }
    while (!folded.empty() && isDecoration(folded.back())) {
        folded.pop_back();
    }
    return folded;
}

// Splits a text Qt wrote into what stands before and after its digits; the
// parts stay as they are when there are no digits.
DigitSpan splitAroundDigits(const QString &written, QString &prefix, QString &suffix)
{
    const DigitSpan span = findDigits(written);
    if (span.begin < 0) {
        return DigitSpan{};
    }
    prefix = written.left(span.begin);
    suffix = written.mid(span.end);
    return span;
}

// The canonical text ExactDecimal reads, from the digits read and where the
// decimal point stood among them.
std::string canonicalText(bool isNegative, const std::string &digits, std::size_t pointAt)
{
    std::string canonical = isNegative ? "-" : "";
    if (pointAt == std::string::npos) {
        canonical += digits;
    } else {
        canonical += pointAt == 0 ? std::string("0") : digits.substr(0, pointAt);
        if (pointAt < digits.size()) {
            canonical += '.';
            canonical += digits.substr(pointAt);
        }
    }
    return canonical;
}

} // namespace

// A position in folded text and the small steps read() takes through it.
class LocaleNumbers::Cursor
{
public:
    Cursor(const std::u32string &text, char32_t zeroCodePoint)
        : m_text(text), m_zeroCodePoint(zeroCodePoint)
    {}

    bool isAtEnd() const { return m_pos == m_text.size(); }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == U' ') {
            ++m_pos;
        }
    }

    // Moves past token when the text goes on with it.
    bool take(const std::u32string &token)
    {
        if (!token.empty() && m_text.compare(m_pos, token.size(), token) == 0) {
            m_pos += token.size();
            return true;
        }
        return false;
    }

    // Moves past the first of the tokens the text goes on with.
    bool takeAny(const std::vector<std::u32string> &tokens)
    {
        return std::any_of(tokens.begin(), tokens.end(),
                           [this](const std::u32string &token) { return take(token); });
    }

    // Moves past a separator that stands between two digits; a separator
    // anywhere else is left where it is.
    bool takeBetweenDigits(const std::vector<std::u32string> &separators)
    {
        const std::size_t before = m_pos;
        if (takeAny(separators)) {
            if (digitAt(m_pos) >= 0 && before > 0 && digitAt(before - 1) >= 0) {
                return true;
            }
            m_pos = before;
        }
        return false;
    }

    // Moves past a digit (ASCII or the locale's own) and gives its value, or
    // gives -1 and stays.
    int takeDigit()
    {
        const int digit = digitAt(m_pos);
        if (digit >= 0) {
            ++m_pos;
        }
        return digit;
    }

private:
    int digitAt(std::size_t at) const
    {
        if (at >= m_text.size()) {
            return -1;
        }
        const char32_t c = m_text[at];
        if (c >= U'0' && c <= U'9') {
            return static_cast<int>(c - U'0');
        }
        if (c >= m_zeroCodePoint && c <= m_zeroCodePoint + 9) {
            return static_cast<int>(c - m_zeroCodePoint);
        }
        return -1;
    }

    const std::u32string &m_text;
    char32_t m_zeroCodePoint;
    std::size_t m_pos = 0;
};

LocaleNumbers::LocaleNumbers(const QLocale &locale)
    : m_locale(locale), m_decimalPoint(locale.decimalPoint()),
      m_groupSeparator(locale.groupSeparator()), m_currencySymbol(locale.currencySymbol()),
      m_negativeSign(locale.negativeSign()), m_positiveSign(locale.positiveSign()),
      m_zeroDigit(locale.zeroDigit()), m_zeroCodePoint(firstCodePoint(m_zeroDigit, U'0'))
{
    takeCurrencyPattern();
    takeGrouping();
    foldSeparatorsAndSigns();
    collectCurrencySymbols();
}

void LocaleNumbers::takeCurrencyPattern()
{
    // The pattern comes from what Qt writes rather than from the locale's
    // name: the system locale may take its separators and its symbol from
    // different categories, and only the written text shows the result.
    const QString positive = m_locale.toCurrencyString(1.0);
    const DigitSpan digits = splitAroundDigits(positive, m_positivePrefix, m_positiveSuffix);
    splitAroundDigits(m_locale.toCurrencyString(-1.0), m_negativePrefix, m_negativeSuffix);
    if (m_negativePrefix.isEmpty() && m_negativeSuffix.isEmpty()) {
        m_negativePrefix = m_negativeSign + m_positivePrefix;
        m_negativeSuffix = m_positiveSuffix;
    }
    if (digits.begin >= 0) {
        // "1", "1.00" or "1.000": the decimals are the digits after the last
        // character that is not one.
        const std::vector<int> sizes =
            groupSizes(positive.mid(digits.begin, digits.end - digits.begin));
        m_currencyDecimals = sizes.size() > 1 ? sizes.back() : 0;
    }
}

void LocaleNumbers::takeGrouping()
{
    // Grouping sizes from a long number as Qt writes it, and the shortest
    // number Qt groups at all for the minimum.
    const std::vector<int> sizes = groupSizes(m_locale.toString(1111111111111111111ULL));
    if (sizes.size() < 2) {
        return;
    }
    m_groupLeast = sizes.back();
    m_groupHigher = sizes.size() >= 3 ? sizes[sizes.size() - 2] : m_groupLeast;
    qulonglong ones = 1;
    for (int length = 1; length <= 19; ++length, ones = ones * 10 + 1) {
        if (groupSizes(m_locale.toString(ones)).size() > 1) {
            m_groupMinimum = std::max(1, length - m_groupLeast);
            break;
        }
    }
}

void LocaleNumbers::foldSeparatorsAndSigns()
{
    m_readDecimalPoint = foldTrimmed(m_decimalPoint);
    // A space-like separator folds to a blank, so any space typed between
    // digits groups them; a typed apostrophe stands for the Swiss one.
    const std::u32string group = fold(m_groupSeparator);
    if (!group.empty() && group != m_readDecimalPoint) {
        m_readGroupSeparators.push_back(group);
        if (group == U"\u2019") {
            m_readGroupSeparators.push_back(U"'");
        }
    }
    m_readNegativeSign = foldTrimmed(m_negativeSign);
    m_readPositiveSign = foldTrimmed(m_positiveSign);
}

void LocaleNumbers::collectCurrencySymbols()
{
    for (const QString &affix : {m_positivePrefix, m_positiveSuffix, m_negativePrefix,
                                 m_negativeSuffix, m_currencySymbol}) {
        std::u32string symbol = symbolIn(affix);
        if (!symbol.empty() &&
            std::find(m_readSymbols.begin(), m_readSymbols.end(), symbol) == m_readSymbols.end()) {
            m_readSymbols.push_back(std::move(symbol));
        }
    }
    // A Japanese input method types the yen sign (folded to U+00A5) in any
    // locale, so it is a currency sign everywhere.
    if (std::find(m_readSymbols.begin(), m_readSymbols.end(), U"\u00A5") == m_readSymbols.end()) {
        m_readSymbols.push_back(U"\u00A5");
    }
    // Some locales write an invisible character of their own (kea_CV's
    // currency is a zero-width space); the reader takes it where they put it.
    std::vector<std::u32string> tokens = m_readSymbols;
    tokens.insert(tokens.end(), m_readGroupSeparators.begin(), m_readGroupSeparators.end());
    tokens.insert(tokens.end(), {m_readDecimalPoint, m_readNegativeSign, m_readPositiveSign});
    for (const std::u32string &token : tokens) {
        for (const char32_t c : token) {
            if (isForeign(c) && m_ownForeign.find(c) == std::u32string::npos) {
                m_ownForeign.push_back(c);
            }
        }
    }
    std::stable_sort(
        m_readSymbols.begin(), m_readSymbols.end(),
        [](const std::u32string &a, const std::u32string &b) { return a.size() > b.size(); });
}

std::optional<ExactDecimal> LocaleNumbers::read(QStringView text, NumberRole role) const
{
    const std::u32string folded = fold(text);
    if (std::any_of(folded.begin(), folded.end(), [this](char32_t c) {
            return isForeign(c) && m_ownForeign.find(c) == std::u32string::npos;
        })) {
        return std::nullopt;
    }
    Cursor cursor(folded, m_zeroCodePoint);
    const Marks marks = readOpening(cursor);
    const DigitRun run = readDigits(cursor, role);
    if (run.digits.empty() || !readClosing(cursor, marks)) {
        return std::nullopt;
    }
    // A bracketed amount is negative; with a sign as well it was refused.
    const bool isNegative = marks.isNegative || marks.isBracketed;
    return ExactDecimal::fromString(canonicalText(isNegative, run.digits, run.pointAt));
}

LocaleNumbers::Marks LocaleNumbers::readOpening(Cursor &cursor) const
{
    Marks marks;
    cursor.skipBlanks();
    marks.isBracketed = cursor.take(U"(");
    cursor.skipBlanks();

    // Sign and symbol come in either order before the digits ("-$5", "$-5").
    for (bool progressed = true; progressed;) {
        progressed = false;
        if (!marks.hasSign) {
            if (cursor.take(m_readNegativeSign) || cursor.take(U"-")) {
                marks.hasSign = marks.isNegative = progressed = true;
            } else if (cursor.take(m_readPositiveSign) || cursor.take(U"+")) {
                marks.hasSign = progressed = true;
            }
        }
        if (!marks.hasSymbol && cursor.takeAny(m_readSymbols)) {
            marks.hasSymbol = progressed = true;
        }
        if (progressed) {
            cursor.skipBlanks();
        }
    }
    return marks;
}

LocaleNumbers::DigitRun LocaleNumbers::readDigits(Cursor &cursor, NumberRole role) const
{
    std::vector<std::u32string> decimalPoints{m_readDecimalPoint};
    std::vector<std::u32string> groupSeparators = m_readGroupSeparators;
    if (role == NumberRole::Rate) {
        // The pad and the key filter write "." whatever the locale, so it is
        // a decimal point here and can no longer group.
        decimalPoints.push_back(U".");
        std::erase(groupSeparators, U".");
    }
    // A Japanese input method writes the ideographic full stop for "." when
    // no digit comes before it, and the ideographic comma for ",". They read
    // as the signs they stand for only where "." is a decimal point and ","
    // groups; anywhere else they would mean something the locale does not.
    if (std::find(decimalPoints.begin(), decimalPoints.end(), U".") != decimalPoints.end()) {
        decimalPoints.push_back(U"\u3002");
    }
    if (std::find(groupSeparators.begin(), groupSeparators.end(), U",") != groupSeparators.end()) {
        groupSeparators.push_back(U"\u3001");
    }

    DigitRun run;
    for (;;) {
        if (const int digit = cursor.takeDigit(); digit >= 0) {
            run.digits.push_back(static_cast<char>('0' + digit));
            continue;
        }
        if (run.pointAt == std::string::npos && cursor.takeAny(decimalPoints)) {
            run.pointAt = run.digits.size();
            continue;
        }
        // A group separator counts only between two digits of the integer
        // part; where exactly does not matter.
        if (run.pointAt == std::string::npos && !run.digits.empty() &&
            cursor.takeBetweenDigits(groupSeparators)) {
            continue;
        }
        return run;
    }
}

bool LocaleNumbers::readClosing(Cursor &cursor, const Marks &marks) const
{
    cursor.skipBlanks();
    if (!marks.hasSymbol && cursor.takeAny(m_readSymbols)) {
        cursor.skipBlanks();
    }
    if (marks.isBracketed) {
        if (marks.hasSign || !cursor.take(U")")) {
            return false;
        }
        cursor.skipBlanks();
    }
    return cursor.isAtEnd();
}

QString LocaleNumbers::localeDigits(const std::string &asciiDigits, bool isGrouped) const
{
    const auto length = static_cast<int>(asciiDigits.size());
    std::vector<bool> separatorBefore(asciiDigits.size(), false);
    if (isGrouped && m_groupLeast > 0) {
        int left = length - m_groupLeast; // digits to the left of the separator
        if (left >= m_groupMinimum) {
            separatorBefore[static_cast<std::size_t>(left)] = true;
            while ((left -= m_groupHigher) >= m_groupMinimum) {
                separatorBefore[static_cast<std::size_t>(left)] = true;
            }
        }
    }
    QString out;
    out.reserve(length * 2);
    for (std::size_t i = 0; i < asciiDigits.size(); ++i) {
        if (separatorBefore[i]) {
            out += m_groupSeparator;
        }
        const char32_t digit = m_zeroCodePoint + static_cast<char32_t>(asciiDigits[i] - '0');
        out += QString::fromUcs4(&digit, 1);
    }
    return out;
}

QString LocaleNumbers::currency(const ExactDecimal &value) const
{
    const std::string plainText = value.toString();
    const bool isNegative = value.isNegative();
    std::string_view magnitude = plainText;
    if (isNegative) {
        magnitude.remove_prefix(1);
    }
    const std::size_t point = magnitude.find('.');
    const std::string integerPart(magnitude.substr(0, point));
    std::string fraction =
        point == std::string_view::npos ? std::string() : std::string(magnitude.substr(point + 1));
    // Never fewer decimals than the currency usually shows, never fewer than
    // the value has: the text must read back as the same number.
    if (fraction.size() < static_cast<std::size_t>(m_currencyDecimals)) {
        fraction.append(static_cast<std::size_t>(m_currencyDecimals) - fraction.size(), '0');
    }

    QString number = localeDigits(integerPart.empty() ? std::string("0") : integerPart, true);
    if (!fraction.empty()) {
        number += m_decimalPoint;
        number += localeDigits(fraction, false);
    }
    return isNegative ? m_negativePrefix + number + m_negativeSuffix
                      : m_positivePrefix + number + m_positiveSuffix;
}

QString LocaleNumbers::plain(const ExactDecimal &value)
{
    return QString::fromStdString(value.toString());
}

std::optional<qint32> LocaleNumbers::toInt32HalfEven(QStringView text) const
{
    const std::optional<ExactDecimal> value = read(text);
    if (!value) {
        return std::nullopt;
    }
    return roundHalfEvenToInt32(*value);
}

QString narrowNumberForms(QStringView text)
{
    QString narrowed;
    narrowed.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = text[i].unicode();
        const char32_t folded = foldCodePoint(c);
        if (folded != c && folded > U' ' && folded < 0x7F) {
            narrowed += QChar(static_cast<char16_t>(folded));
        } else {
            narrowed += text[i];
        }
    }
    return narrowed;
}

} // namespace velkor
