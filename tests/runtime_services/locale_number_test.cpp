/*
 * Tests LocaleNumbers, which turns text typed or written in a given locale into an exact decimal
 * and back. Most tests are tables: a row names a locale and a text, and the result is compared in
 * the plain form, which is the same in every locale. Reading also depends on a role, since a point
 * may group digits in an amount but is the decimal point in a rate. The tables support one
 * another: what currency writes is read back, and narrowed text has to read like the text it came
 * from.
 */
#include "locale_number.h"

#include <QLocale>
#include <QTest>

using velkor::ExactDecimal;
using velkor::LocaleNumbers;
using velkor::NumberRole;

// Test columns store their values by metatype, which lets a role be a column of its own and be
// fetched by type.
Q_DECLARE_METATYPE(NumberRole)

namespace {

// Builds the values for the writing tests. A literal that does not parse is a mistake in the table
// and not in the code under test, so it stops the whole run and names the text.
ExactDecimal decimal(const char *text)
{
    const std::optional<ExactDecimal> value = ExactDecimal::fromString(text);
    if (!value) {
        qFatal("bad decimal literal in test: %s", text);
    }
    return *value;
}

} // namespace

class LocaleNumberTest : public QObject
{
    Q_OBJECT

private slots:
    // Set before each row, so no result depends on the machine's own locale or on a default left
    // behind by followsTheDefaultLocale.
    void init() { QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); }
    void cleanup() { QLocale::setDefault(QLocale::system()); }

    void readsNumbers_data();
    void readsNumbers();
    void refusesNonNumbers_data();
    void refusesNonNumbers();
    void followsTheDefaultLocale();

    void writesCurrency_data();
    void writesCurrency();

    void writesPlain_data();
    void writesPlain();

    void roundsToInt32HalfEven_data();
    void roundsToInt32HalfEven();
    void refusesInt32_data();
    void refusesInt32();

    void narrowsWhatTheReaderFolds_data();
    void narrowsWhatTheReaderFolds();
};

