/*
 * Checks the two steps that decide which typed characters a numeric field accepts: turning a
 * character into its code page 932 code, and filtering a key text by rule, current field text and
 * selection. The code mapping is tested twice, with hand-picked rows and by a sweep over the
 * characters from 0x80 to 0xFFFF against Qt's own codec. The filter rows build on that mapping,
 * since whether a character passes depends on its code being single-byte or double-byte. Qt Test
 * runs each data function before the test of the same name and calls that test once per row.
 */
#include "code_page_932_additions.h"
#include "key_filter.h"

#include <QStringEncoder>
#include <QTest>

using velkor::acceptedKeyText;
using velkor::codePageCode;
using velkor::FieldText;
using velkor::KeyFilterRule;

// Makes the enum usable as a test column type and in QFETCH. The macro has to stand at global
// scope, outside the enum's namespace, hence the qualified name.
Q_DECLARE_METATYPE(velkor::KeyFilterRule)

class KeyFilterTest : public QObject
{
    Q_OBJECT
private slots:
    // The _data suffix is what ties a data function to its test, so both must be renamed together.
    // The codec comparison has no such partner and runs once.
    void codePageCode_data();
    void codePageCode();
    void codePageCodeMatchesThePlatformCodec();
    void acceptedKeyText_data();
    void acceptedKeyText();
};

void KeyFilterTest::codePageCode_data()
{
    // Each row must stream its values in the order of these columns and with exactly these types.
    // That is why the characters are wrapped in uint(): a plain char or int would not match the
    // column.
    QTest::addColumn<uint>("character");
    QTest::addColumn<int>("code"); // a double-byte code as lead byte × 256 + trail byte

    // '?' is 63, an ordinary single-byte code, so an unmapped character gets the same result as a
    // typed question mark.
    const int unmapped = '?';
    QTest::newRow("a control character keeps its byte value") << uint(0x08) << 8;
    QTest::newRow("Delete keeps its byte value") << uint(0x7F) << 0x7F;
    QTest::newRow("the space is 32") << uint(' ') << 32;
    QTest::newRow("the decimal point is 46") << uint('.') << 46;
    QTest::newRow("digit 0 is 48") << uint('0') << 48;
    QTest::newRow("digit 9 is 57") << uint('9') << 57;
    QTest::newRow("the backslash keeps its byte value") << uint('\\') << 0x5C;
    QTest::newRow("the yen sign is the single byte 0x5C") << uint(0xA5) << 0x5C;
    QTest::newRow("the overline is the single byte 0x7E") << uint(0x203E) << 0x7E;
    QTest::newRow("the minus sign is the full-width minus's code") << uint(0x2212) << 0x817C;
    QTest::newRow("the wave dash is the full-width tilde's code") << uint(0x301C) << 0x8160;
    QTest::newRow("the cent sign is the full-width cent's code") << uint(0xA2) << 0x8191;
    // The katakana block maps with a constant offset of 0xFEC0: 0xFF61 gives 0xA1 and 0xFF9F gives
    // 0xDF. These two rows pin its ends. The later row for 0xFFA0 catches a range that is one too
    // long, which would yield 0xE0.
    QTest::newRow("the first half-width katakana character is 0xA1") << uint(0xFF61) << 0xA1;
    QTest::newRow("half-width katakana a is 0xB1") << uint(0xFF71) << 0xB1;
    QTest::newRow("the last half-width katakana character is 0xDF") << uint(0xFF9F) << 0xDF;
    QTest::newRow("the ideographic space is 0x8140, the first double-byte code")
        << uint(0x3000) << 0x8140;
    QTest::newRow("a kanji is double-byte") << uint(0x6F22) << 0x8ABF;
    QTest::newRow("hiragana a is double-byte") << uint(0x3042) << 0x82A0;
    QTest::newRow("a full-width digit is double-byte") << uint(0xFF11) << 0x8250;
    QTest::newRow("the full-width point is double-byte") << uint(0xFF0E) << 0x8144;
    QTest::newRow("the full-width yen sign is double-byte") << uint(0xFFE5) << 0x818F;
    QTest::newRow("a circled digit, an NEC special character") << uint(0x2460) << 0x8740;
    QTest::newRow("an IBM extension kanji") << uint(0x9ED1) << 0xFC4B;
    QTest::newRow("a user-defined character of the private use area") << uint(0xE000) << 0xF040;
    QTest::newRow("e acute has no code and arrives as ?") << uint(0xE9) << unmapped;
    QTest::newRow("a umlaut has no code") << uint(0xE4) << unmapped;
    QTest::newRow("the euro sign has no code") << uint(0x20AC) << unmapped;
    QTest::newRow("the no-break space has no code") << uint(0xA0) << unmapped;
    QTest::newRow("the character after the katakana block has no code") << uint(0xFFA0) << unmapped;
    QTest::newRow("a lone surrogate has no code") << uint(0xD800) << unmapped;
    // Needs the full 32-bit character: cut to 16 bits, 0x20B9F would become 0x0B9F, a different
    // character.
    QTest::newRow("a character beyond the BMP has no code") << uint(0x20B9F) << unmapped;
}

