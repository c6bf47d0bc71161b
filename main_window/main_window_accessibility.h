#pragma once

namespace velkor {

class Form1;

// Gives every control of the main window a Japanese accessible name and
// description, ties each amount label to the field it names (so a screen
// reader says "元の金額" rather than "edit"), and announces the two results
// whenever a calculation rewrites them. Call after the window's
// controls exist; calling it again changes nothing.
void describeForAccessibility(Form1 &window);

} // namespace velkor