void LocaleNumberTest::readsNumbers_data()
{
    // expected is the value in plain form: ASCII digits, "." as the point, no grouping and no
    // trailing zeros in the fraction.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<NumberRole>("role");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const auto amount = NumberRole::Amount;
    const auto rate = NumberRole::Rate;
    // text is a QString, so ASCII rows can pass a simple literal while the others use a UTF-16
    // one.
    const auto row = [](const char *name, const char *locale, NumberRole role, const QString &text,
                        const char *expected) {
        QTest::newRow(name) << QString(locale) << role << text << QString(expected);
    };

    // ja_JP
    row("ja_JP reads plain digits", "ja_JP", amount, "995", "995");
    // A Japanese input method writes the yen sign whatever the locale says.
    row("de_DE reads the full-width yen of an input method", "de_DE", amount, u"￥5"_qs, "5");
    row("en_US reads a full-width yen amount with grouping", "en_US", amount, u"￥１，０００"_qs,
        "1000");
    row("en_US reads the half-width yen sign", "en_US", amount, u"¥5"_qs, "5");
    row("ja_JP reads the yen amount Qt writes", "ja_JP", amount, u"￥995"_qs, "995");
    row("ja_JP reads the half-width yen sign", "ja_JP", amount, u"¥995"_qs, "995");
    // Brackets are the minus sign of this form, so (￥299) is -299.
    row("ja_JP reads the bracketed negative Qt writes", "ja_JP", amount, u"(￥299)"_qs, "-299");
    row("ja_JP reads grouped thousands with the symbol", "ja_JP", amount, u"￥1,234,568"_qs,
        "1234568");
    row("ja_JP keeps fractional digits the yen does not usually show", "ja_JP", amount,
        u"￥995.5"_qs, "995.5");
    row("ja_JP reads a leading decimal point", "ja_JP", amount, ".5", "0.5");
    row("ja_JP reads a trailing decimal point", "ja_JP", amount, "5.", "5");
    row("ja_JP reads a leading plus", "ja_JP", amount, "+5", "5");
    row("ja_JP reads a minus before the symbol", "ja_JP", amount, u"-￥5"_qs, "-5");
    row("ja_JP reads a minus after the symbol", "ja_JP", amount, u"￥-5"_qs, "-5");
    row("ja_JP reads minus zero as zero", "ja_JP", amount, "-0", "0");
    // Group separators are dropped without checking the size of the groups, so 12,34 gives 1234.
    // They still have to stand singly between digits, as the table of refusals shows.
    row("ja_JP accepts grouping in unusual places", "ja_JP", amount, "12,34", "1234");
    // Thirty significant digits, far more than a double can hold, so the value may not pass
    // through floating point on the way.
    row("ja_JP keeps every digit of a long number", "ja_JP", amount,
        "123456789012345.123456789012345", "123456789012345.123456789012345");
    row("ja_JP trims surrounding blanks", "ja_JP", amount, "  995  ", "995");
    // An input method types U+3000 for the space bar, so it is trimmed like an ordinary blank.
    row("ja_JP trims ideographic spaces", "ja_JP", amount, u"\u3000995\u3000"_qs, "995");
    row("ja_JP trims tabs", "ja_JP", amount, "\t995\t", "995");

    // Full-width forms from a Japanese input method, in every locale.
    row("full-width digits read as 1000", "ja_JP", amount, u"１０００"_qs, "1000");
    row("full-width eleven reads as 11", "ja_JP", amount, u"１１"_qs, "11");
    row("full-width point is the decimal point in ja_JP", "ja_JP", amount, u"１２．５"_qs, "12.5");
    row("full-width comma groups in ja_JP", "ja_JP", amount, u"１，０００"_qs, "1000");
    row("full-width minus is a sign", "ja_JP", amount, u"－５"_qs, "-5");
    row("full-width plus is a sign", "ja_JP", amount, u"＋５"_qs, "5");
    row("the minus sign U+2212 is a sign", "ja_JP", amount, u"−５"_qs, "-5");
    row("full-width yen with full-width digits", "ja_JP", amount, u"￥１，２３４"_qs, "1234");
    row("full-width digits read in en_US", "en_US", amount, u"１２３"_qs, "123");
    row("full-width digits read in ar_EG", "ar_EG", amount, u"１２３"_qs, "123");
    // The full-width point is first taken as "." and then means what "." means in the locale: in a
    // German amount it groups, so the result is 1000 and not 1.
    row("full-width point groups in de_DE like a typed point", "de_DE", amount, u"１．０００"_qs,
        "1000");
    row("full-width comma is the decimal separator in de_DE", "de_DE", amount, u"２，５"_qs, "2.5");
    row("half-width yen reads in zh_CN, whose symbol it is", "zh_CN", amount, u"¥995.00"_qs, "995");
    row("full-width yen reads in zh_CN too", "zh_CN", amount, u"￥995.00"_qs, "995");

    // en_US
    row("en_US reads dollars with grouping and cents", "en_US", amount, "$1,234,567.89",
        "1234567.89");
    row("en_US reads the bracketed negative Qt writes", "en_US", amount, "($298.50)", "-298.5");
    row("en_US reads a minus before the dollar sign", "en_US", amount, "-$5", "-5");
    row("en_US reads a minus after the dollar sign", "en_US", amount, "$-5", "-5");
    // Blanks are skipped around the brackets, the symbol and the digits; what remains is ($5),
    // which is -5.
    row("en_US reads blanks inside brackets", "en_US", amount, " ( $ 5 ) ", "-5");

    // de_DE
    row("de_DE reads euros with a no-break space", "de_DE", amount, u"1.995,50\u00A0€"_qs,
        "1995.5");
    // Qt writes a no-break space before the symbol, but people type a plain one, so both have to
    // be accepted.
    row("de_DE reads euros with a plain space", "de_DE", amount, u"1.995,50 €"_qs, "1995.5");
    row("de_DE reads a negative amount", "de_DE", amount, u"-298,50\u00A0€"_qs, "-298.5");
    // The point groups in a German amount and the group size is not checked, so 1.5 becomes 15.
    // The same kind of text read as a rate keeps its point as the decimal point, as the rows for
    // rates show.
    row("de_DE reads a typed point as grouping", "de_DE", amount, "1.5", "15");
    row("de_DE reads the comma as the decimal separator", "de_DE", amount, "2,5", "2.5");

    // fr_FR groups with the narrow no-break space
    row("fr_FR reads the narrow no-break space Qt groups with", "fr_FR", amount, u"1\u202F234,5"_qs,
        "1234.5");
    // The locale groups with a narrow no-break space that is hardly ever typed, so the ordinary
    // and the no-break space stand in for it.
    row("fr_FR reads a typed space as grouping", "fr_FR", amount, "1 234,5", "1234.5");
    row("fr_FR reads a no-break space as grouping", "fr_FR", amount, u"1\u00A0234,5"_qs, "1234.5");
    row("fr_FR reads the bracketed negative Qt writes", "fr_FR", amount, u"(298,50\u00A0€)"_qs,
        "-298.5");

    // ar_EG writes its own digits, separators and bidi marks
    row("ar_EG reads the currency Qt writes", "ar_EG", amount, u"٩٩٥٫٠٠\u00A0ج.م.\u200F"_qs, "995");
    row("ar_EG reads the negative Qt writes", "ar_EG", amount, u"\u061C-٢٩٨٫٥٠\u00A0ج.م.\u200F"_qs,
        "-298.5");
    // The direction mark Qt puts before the minus is optional on input, since a keyboard does not
    // produce it.
    row("ar_EG reads a negative without its letter mark", "ar_EG", amount, u"-٢٩٨٫٥"_qs, "-298.5");
    row("ar_EG reads its own grouping", "ar_EG", amount, u"١٬٢٣٤٬٥٦٧"_qs, "1234567");
    row("ar_EG reads ASCII digits with its decimal separator", "ar_EG", amount, u"995٫5"_qs,
        "995.5");

    // hi_IN groups by two above the thousands
    row("hi_IN reads two-digit grouping", "hi_IN", amount, u"₹12,34,567.89"_qs, "1234567.89");
    row("hi_IN reads the negative Qt writes", "hi_IN", amount, u"₹-298.50"_qs, "-298.5");

    // de_CH groups with a right single quotation mark
    row("de_CH reads its grouping and symbol", "de_CH", amount, u"1’234’567.89\u00A0CHF"_qs,
        "1234567.89");
    // Accepts the ASCII apostrophe in place of the typographic mark that Qt writes.
    row("de_CH reads a typed apostrophe as grouping", "de_CH", amount, "1'234.5", "1234.5");
    row("de_CH reads the negative Qt writes", "de_CH", amount, u"-298.50\u00A0CHF"_qs, "-298.5");

    // ar_KW's dinar has three decimals
    row("ar_KW reads three decimals", "ar_KW", amount, u"٩٩٥٫٥٠٠\u00A0د.ك.\u200F"_qs, "995.5");

    // Symbols Qt writes although currencySymbol() is empty
    row("en_CH reads the ISO code Qt writes", "en_CH", amount, u"CHF\u00A01’234.50"_qs, "1234.5");

    // Rates: "." is a decimal point in every locale, the locale's own too
    row("rate 2.5 in de_DE is two and a half", "de_DE", rate, "2.5", "2.5");
    // The locale's own comma works beside the point, so a German rate can be typed either way. A
    // single number may use one of them, not both.
    row("rate 2,5 in de_DE is two and a half", "de_DE", rate, "2,5", "2.5");
    row("rate 2.5 in fr_FR is two and a half", "fr_FR", rate, "2.5", "2.5");
    row("rate 2.5 in ja_JP is two and a half", "ja_JP", rate, "2.5", "2.5");
    row("rate with ar_EG digits and separator", "ar_EG", rate, u"٢٫٥"_qs, "2.5");
    row("rate 2.5 in ar_EG is two and a half", "ar_EG", rate, "2.5", "2.5");
    row("rate full-width point in de_DE is a decimal point", "de_DE", rate, u"２．５"_qs, "2.5");
    // A comma is not the decimal separator in en_US, so it keeps its grouping role in a rate.
    row("rate grouping by comma stays in en_US", "en_US", rate, "1,000.5", "1000.5");
    row("rate grouping by space stays in fr_FR", "fr_FR", rate, u"1\u202F000,5"_qs, "1000.5");
    row("rate grouping by apostrophe stays in de_CH", "de_CH", rate, u"1’000.5"_qs, "1000.5");

    // Bidi marks anywhere
    row("a left-to-right mark before the sign", "en_US", amount, u"\u200E-5"_qs, "-5");
    row("a right-to-left mark after the digits", "en_US", amount, u"995\u200F"_qs, "995");
    row("an isolate pair around the number", "en_US", amount, u"\u2066995\u2069"_qs, "995");
    row("an embedding pair around the number", "en_US", amount, u"\u202B995\u202C"_qs, "995");
    // Marks are ignored between digits as well as at the ends, so the three digits still read as
    // 995.
    row("an Arabic letter mark between the digits", "ar_EG", amount, u"٩\u061C٩٥"_qs, "995");
    // The override makes the digits appear reversed on the screen, but the value follows the
    // stored order: 12, not 21.
    row("an override pair around the number", "en_US", amount, u"\u202E12\u202C"_qs, "12");

    // A Japanese input method writes 。 for a "." with no digit before it and
    // 、 for ","
    row("an ideographic full stop leads the decimals in ja_JP", "ja_JP", amount, u"\u30025"_qs,
        "0.5");
    // The full stop and the digits are folded independently, so a full-width and an ASCII digit
    // after it give the same 0.5.
    row("an ideographic full stop with full-width digits", "ja_JP", amount, u"\u3002５"_qs, "0.5");
    row("an ideographic full stop after the digits", "ja_JP", amount, u"１２\u3002５"_qs, "12.5");
    row("an ideographic comma groups in ja_JP", "ja_JP", amount, u"１\u3001０００"_qs, "1000");
    // Folds to ￥1,234.5 character by character: the ideographic comma groups and the full stop
    // begins the decimals, which gives 1234.5.
    row("ideographic comma and full stop in a yen amount", "ja_JP", amount,
        u"￥1\u3001234\u30025"_qs, "1234.5");
    row("an ideographic full stop in a ja_JP rate", "ja_JP", rate, u"\u30025"_qs, "0.5");
    row("an ideographic full stop in en_US", "en_US", amount, u"\u30025"_qs, "0.5");
    row("an ideographic comma groups in en_US", "en_US", amount, u"1\u3001000"_qs, "1000");
    row("an ideographic full stop in zh_CN", "zh_CN", amount, u"¥1\u3001995\u30025"_qs, "1995.5");
    // The role decides here: in a German rate "." is a decimal point, so the ideographic full stop
    // may stand for it. In a German amount it may not, and the other table refuses it.
    row("an ideographic full stop in a de_DE rate, where . is the decimal point", "de_DE", rate,
        u"\u30025"_qs, "0.5");
    row("an ideographic full stop in an ar_EG rate, where . is the decimal point", "ar_EG", rate,
        u"\u30025"_qs, "0.5");
}

