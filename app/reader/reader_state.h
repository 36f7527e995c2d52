// The reader as a script sees it: one line of state, the same on every
// backend (quillet-drive prints it for `state`, the control channel answers
// it on the real window).
#pragma once

#include <string>

#include "platform/api.h"

// page=1 window=172,159,680,450 fadestep=-8 fadelevel=16 hover=1 visible=1
// minimized=0 pages=75 history=0 cursor=arrow message=""
// (message: ShownDialogText, empty when no dialog is shown)
// (README, quillet-drive). Fields of a reader that is not running read as
// page=-1, window=none and zeros.
std::string ReaderStateLine();

// The window a script's `message` field and shot-message speak of: the
// message window shown, else the print dialog (both modal over the reader);
// null for none. Its text: the message's, or the dialog's caption.
plat::HWND ShownDialog();
std::string ShownDialogText();

// Backslash, double quote, CR and LF written as \\, \", \r and \n.
std::string EscapeStateText(const std::string& text);
