/*
 * Holds the window's layout and menus as two constant tables that other Form1 code walks to build
 * the real widgets. The constructor runs buildControls first, which creates one widget per control
 * row and stores it through the row's member pointer; buildMenus does the same for the menu rows,
 * and buildTabOrder then reads the control rows again for their tab indexes. isClaimedShortcut
 * searches the menu rows on shortcut overrides, so a shortcut entered here is also kept from the
 * line edits. Both arrays are function-local statics, so the returned spans stay valid after the
 * call.
 */
#include "form1.h"

namespace velkor {

// The member pointer's type decides which widget class buildControls creates, and a null container
// puts the widget straight on the client area. A frame's row must precede its contents because the
// container is read through its member pointer, which is still null until that frame is built.
// Rectangles are relative to the container: Text3 at 240, 240 inside Frame3 at 2160, 1200 lies at
// 2400, 1440 in the client area. Tab indexes run from 0 to 18 without repeats, independently of
// row order.
std::span<const Form1Control> Form1::controlTable()
{
    // In the order the window stores them; frames before what they hold.
    // Each row: name, member, container, caption, twips rectangle, tab index,
    // then the accessible name (nullptr: the caption, or the naming label's),
    // the accessible description and, for a label, the field it names.
    // clang-format off
    static const Form1Control kControls[] = {
        {"Command1", &Form1::Command1, nullptr,         u"計算(&K)", {1320, 2640, 1575, 495}, 18,
         u"計算", u"割引後の金額と割引額を計算します", nullptr},
        {"Text5",    &Form1::Text5,    nullptr,         u"", {1200, 3600, 2055, 270}, 17,
         nullptr, u"計算の結果：割り引かれた金額", nullptr},
        {"Text4",    &Form1::Text4,    nullptr,         u"", {1200, 3240, 2055, 270}, 8,
         nullptr, u"計算の結果：割引した後の金額", nullptr},
        {"Frame4",   &Form1::Frame4,   nullptr,         u"小数処理方法", {720, 1920, 2775, 615}, 16,
         nullptr, u"1円未満の端数の処理方法を選びます", nullptr},
        {"Option4",  &Form1::Option4,  &Form1::Frame4,  u"切り捨て", {1560, 240, 1095, 255}, 6,
         nullptr, u"1円未満を切り捨てます", nullptr},
        {"Option3",  &Form1::Option3,  &Form1::Frame4,  u"四捨五入", {240, 240, 1095, 255}, 5,
         nullptr, u"1円未満を四捨五入します", nullptr},
        {"Frame3",   &Form1::Frame3,   nullptr,         u"○％", {2160, 1200, 1335, 615}, 12,
         u"％での割引率", u"％で指定するときの割引率", nullptr},
        {"Text3",    &Form1::Text3,    &Form1::Frame3,  u"", {240, 240, 375, 270}, 4,
         u"割引率（％）", u"割引率を％で入力します（100％まで）", nullptr},
        {"Label3",   &Form1::Label3,   &Form1::Frame3,  u"％引", {720, 240, 495, 255}, 14,
         nullptr, u"割引率の単位：％", nullptr},
        {"Frame2",   &Form1::Frame2,   nullptr,         u"○割", {720, 1200, 1335, 615}, 11,
         u"割での割引率", u"割で指定するときの割引率", nullptr},
        {"Text2",    &Form1::Text2,    &Form1::Frame2,  u"", {240, 240, 375, 270}, 3,
         u"割引率（割）", u"割引率を割で入力します（10割まで）", nullptr},
        {"Label2",   &Form1::Label2,   &Form1::Frame2,  u"割引", {720, 240, 495, 255}, 13,
         nullptr, u"割引率の単位：割", nullptr},
        {"Frame1",   &Form1::Frame1,   nullptr,         u"変換方法", {720, 480, 2775, 615}, 10,
         nullptr, u"割引率を割で指定するか％で指定するかを選びます", nullptr},
        {"Option2",  &Form1::Option2,  &Form1::Frame1,  u"○％", {1680, 240, 735, 255}, 2,
         u"％で指定", u"割引率を％で入力します", nullptr},
        {"Option1",  &Form1::Option1,  &Form1::Frame1,  u"○割", {360, 240, 855, 255}, 1,
         u"割で指定", u"割引率を割で入力します（1割は10％）", nullptr},
        {"Text1",    &Form1::Text1,    nullptr,         u"", {1200, 120, 2055, 270}, 0,
         nullptr, u"割引する前の金額を入力します", nullptr},
        {"Label1",   &Form1::Label1,   nullptr,         u"割引額", {480, 3600, 615, 255}, 7,
         nullptr, u"割引額の欄の見出し", &Form1::Text5},
        {"Label6",   &Form1::Label6,   nullptr,         u"割引後の金額", {0, 3240, 1095, 255}, 9,
         nullptr, u"割引後の金額の欄の見出し", &Form1::Text4},
        {"Label4",   &Form1::Label4,   nullptr,         u"元の金額", {360, 120, 735, 255}, 15,
         nullptr, u"元の金額の欄の見出し", &Form1::Text1},
    };
    // clang-format on
    return kControls;
}

// Row order defines the menu structure: a QMenu member opens a top menu, and the QAction rows
// after it go into that menu until the next QMenu row, so version lands in helps. The caption "-"
// makes a separator, still stored in its member. An empty shortcut has the key Qt::Key_unknown,
// which buildMenus and isClaimedShortcut both skip, and a null handler leaves the action
// unconnected.
std::span<const Form1MenuEntry> Form1::menuTable()
{
    // Each entry: name, member, caption, shortcut, handler, then a top menu's
    // accessible name and description.
    // clang-format off
    static const Form1MenuEntry kMenus[] = {
        {"sosa",    &Form1::sosa,    u"操作(&S)",           {},                   nullptr,
         u"操作", u"計算、数字入力盤、終了"},
        {"keisan",  &Form1::keisan,  u"計算(&K)",           Qt::CTRL | Qt::Key_K, &Form1::keisan_Click,
         nullptr, nullptr},
        {"sujinyu", &Form1::sujinyu, u"数字入力盤(&S)",     Qt::CTRL | Qt::Key_S, &Form1::sujinyu_Click,
         nullptr, nullptr},
        {"haihun",  &Form1::haihun,  u"-",                  {},                   nullptr,
         nullptr, nullptr},
        {"end",     &Form1::end,     u"終了(&E)",           Qt::CTRL | Qt::Key_E, &Form1::end_Click,
         nullptr, nullptr},
        {"helps",   &Form1::helps,   u"ヘルプ(&H)",         {},                   nullptr,
         u"ヘルプ", u"ヘルプとバージョン情報"},
        {"help",    &Form1::help,    u"トピックの検索(&H)", Qt::Key_F1,           &Form1::help_Click,
         nullptr, nullptr},
        {"haihun2", &Form1::haihun2, u"-",                  {},                   nullptr,
         nullptr, nullptr},
        {"version", &Form1::version, u"バージョン情報(&A)", {},                   &Form1::version_Click,
         nullptr, nullptr},
    };
    // clang-format on
    return kMenus;
}

} // namespace velkor