void LocaleNumberTest::readsNumbers()
{
    QFETCH(QString, locale);
    QFETCH(NumberRole, role);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // The braces matter: with parentheses around QLocale(locale), this line would declare a
    // function instead of an object.
    const LocaleNumbers numbers{QLocale(locale)};
    const std::optional<ExactDecimal> value = numbers.read(text, role);
    // Has to come before the value is used, because dereferencing an empty optional is undefined.
    QVERIFY2(value.has_value(), qPrintable(text));
    QCOMPARE(LocaleNumbers::plain(*value), expected);
    // isNumeric has to give the same verdict as read for the same text and role; the refusing test
    // checks the opposite case.
    QVERIFY(numbers.isNumeric(text, role));
}

void LocaleNumberTest::refusesNonNumbers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<NumberRole>("role");
    QTest::addColumn<QString>("text");

    const auto amount = NumberRole::Amount;
    const auto rate = NumberRole::Rate;
    const auto row = [](const char *name, const char *locale, NumberRole role,
                        const QString &text) {
        QTest::newRow(name) << QString(locale) << role << text;
    };

    row("the empty text is not numeric", "ja_JP", amount, "");
    row("blanks alone are not numeric", "ja_JP", amount, "   ");
    // A point needs at least one digit beside it: .5 and 5. are read, the point alone is not.
    row("a lone point is not numeric", "ja_JP", amount, ".");
    row("a lone point is not a numeric rate", "de_DE", rate, ".");
    row("a lone comma is not numeric in de_DE", "de_DE", amount, ",");
    row("a lone full-width point is not numeric", "ja_JP", amount, u"．"_qs);
    row("a lone symbol is not numeric", "ja_JP", amount, u"￥"_qs);
    row("a lone minus is not numeric", "ja_JP", amount, "-");
    row("empty brackets are not numeric", "en_US", amount, "()");
    row("an opening bracket alone is not closed", "en_US", amount, "(5");
    row("a closing bracket alone was never opened", "en_US", amount, "5)");
    // The brackets already say negative, so a sign inside them would state it twice; the text is
    // refused instead of being read as 5 or -5.
    row("a sign inside brackets is refused", "en_US", amount, "(-5)");
    row("two signs are refused", "ja_JP", amount, "--5");
    row("plus and minus together are refused", "ja_JP", amount, "+-5");
    row("a trailing minus is refused", "ja_JP", amount, "5-");
    row("two decimal points are refused", "ja_JP", amount, "1.2.3");
    // Once the decimal point has been read, no group separator may follow. In en_US the point
    // comes first, so the comma ends the reading, although the same text is a valid German amount.
    row("a group separator after the decimal point is refused", "en_US", amount, "1.000,5");
    row("a point after the decimal comma is refused in de_DE", "de_DE", amount, "1,5.0");
    // In a rate the point is a decimal point even in German, so the comma would be the second one.
    // Refusing avoids a choice between 1 and 1000.5.
    row("a rate with both decimal separators is refused in de_DE", "de_DE", rate, "1.000,5");
    row("a rate with two points is refused in de_DE", "de_DE", rate, "1.5.0");
    // Many number parsers take 1E5 for 100000; here a letter is never part of a number.
    row("an exponent is not a number", "ja_JP", amount, "1E5");
    row("a lower-case exponent is not a number", "ja_JP", amount, "1.5e3");
    row("a hexadecimal prefix is not a number", "ja_JP", amount, "0x10");
    row("trailing letters are refused", "ja_JP", amount, "12abc");
    // Loose grouping has its limits: each separator needs a digit on both sides, which this row
    // and the next two check.
    row("two group separators in a row are refused", "en_US", amount, "1,,000");
    row("a group separator before the digits is refused", "en_US", amount, ",5");
    row("a group separator after the digits is refused", "en_US", amount, "5,");
    // The same blank between digits is grouping in fr_FR and is read there; in en_US it could
    // separate two numbers.
    row("a space between digits is refused where it does not group", "en_US", amount, "1 000");
    row("two symbols are refused", "de_DE", amount, u"€5€"_qs);
    // A locale takes its own symbol, and the yen sign is accepted besides. Another currency is
    // refused, so that a dollar amount is not silently taken for yen.
    row("the dollar sign is not a yen amount", "ja_JP", amount, "$5");
    // In an Egyptian amount the point neither groups nor separates decimals, so it has no meaning.
    // As a rate the same text is 2.5.
    row("a full stop is no decimal separator in ar_EG amounts", "ar_EG", amount, "2.5");
    // Native digits are read just in a locale that uses them, unlike the full-width digits, which
    // are read in all the locales tried.
    row("Arabic-Indic digits are not en_US digits", "en_US", amount, u"١٢"_qs);
    row("a bidi mark alone is not numeric", "ar_EG", amount, u"\u200F"_qs);
    row("a number with a full-width exponent is refused", "ja_JP", amount, u"１Ｅ５"_qs);

    // Characters that have no place in a number, however invisible
    row("a NUL between the digits is refused", "ja_JP", amount,
        QString::fromUtf16(u"10\u000000", 5));
    row("a NUL in a rate is refused", "ja_JP", rate, QString::fromUtf16(u"1\u00005", 3));
    row("a NUL after the number is refused", "ja_JP", amount, QString::fromUtf16(u"995\u0000", 4));
    row("a NUL alone is not numeric", "ja_JP", amount, QString(QChar(u'\0')));
    // The escape ends after four digits, so the text is 1, U+0001 and 0. Dropping the control
    // character would turn it into 10.
    row("a control character between the digits is refused", "ja_JP", amount, u"1\u00010"_qs);
    row("an escape before the number is refused", "en_US", amount, u"\u001B5"_qs);
    row("a C1 control between the digits is refused", "ja_JP", amount, u"1\u009B0"_qs);
    row("delete between the digits is refused", "ja_JP", amount, u"1\u007F0"_qs);
    // Invisible like the direction marks, but not skipped as they are: just the marks that control
    // writing direction are ignored.
    row("a zero-width space between the digits is refused", "ja_JP", amount, u"1\u200B000"_qs);
    row("a byte order mark before the number is refused", "ja_JP", amount, u"\uFEFF995"_qs);
    row("a soft hyphen between the digits is refused", "en_US", amount, u"1\u00AD000"_qs);
    row("a zero-width joiner after the symbol is refused", "ja_JP", amount, u"￥\u200D5"_qs);
    row("a word joiner in a rate is refused", "de_DE", rate, u"2\u2060,5"_qs);
    row("an Arabic number sign before the digits is refused", "ar_EG", amount, u"\u0600٥"_qs);
    // A string literal cannot name half of a surrogate pair, so the code unit is appended as a
    // QChar.
    row("a lone high surrogate after the digits is refused", "ja_JP", amount,
        u"5"_qs + QChar(0xD800));
    row("a lone low surrogate between the digits is refused", "ja_JP", amount,
        u"1"_qs + QChar(0xDC00) + u"0"_qs);

    // The input method's ideographic full stop and comma mean nothing where
    // "." does not stand for the decimal point and "," does not group
    row("an ideographic full stop is no decimal sign in a de_DE amount", "de_DE", amount,
        u"2\u30025"_qs);
    // The point does group in a German amount, but the ideographic full stop stands in for "."
    // just where that is the decimal point. It is therefore refused here and not read as 1000.
    row("an ideographic full stop does not group in de_DE", "de_DE", amount, u"1\u3002000"_qs);
    row("an ideographic comma is no decimal sign in de_DE", "de_DE", amount, u"2\u30015"_qs);
    // The comma is a decimal separator here, yet the ideographic comma stands in for a grouping
    // comma alone, so 2.5 is not read.
    row("an ideographic comma is no decimal sign in a de_DE rate", "de_DE", rate, u"2\u30015"_qs);
    row("an ideographic comma is no decimal sign in fr_FR", "fr_FR", amount, u"2\u30015"_qs);
    row("an ideographic full stop is no decimal sign in an ar_EG amount", "ar_EG", amount,
        u"2\u30025"_qs);
    // Treated as a comma and therefore as a group separator, which may not come before the first
    // digit.
    row("an ideographic comma is no decimal point in ja_JP", "ja_JP", amount, u"\u30015"_qs);
    // Folds to 1.5,000, where a group separator follows the decimal point.
    row("an ideographic comma after the decimal point is refused", "ja_JP", amount,
        u"1\u30025\u3001000"_qs);
    row("two ideographic full stops are refused", "ja_JP", amount, u"1\u30022\u30023"_qs);
    row("a lone ideographic full stop is not numeric", "ja_JP", amount, u"\u3002"_qs);
}

