#pragma once

// Tells the widgets which of their windows the window system has made the
// active one, when they have lost track of it.
//
// The widgets learn of an activation from the window system, and drop the
// notice that comes while a popup of theirs is open: a dialog closed with
// its file name's completions still shown leaves the window manager's
// keyboard on the window beneath while the widgets take none of their
// windows for active, and every key typed there is lost. Asking the window
// manager again changes nothing: for it, that window is active already.
void FollowSystemActivation();
