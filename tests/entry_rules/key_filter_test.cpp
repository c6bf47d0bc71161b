/*
 * Checks two functions that need no window: one gives a character's code in a code page with
 * single-byte and double-byte characters, the other returns the part of a typed text that a field
 * accepts. The code tables set out the classes that the filter tables then rely on: ASCII,
 * half-width katakana and double-byte characters. The state of the field is passed in as text plus
 * selection, so each row is complete in itself.
 */
#include "key_filter.h"

#include <QTest>

using velkor::acceptedKeyText;
using velkor::codePageCode;
using velkor::FieldText;
using velkor::KeyFilterRule;

// Lets the enum be a column of the test table, whose cells are stored by metatype. The macro has
// to stand outside any namespace and ahead of the first use.
Q_DECLARE_METATYPE(velkor::KeyFilterRule)

class KeyFilterTest : public QObject
{
    Q_OBJECT
private slots:
    void codePageCode_data();
    void codePageCode();
    void acceptedKeyText_data();
    void acceptedKeyText();
};

void KeyFilterTest::codePageCode_data()
{
    QTest::addColumn<uint>("character");
    QTest::addColumn<int>("code");

    QTest::newRow("a control character keeps its byte value") << uint(0x08) << 8;
    QTest::newRow("the space is 32") << uint(' ') << 32;
    QTest::newRow("the decimal point is 46") << uint('.') << 46;
    QTest::newRow("digit 0 is 48") << uint('0') << 48;
    QTest::newRow("digit 9 is 57") << uint('9') << 57;
    QTest::newRow("the backslash keeps its byte value") << uint('\\') << 0x5C;
    // The katakana block maps by a fixed offset: 0xFF61 - 0xFEC0 = 0xA1, and its last character
    // 0xFF9F gives 0xDF in the same way.
    QTest::newRow("the first half-width katakana character is 0xA1") << uint(0xFF61) << 0xA1;
    QTest::newRow("half-width katakana a is 0xB1") << uint(0xFF71) << 0xB1;
    QTest::newRow("the last half-width katakana character is 0xDF") << uint(0xFF9F) << 0xDF;
    // Double-byte characters share one constant; their actual two-byte code is not worked out.
    QTest::newRow("a kanji is double-byte") << uint(0x6F22) << int(velkor::DoubleByteCode);
    QTest::newRow("a full-width digit is double-byte")
        << uint(0xFF11) << int(velkor::DoubleByteCode);
    QTest::newRow("the full-width point is double-byte")
        << uint(0xFF0E) << int(velkor::DoubleByteCode);
    // 0xE9 would fit in a byte, but it is neither ASCII nor half-width katakana, so it falls into
    // the double-byte class.
    QTest::newRow("a Latin-1 letter counts as double-byte")
        << uint(0xE9) << int(velkor::DoubleByteCode);
    QTest::newRow("a character beyond the BMP counts as double-byte")
        << uint(0x20B9F) << int(velkor::DoubleByteCode);
    // Guards the upper end of the katakana range: the same offset would turn 0xFFA0 into 0xE0.
    QTest::newRow("the character after the katakana block is double-byte")
        << uint(0xFFA0) << int(velkor::DoubleByteCode);
}

void KeyFilterTest::codePageCode()
{
    QFETCH(uint, character);
    QFETCH(int, code);
    // The velkor:: is needed because inside the class the plain name finds this test method.
    QCOMPARE(int(velkor::codePageCode(char32_t(character))), code);
    // Codes from 128 up must stay positive in the function's own return type. Squeezed into a
    // signed byte, 0xB1 would become -79 and look like a control character to a test for codes
    // below 32.
    if (code >= 128) {
        QVERIFY(velkor::codePageCode(char32_t(character)) > 0);
    }
}

void KeyFilterTest::acceptedKeyText_data()
{
    QTest::addColumn<KeyFilterRule>("rule");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    // A start of -1 with length 0 means no selection, the way QLineEdit::selectionStart() reports
    // it.
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    // What is left of the typed text, not the text the field ends up with: 09 typed into a field
    // holding 1 gives 09.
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
    // Delete is 127, above the printable characters, so a test for codes below 32 alone would not
    // let it through.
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
    // The slash is 47 and the colon 58, the direct neighbours of the digits 48 to 57, so these two
    // rows catch a bound that is off by one.
    QTest::newRow("rate refuses the slash, next below 0") << rate << "/"
                                                          << "" << -1 << 0 << "";
    QTest::newRow("rate refuses the colon, next above 9") << rate << ":"
                                                          << "" << -1 << 0 << "";

    // Half-width katakana are single bytes, so they are refused.
    QTest::newRow("amount refuses half-width katakana a")
        << amount << QString(QChar(0xFF71)) << "" << -1 << 0 << "";
    QTest::newRow("rate refuses the half-width katakana full stop")
        << rate << QString(QChar(0xFF61)) << "" << -1 << 0 << "";

    // Double-byte characters pass.
    QTest::newRow("amount takes a kanji") << amount << "漢"
                                          << "" << -1 << 0 << "漢";
    QTest::newRow("amount takes full-width digits") << amount << "１２"
                                                    << "" << -1 << 0 << "１２";
    QTest::newRow("rate takes hiragana") << rate << "あ"
                                         << "" << -1 << 0 << "あ";
    // The full-width point counts as a double-byte character and not as a decimal point, so the
    // rule of one point does not apply to it.
    QTest::newRow("rate takes the full-width point even after a point") << rate << "．"
                                                                        << "1.5" << -1 << 0 << "．";
    // In UTF-16 this character is a surrogate pair; judging or dropping the halves separately
    // would break it.
    QTest::newRow("amount keeps a character beyond the BMP whole")
        << amount << QString::fromUcs4(U"\U00020B9F") << "" << -1 << 0
        << QString::fromUcs4(U"\U00020B9F");

    // One decimal point in a rate.
    QTest::newRow("rate takes a first point") << rate << "."
                                              << "1" << -1 << 0 << ".";
    QTest::newRow("rate takes a point into the empty field") << rate << "."
                                                             << "" << -1 << 0 << ".";
    QTest::newRow("rate refuses a second point") << rate << "."
                                                 << "1.5" << -1 << 0 << "";
    // Selection start 1 and length 1 cover exactly the point of 1.5. The result would hold one
    // point only, but the typed point is judged against the text as it stands before the
    // replacement.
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
    // Points accepted earlier in the same key text count too: 1, the first point, 2 and 3 pass,
    // the second point is dropped, which gives 1.23.
    QTest::newRow("rate keeps only the first of two points in one text") << rate << "1.2.3"
                                                                         << "" << -1 << 0 << "1.23";
    QTest::newRow("rate refuses every point of a text when the field has one")
        << rate << ".5."
        << "1.0" << -1 << 0 << "5";
    // The 5 replaces the selected point, so the field reads 152 when the typed point is judged,
    // and the point passes. The filter has to follow the text as it changes from character to
    // character.
    QTest::newRow("rate takes a point once a digit has replaced the selected point")
        << rate << "5.1"
        << "1.2" << 1 << 1 << "5.1";
    // Here the 5 replaces the 1 and the field reads 5.2, which still holds a point, so the typed
    // one is refused.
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

    QCOMPARE(velkor::acceptedKeyText(rule, typed, FieldText{text, selectionStart, selectionLength}),
             accepted);
}

// Creates only a QCoreApplication, which is enough as no widget is made, so the test runs without
// a display.
QTEST_GUILESS_MAIN(KeyFilterTest)
#include "key_filter_test.moc"