void LocaleNumberTest::refusesNonNumbers()
{
    QFETCH(QString, locale);
    QFETCH(NumberRole, role);
    QFETCH(QString, text);

    const LocaleNumbers numbers{QLocale(locale)};
    const std::optional<ExactDecimal> value = numbers.read(text, role);
    // On failure the message shows which value the text was wrongly read as; the conditional keeps
    // an empty optional from being dereferenced on the passing path.
    QVERIFY2(!value.has_value(), qPrintable(value ? LocaleNumbers::plain(*value) : QString()));
    QVERIFY(!numbers.isNumeric(text, role));
}

void LocaleNumberTest::followsTheDefaultLocale()
{
    // Replaces the Japanese default from init. The objects below are built without a locale and
    // pick up the default in force, so each one is created after its setDefault call.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const LocaleNumbers german;
    // read without a role has to treat the text as an amount: the point groups and the comma
    // separates the decimals. As a rate the text would be refused for having both.
    QCOMPARE(LocaleNumbers::plain(*german.read(u"1.995,5")), u"1995.5"_qs);
    QCOMPARE(german.currency(decimal("1995.5")), u"1.995,50\u00A0€"_qs);

    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const LocaleNumbers japanese;
    QCOMPARE(japanese.currency(decimal("1995.5")), u"￥1,995.5"_qs);
}

