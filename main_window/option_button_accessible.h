#pragma once

namespace velkor {

// Makes an assistive tool's Toggle or Press action on an option button a
// click, as the mouse and the keyboard give it. Qt's own interface toggles
// the button without a click, so the choice's pick rule (enabling its rate
// field, storing it) would not run while the button showed it picked. Call
// before the buttons are first asked for their accessible interface; calling
// it again changes nothing.
void makeOptionButtonActionsClicks();

} // namespace velkor
