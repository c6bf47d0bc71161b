#include "form3.h"

namespace velkor {

std::span<const Form3Control> Form3::controlTable()
{
    // A calculator block with 7 8 9 on top, "AC" and "←" on the right, 0 and
    // "." under 2 and 3, and the wide Calculate key at the bottom.
    // Each row: name, member, handler, caption, twips rectangle, tab index,
    // then the accessible name and description.
    // clang-format off
    static const Form3Control kControls[] = {
        {"Combo1",     &Form3::Combo1,    &Form3::Combo1_Change,  u"", {360, 120, 1455, 300}, 14,
         u"入力先", u"数字を入れる欄を選びます：金額の入力か割引率の入力"},
        {"Command8",   &Form3::Command8,  &Form3::Command8_Click, u".", {1200, 1560, 375, 375}, 13,
         u"小数点", u"割引率に小数点を入れます"},
        {"Command7_9", DigitKey{9},       nullptr,                u"0", {840, 1560, 375, 375}, 12,
         u"0", u"数字の0を入れます"},
        {"Command7_8", DigitKey{8},       nullptr,                u"9", {1200, 480, 375, 375}, 11,
         u"9", u"数字の9を入れます"},
        {"Command7_7", DigitKey{7},       nullptr,                u"8", {840, 480, 375, 375}, 10,
         u"8", u"数字の8を入れます"},
        {"Command7_6", DigitKey{6},       nullptr,                u"7", {480, 480, 375, 375}, 9,
         u"7", u"数字の7を入れます"},
        {"Command7_5", DigitKey{5},       nullptr,                u"6", {1200, 840, 375, 375}, 8,
         u"6", u"数字の6を入れます"},
        {"Command7_4", DigitKey{4},       nullptr,                u"5", {840, 840, 375, 375}, 7,
         u"5", u"数字の5を入れます"},
        {"Command7_3", DigitKey{3},       nullptr,                u"4", {480, 840, 375, 375}, 6,
         u"4", u"数字の4を入れます"},
        {"Command7_2", DigitKey{2},       nullptr,                u"3", {1200, 1200, 375, 375}, 5,
         u"3", u"数字の3を入れます"},
        {"Command7_1", DigitKey{1},       nullptr,                u"2", {840, 1200, 375, 375}, 4,
         u"2", u"数字の2を入れます"},
        {"Command7_0", DigitKey{0},       nullptr,                u"1", {480, 1200, 375, 375}, 3,
         u"1", u"数字の1を入れます"},
        {"Command6",   &Form3::Command6,  &Form3::Command6_Click, u"AC", {1680, 840, 375, 375}, 2,
         u"全部消す", u"選んだ欄の中身を全部消します"},
        {"Command5",   &Form3::Command5,  &Form3::Command5_Click, u"←", {1680, 1200, 375, 375}, 1,
         u"一文字消す", u"選んだ欄の最後の一文字を消します"},
        {"Command2",   &Form3::Command2,  &Form3::Command2_Click, u"計算(&K)", {480, 1920, 1335, 375},
         0, u"計算", u"割引後の金額と割引額を計算します"},
    };
    // clang-format on
    return kControls;
}

} // namespace velkor