void KeyFilterTest::codePageCode()
{
    QFETCH(uint, character);
    QFETCH(int, code);
    // The function reports double-byte codes as negative numbers, the value of the two bytes read
    // as a signed 16-bit integer. 0x8140 is 33088 and is expected as 33088 - 65536 = -32448, while
    // single-byte codes up to 0xFF stay positive. The rows keep the readable unsigned form and are
    // converted here.
    const int expected = code > 0xFF ? code - 0x10000 : code;
    // The velkor:: prefix is required: inside the class the bare name finds the test slot of the
    // same name, not the function under test.
    QCOMPARE(int(velkor::codePageCode(char32_t(character))), expected);
}

// The code the additions give a character the codec lacks, 0 for none.
int additionCode(char32_t c)
{
    // The first matching entry wins, and an entry whose code is 0 could not be told from a missing
    // one.
    for (const auto &addition : velkor::kCodePage932Additions) {
        if (addition.character == c) {
            return addition.code;
        }
    }
    return 0;
}

// The committed table against the platform's own windows-31j codec (Qt with
// ICU), character by character: a table regenerated from something else, or
// cut short, shows here. Where the platform has no such codec there is
// nothing to compare with.
void KeyFilterTest::codePageCodeMatchesThePlatformCodec()
{
    if (!QStringEncoder("windows-31j").isValid()) {
        QSKIP("this Qt has no windows-31j codec");
    }
    int compared = 0;
    // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop; a char16_t
    // would wrap to 0. ASCII lies below the start and is covered by the rows of the data-driven
    // test.
    for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
        // A new encoder for each character keeps an error from one unmapped character from showing
        // up in hasError() for the next.
        QStringEncoder encoder("windows-31j", QStringConverter::Flag::Stateless);
        // The encoding happens when the result is converted to QByteArray, so hasError() means
        // something only after this line. Storing the result with auto would postpone the work.
        const QByteArray bytes = encoder.encode(QString(QChar(char16_t(c))));
        int expected = velkor::UnmappedCode;
        // The additions are looked up before the codec's answer is used, so for a character listed
        // there the codec's result is ignored.
        if (const int added = additionCode(c); added != 0) {
            expected = added > 0xFF ? added - 0x10000 : added; // what the codec lacks
        } else if (!encoder.hasError() && bytes.size() == 1) {
            // The cast matters where char is signed: byte 0xB1 would otherwise read as -79 instead
            // of 177.
            expected = static_cast<unsigned char>(bytes[0]);
        } else if (!encoder.hasError() && bytes.size() == 2) {
            // Lead byte first, then shifted into the negative range. The bytes 0x8A 0xBF give 138
            // × 256 + 191 = 35519, and minus 65536 that is -30017.
            expected = static_cast<unsigned char>(bytes[0]) * 256 +
                       static_cast<unsigned char>(bytes[1]) - 0x10000;
        }
        const int actual = velkor::codePageCode(c);
        if (actual != expected) {
            // QFAIL leaves the function, so the first mismatch ends the sweep and later ones stay
            // unreported.
            QFAIL(qPrintable(QStringLiteral("U+%1: %2, the codec says %3")
                                 .arg(uint(c), 4, 16, QLatin1Char('0'))
                                 .arg(actual)
                                 .arg(expected)));
        }
        ++compared;
    }
    // A complete sweep counts 65408 characters. The bound guards against the loop range being
    // shortened so far that the test passes while comparing little.
    QVERIFY(compared > 60000);
}