void LocaleNumberTest::writesCurrency_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // Values are passed as plain text and turned into exact decimals by the test function, so no
    // row goes through a double.
    const auto row = [](const char *name, const char *locale, const char *value,
                        const QString &expected) {
        QTest::newRow(name) << QString(locale) << QString(value) << expected;
    };

    row("ja_JP writes whole yen without decimals", "ja_JP", "995", u"￥995"_qs);
    // The currency sets the least number of decimals, not the most: yen have none by default, but
    // the .5 is written out because rounding would change the amount.
    row("ja_JP keeps a half yen instead of rounding it away", "ja_JP", "995.5", u"￥995.5"_qs);
    row("ja_JP brackets a negative amount", "ja_JP", "-299", u"(￥299)"_qs);
    row("ja_JP keeps the half of a negative amount", "ja_JP", "-298.5", u"(￥298.5)"_qs);
    row("ja_JP groups thousands", "ja_JP", "1234567.89", u"￥1,234,567.89"_qs);
    row("ja_JP writes zero", "ja_JP", "0", u"￥0"_qs);
    row("ja_JP keeps thirty digits", "ja_JP", "123456789012345.123456789012345",
        u"￥123,456,789,012,345.123456789012345"_qs);
    // 23 digits, more than a 64-bit integer can hold, so grouping has to work on the digits as
    // text.
    row("ja_JP groups an integer part longer than any machine integer", "ja_JP",
        "12345678901234567890123", u"￥12,345,678,901,234,567,890,123"_qs);
    // Pads 995 to two decimals; the next row shows that 995.125 keeps its third one. Digits are
    // added up to the currency's minimum and none are cut off.
    row("en_US pads to cents", "en_US", "995", "$995.00");
    row("en_US keeps a third decimal", "en_US", "995.125", "$995.125");
    row("en_US brackets a negative amount", "en_US", "-298.5", "($298.50)");
    // The place of the symbol, the space before it and the form of a negative follow the locale:
    // German puts a minus in front, where ja_JP and en_US use brackets.
    row("de_DE writes the symbol after a no-break space", "de_DE", "1995.5", u"1.995,50\u00A0€"_qs);
    row("de_DE writes a leading minus", "de_DE", "-298.5", u"-298,50\u00A0€"_qs);
    row("fr_FR groups with narrow no-break spaces", "fr_FR", "1234567.5",
        u"1\u202F234\u202F567,50\u00A0€"_qs);
    row("ar_EG writes its own digits and separator", "ar_EG", "995", u"٩٩٥٫٠٠\u00A0ج.م.\u200F"_qs);
    row("ar_EG writes its own negative pattern", "ar_EG", "-298.5",
        u"\u061C-٢٩٨٫٥٠\u00A0ج.م.\u200F"_qs);
    // The last group has three digits and those above it two, so 1234567 becomes 12,34,567.
    row("hi_IN groups by two above the thousands", "hi_IN", "1234567.89", u"₹12,34,567.89"_qs);
    row("de_CH groups with its quotation mark", "de_CH", "1234567.89", u"1’234’567.89\u00A0CHF"_qs);
    // The dinar has three decimals, so 995.5 is padded with two zeros, in the locale's own digits.
    row("ar_KW shows three decimals", "ar_KW", "995.5", u"٩٩٥٫٥٠٠\u00A0د.ك.\u200F"_qs);
    // Spanish starts grouping when at least two digits stand before the first separator: 1234
    // stays whole, while 12345 becomes 12.345.
    row("es_ES leaves four digits ungrouped as Qt does", "es_ES", "1234.5", u"1234,50\u00A0€"_qs);
    row("es_ES groups five digits", "es_ES", "12345.5", u"12.345,50\u00A0€"_qs);
    row("en_CH writes the ISO code Qt writes", "en_CH", "1234.5", u"CHF\u00A01’234.50"_qs);
}

