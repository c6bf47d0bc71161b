#pragma once

class QLineEdit;
class QPainter;
class QRect;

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

// For a field a few characters wide (the rates): while its text is too wide
// for it in the field's own font, the text is drawn smaller, down to
// `smallest` times that size, so that a rate such as 12.5 shows whole. Back
// in the field's own font as soon as the text fits in it.
void shrinkTextToFit(QLineEdit *field, double smallest);

// Whether the field's whole text fits in the room it has for text.
bool isTextWholeInView(const QLineEdit *field);

// The rectangle a line edit paints its text in (its text margins and the
// style's frame taken off); the text itself keeps a small margin inside it.
QRect fieldTextRoom(const QLineEdit *field);

// For a field without the focus whose text does not fit whole (it shows the
// start, see above): paints over the glyph the field's edge cuts and ends
// the shown part with an ellipsis, so the figure cannot be read as a shorter
// one. To be called after the line edit has painted itself.
void paintHiddenTextMark(const QLineEdit *field, QPainter &painter);

} // namespace velkor