void KeyFilterTest::acceptedKeyText_data()
{
    QTest::addColumn<KeyFilterRule>("rule");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    // A start of -1 with length 0 stands for no selection; otherwise the start is a zero-based
    // index into the text.
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QString>("accepted");

    const auto amount = KeyFilterRule::Amount;
    const auto rate = KeyFilterRule::Rate;

    // Digits and control characters pass everywhere.
    QTest::newRow("amount takes a digit") << amount << "7"
                                          << "" << -1 << 0 << "7";
    QTest::newRow("amount takes 0 and 9") << amount << "09"
                                          << "1" << -1 << 0 << "09";
    QTest::newRow("rate takes a digit") << rate << "5"
                                        << "" << -1 << 0 << "5";
    QTest::newRow("amount passes Backspace") << amount << "\b"
                                             << "12" << -1 << 0 << "\b";
    QTest::newRow("rate passes Enter") << rate << "\r"
                                       << "1" << -1 << 0 << "\r";
    QTest::newRow("amount passes Tab") << amount << "\t"
                                       << "" << -1 << 0 << "\t";
    QTest::newRow("amount passes Ctrl+V's control character") << amount << "\x16"
                                                              << "" << -1 << 0 << "\x16";
    // 0x7F lies above the printable ASCII characters, so a test for codes below 32 alone would
    // refuse it.
    QTest::newRow("amount passes Delete, a control character on X11") << amount << "\x7f"
                                                                      << "12" << -1 << 0 << "\x7f";
    QTest::newRow("an empty key text stays empty") << amount << ""
                                                   << "" << -1 << 0 << "";

    // ASCII other than digits is refused.
    QTest::newRow("amount refuses a letter") << amount << "a"
                                             << "" << -1 << 0 << "";
    QTest::newRow("amount refuses a capital letter") << amount << "Z"
                                                     << "" << -1 << 0 << "";
    QTest::newRow("amount refuses the space") << amount << " "
                                              << "" << -1 << 0 << "";
    QTest::newRow("amount refuses the minus sign") << amount << "-"
                                                   << "" << -1 << 0 << "";
    QTest::newRow("amount refuses the comma") << amount << ","
                                              << "" << -1 << 0 << "";
    QTest::newRow("amount refuses the decimal point") << amount << "."
                                                      << "1" << -1 << 0 << "";
    QTest::newRow("rate refuses a letter") << rate << "x"
                                           << "" << -1 << 0 << "";
    QTest::newRow("rate refuses the comma, even where it is the decimal separator")
        << rate << ","
        << "2" << -1 << 0 << "";
    // '/' is 47 and ':' is 58, the direct neighbours of the digits 48 to 57. These two rows catch
    // a digit range that is off by one at either end.
    QTest::newRow("rate refuses the slash, next below 0") << rate << "/"
                                                          << "" << -1 << 0 << "";
    QTest::newRow("rate refuses the colon, next above 9") << rate << ":"
                                                          << "" << -1 << 0 << "";

    // Half-width katakana are single bytes, so they are refused.
    QTest::newRow("amount refuses half-width katakana a")
        << amount << QString(QChar(0xFF71)) << "" << -1 << 0 << "";
    QTest::newRow("rate refuses the half-width katakana full stop")
        << rate << QString(QChar(0xFF61)) << "" << -1 << 0 << "";

    // Characters code page 932 has no code for arrive as "?" and are refused.
    QTest::newRow("amount refuses e acute") << amount << "é"
                                            << "" << -1 << 0 << "";
    QTest::newRow("amount refuses a umlaut") << amount << "ä"
                                             << "" << -1 << 0 << "";
    QTest::newRow("rate refuses the euro sign") << rate << "€"
                                                << "" << -1 << 0 << "";
    // This character takes two UTF-16 units in a QString. The empty result requires that neither
    // half is left behind.
    QTest::newRow("amount refuses a character beyond the BMP")
        << amount << QString::fromUcs4(U"\U0001F600") << "" << -1 << 0 << "";
    QTest::newRow("amount keeps the digits around unmapped letters") << amount << "1é2€3"
                                                                     << "" << -1 << 0 << "123";

    // The yen sign is the single byte 0x5C, so it is refused like the backslash.
    QTest::newRow("amount refuses the yen sign") << amount << "¥"
                                                 << "" << -1 << 0 << "";
    QTest::newRow("rate refuses the yen sign") << rate << "¥"
                                               << "1" << -1 << 0 << "";

    // Double-byte characters pass.
    QTest::newRow("amount takes a kanji") << amount << "漢"
                                          << "" << -1 << 0 << "漢";
    QTest::newRow("amount takes full-width digits") << amount << "１２"
                                                    << "" << -1 << 0 << "１２";
    QTest::newRow("rate takes hiragana") << rate << "あ"
                                         << "" << -1 << 0 << "あ";
    // Its code is the double-byte 0x8144 rather than 46, so it passes as a double-byte character
    // and the rule of one decimal point does not apply to it.
    QTest::newRow("rate takes the full-width point even after a point") << rate << "．"
                                                                        << "1.5" << -1 << 0 << "．";
    QTest::newRow("amount takes the full-width yen sign") << amount << "￥"
                                                          << "" << -1 << 0 << "￥";

    // One decimal point in a rate.
    QTest::newRow("rate takes a first point") << rate << "."
                                              << "1" << -1 << 0 << ".";
    QTest::newRow("rate takes a point into the empty field") << rate << "."
                                                             << "" << -1 << 0 << ".";
    QTest::newRow("rate refuses a second point") << rate << "."
                                                 << "1.5" << -1 << 0 << "";
    // A point is judged against the text as it stands before the replacement, so a selected point
    // still counts.
    QTest::newRow("rate refuses a second point even when it would replace the first")
        << rate << "."
        << "1.5" << 1 << 1 << "";
    QTest::newRow("rate refuses a second point when the whole text is selected")
        << rate << "."
        << "1.5" << 0 << 3 << "";
    QTest::newRow("rate takes a point when the selection holds none") << rate << "."
                                                                      << "15" << 0 << 2 << ".";

    // Several characters at once are judged one by one.
    QTest::newRow("amount keeps the digits of a mixed key text") << amount << "1a2ｱ3"
                                                                 << "" << -1 << 0 << "123";
    // Accepted characters count as part of the field for those that follow: after "1." the second
    // point is refused although the field itself started empty.
    QTest::newRow("rate keeps only the first of two points in one text") << rate << "1.2.3"
                                                                         << "" << -1 << 0 << "1.23";
    QTest::newRow("rate refuses every point of a text when the field has one")
        << rate << ".5."
        << "1.0" << -1 << 0 << "5";
    // The 5 replaces the selected point first, turning "1.2" into "152". The typed point then
    // meets a text without one and passes.
    QTest::newRow("rate takes a point once a digit has replaced the selected point")
        << rate << "5.1"
        << "1.2" << 1 << 1 << "5.1";
    // Here the 5 replaces the selected 1 and gives "5.2", which still holds a point, so the typed
    // one is dropped.
    QTest::newRow("rate refuses a point after a digit when the point lies outside the selection")
        << rate << "5."
        << "1.2" << 0 << 1 << "5";
    QTest::newRow("amount keeps full-width digits and drops ASCII letters of a commit")
        << amount << "１２ab"
        << "" << -1 << 0 << "１２";
}

void KeyFilterTest::acceptedKeyText()
{
    QFETCH(KeyFilterRule, rule);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QString, accepted);

    // The braces fill FieldText by position, so the order text, start, length must follow its
    // declaration; swapping the two integers would still compile.
    QCOMPARE(velkor::acceptedKeyText(rule, typed, FieldText{text, selectionStart, selectionLength}),
             accepted);
}

QTEST_GUILESS_MAIN(KeyFilterTest)
#include "key_filter_test.moc"