void LocaleNumberTest::writesCurrency()
{
    QFETCH(QString, locale);
    QFETCH(QString, value);
    QFETCH(QString, expected);

    const LocaleNumbers numbers{QLocale(locale)};
    const ExactDecimal exact = decimal(qPrintable(value));
    const QString written = numbers.currency(exact);
    QCOMPARE(written, expected);
    // Reads the text back and expects the very same value, so nothing may be lost in writing and
    // the reader has to accept each form the writer produces here, marks and brackets included. A
    // change to the writer may thus need one in the reader.
    QCOMPARE(numbers.read(written), std::optional<ExactDecimal>(exact));
}

void LocaleNumberTest::writesPlain_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // The plain form takes no locale: no symbol, no grouping and "." as the point, which is why
    // other tests use it to compare values.
    QTest::newRow("a whole number has no point") << "704"
                                                 << "704";
    QTest::newRow("a half keeps one decimal") << "296.5"
                                              << "296.5";
    QTest::newRow("trailing fractional zeros go") << "1.50"
                                                  << "1.5";
    // Trimming zeros may touch the fraction alone; going by the last digits without regard to the
    // point would turn 100 into 1.
    QTest::newRow("zeros of the integer part stay") << "100"
                                                    << "100";
    // When the whole fraction is zero the point goes with it, and one digit remains.
    QTest::newRow("zero is written 0") << "0.000"
                                       << "0";
    QTest::newRow("a negative fraction keeps its leading zero") << "-0.5"
                                                                << "-0.5";
    QTest::newRow("thirty digits are all kept") << "123456789012345.123456789012345"
                                                << "123456789012345.123456789012345";
}

