#pragma once

class QWidget;

namespace qingyou {

// The scheme the program's windows wear: silver frames, RGB(198, 197, 215).
inline constexpr int kProgramXpScheme = 3;

// Gives `label` the light blue text of every label in the program's windows.
void SetLabelTextColour(QWidget& label);

// Restyles the push buttons, check boxes, radio buttons, group boxes, edit
// boxes, combo boxes and up-down controls of every window, present and
// later, in the frame colour of `scheme` 1, 2 or 3; any other value removes
// the look. Lists, labels, links and browser strips keep their own look. A
// button that the keyboard gave the focus (Tab, Shift+Tab, its shortcut)
// shows a dotted rectangle inside its face; one the mouse gave it, none.
// The look is the application's style, drawn over the style it had before
// the look (the one it started with, unless another was set since), which
// any value but 1, 2 or 3 puts back. Returns whether the look is on. Needs
// the QApplication.
bool ApplyXpStyle(int scheme);

}  // namespace qingyou
