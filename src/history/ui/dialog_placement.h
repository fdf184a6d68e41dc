#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// The dialogs keep their usual places and sizes wherever those fit; on a small
// screen they are moved, and shrunk only where moving is not enough, so that
// every button stays reachable.

// wanted moved (then shrunk) so that it, with a window frame of the given
// margins around it, lies within available.
QRect fitted_geometry(const QRect &wanted, const QRect &available, const QMargins &frame);

// setGeometry(wanted) on a top-level dialog or window, fitted onto the available
// area of the screen that holds wanted's centre (else the widget's own screen).
// The frame is not known before the window system has drawn it: until then the
// style's title bar height stands in for it.
void place_dialog(QWidget *dialog, const QRect &wanted);