void LocaleNumberTest::writesPlain()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(LocaleNumbers::plain(decimal(qPrintable(value))), expected);
}

void LocaleNumberTest::roundsToInt32HalfEven_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("expected");

    const auto row = [](const char *name, const char *locale, const QString &text,
                        qint32 expected) {
        QTest::newRow(name) << QString(locale) << text << expected;
    };
    // A value exactly halfway goes to the even neighbour: 2.5 lies between 2 and 3 and gives 2,
    // while 3.5 lies between 3 and 4 and gives 4. Negative values mirror this.
    row("2.5 rounds to the even 2", "ja_JP", "2.5", 2);
    row("3.5 rounds to the even 4", "ja_JP", "3.5", 4);
    row("-2.5 rounds to the even -2", "ja_JP", "-2.5", -2);
    row("-3.5 rounds to the even -4", "ja_JP", "-3.5", -4);
    row("0.5 rounds to 0", "ja_JP", "0.5", 0);
    row("2.4 rounds down", "ja_JP", "2.4", 2);
    row("2.6 rounds up", "ja_JP", "2.6", 3);
    // A double would store this as exactly 2.5 and round it to 2. The exact decimal is still above
    // the half, so the result is 3.
    row("2.5000000000000000001 is past the half", "ja_JP", "2.5000000000000000001", 3);
    row("-0.4 rounds to 0", "ja_JP", "-0.4", 0);
    row("-2.6 rounds to -3", "ja_JP", "-2.6", -3);
    row("the largest value fits", "ja_JP", "2147483647", 2147483647);
    row("the smallest value fits", "ja_JP", "-2147483648", INT32_MIN);
    // The range is checked after rounding: the value is above the largest integer but rounds down
    // to it.
    row("just below the largest half rounds down into range", "ja_JP", "2147483647.4", 2147483647);
    // The neighbours are -2147483648 and -2147483649. The first is even and in range, so this half
    // fits, while the one at the upper end does not.
    row("the half below the smallest rounds to the even smallest", "ja_JP", "-2147483648.5",
        INT32_MIN);
    row("a currency text converts", "ja_JP", u"￥1,234"_qs, 1234);
    row("full-width digits convert", "ja_JP", u"１５"_qs, 15);
    row("de_DE reads its decimal comma", "de_DE", "2,5", 2);
    // The text is read as an amount, so the point groups and the result is 1234, not 1.
    row("de_DE reads its grouping", "de_DE", "1.234", 1234);
}

