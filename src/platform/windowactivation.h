#pragma once

class QWidget;

namespace WindowActivation {

// Restores the window from the minimised state (a maximised one stays maximised), shows it,
// raises it and gives it the focus. Under X11 it also asks the window manager to activate it,
// as a pager would, so focus-stealing prevention does not leave it behind the active program.
void bringToFront(QWidget *window);

} // namespace WindowActivation
