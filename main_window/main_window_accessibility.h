#pragma once

namespace velkor {

class Form1;

// Gives the main window's controls the accessible names and descriptions its
// table holds (a control without a name of its own is read by its caption),
// ties each amount label to the field it names (so a screen reader says
// "元の金額" rather than "edit"), and announces the two results whenever a
// calculation rewrites them. Call after the window's controls exist; calling
// it again changes nothing.
void describeForAccessibility(Form1 &window);

} // namespace velkor