void LocaleNumberTest::roundsToInt32HalfEven()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(qint32, expected);

    const LocaleNumbers numbers{QLocale(locale)};
    // Compares optionals, so a refused text fails as a mismatch and no empty value is
    // dereferenced.
    QCOMPARE(numbers.toInt32HalfEven(text), std::optional<qint32>(expected));
}

void LocaleNumberTest::refusesInt32_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("one past the largest does not fit") << "2147483648";
    QTest::newRow("one past the smallest does not fit") << "-2147483649";
    // The neighbours are 2147483647 and 2147483648; the even one is the second, which is one too
    // large for the type.
    QTest::newRow("the half above the largest rounds to the even value outside") << "2147483647.5";
    QTest::newRow("a huge value does not fit") << "99999999999999999999999";
    QTest::newRow("the empty text is not numeric") << "";
    QTest::newRow("letters are not numeric") << "abc";
    QTest::newRow("an exponent is not numeric") << "1E3";
}

void LocaleNumberTest::refusesInt32()
{
    QFETCH(QString, text);
    const LocaleNumbers numbers{QLocale(QLocale::Japanese, QLocale::Japan)};
    // Text that is not a number and a number out of range give the same empty result, so a caller
    // cannot tell them apart from it.
    QCOMPARE(numbers.toInt32HalfEven(text), std::optional<qint32>());
}

void LocaleNumberTest::narrowsWhatTheReaderFolds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("narrowed");

    // The literals in this table have no prefix and are taken as UTF-8, so the source has to stay
    // in that encoding.
    QTest::newRow("a full-width rate") << "２．５"
                                       << "2.5";
    QTest::newRow("a full-width per-cent rate") << "１２．５"
                                                << "12.5";
    QTest::newRow("grouping and signs") << "－１，０００"
                                        << "-1,000";
    QTest::newRow("a plus sign") << "＋３"
                                 << "+3";
    // The escape is U+2212 followed by the digit 3, and the sign becomes the ASCII hyphen.
    QTest::newRow("the minus sign") << "\u22123"
                                    << "-3";
    QTest::newRow("the yen sign stays full-width, as the reader has it") << "￥９９５"
                                                                         << "￥995";
    QTest::newRow("kana stays") << "あ５"
                                << "あ5";
    // Kept because it is not a form of a number character; the reader trims it by itself, so the
    // value does not change.
    QTest::newRow("an ideographic space stays") << "５\u3000"
                                                << "5\u3000";
    QTest::newRow("ASCII stays") << "2.5"
                                 << "2.5";
    // Narrowing replaces characters one by one and does not judge the result: the text is still no
    // number afterwards, and the reader refuses both forms.
    QTest::newRow("a second point stays a second point") << "２．５．"
                                                         << "2.5.";
    QTest::newRow("full-width letters the reader does not fold stay") << "Ｅ３"
                                                                      << "Ｅ3";
}

// Whatever the locale, the reader reads the narrowed text as it reads the
// text: the same value, or not numeric either.
void LocaleNumberTest::narrowsWhatTheReaderFolds()
{
    QFETCH(QString, text);
    QFETCH(QString, narrowed);
    QCOMPARE(velkor::narrowNumberForms(text), narrowed);
    // Ten comparisons for each row, five locales with two roles each. The meaning may differ
    // between them, as a point groups in a German amount and not in a rate, but within one pair
    // both texts have to agree. Two empty optionals are equal too, which covers the rows that are
    // no numbers.
    for (const char *name : {"ja_JP", "de_DE", "en_US", "fr_FR", "ar_EG"}) {
        const LocaleNumbers numbers{QLocale(QString::fromLatin1(name))};
        for (const NumberRole role : {NumberRole::Amount, NumberRole::Rate}) {
            QCOMPARE(numbers.read(narrowed, role), numbers.read(text, role));
        }
    }
}

// Runs without an application object, since nothing here needs an event loop or a window.
QTEST_APPLESS_MAIN(LocaleNumberTest)
#include "locale_number_test.moc"
