#pragma once

#include <string>

#include "platform/core/fwids.h"

// The framework's message box: a modal QMessageBox over the main window, captioned with the
// application's title, with the exclamation (warning) icon unless nType names another. The
// buttons are MB_OK, MB_OKCANCEL, MB_YESNO or MB_YESNOCANCEL, the first button the default
// unless MB_DEFBUTTON2/3 say otherwise. Esc and the close box answer Cancel, OK for MB_OK,
// and do nothing for MB_YESNO, which must be answered. Returns IDOK, IDCANCEL, IDYES or IDNO.
int AfxMessageBox(const std::string& text, unsigned nType = MB_OK);
// The text with the string id nIDPrompt.
int AfxMessageBox(unsigned nIDPrompt, unsigned nType = MB_OK);
