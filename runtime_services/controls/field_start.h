#pragma once

class QLineEdit;

namespace velkor {

// Keeps the start of a field's text in view. A line edit shows the end of a
// text that is wider than itself, as its caret goes to the end, so the most
// significant digits of a long figure would be the hidden part. With this,
// the caret goes to the start whenever the program writes the text and
// whenever the field loses the focus; the user's own typing is left as it is.
// When only the window lost the focus, the caret and selection come back with
// it, or the caret goes after the text if the program wrote it meanwhile (the
// pad's digits), so typing goes on at the end. While the text does not fit
// whole, the tooltip holds all of it and the accessible description ends with
// it.
void keepTextStartInView(QLineEdit *field);

// Whether the field's whole text fits in the room it has for text.
bool isTextWholeInView(const QLineEdit *field);

} // namespace velkor
