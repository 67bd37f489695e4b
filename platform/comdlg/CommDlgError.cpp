/*
 * Keeps the last common-dialog code and text separately for each thread.
 */
#include "platform/comdlg/CommDlgError.h"

#include <string>

namespace {
thread_local DWORD t_error = 0;
thread_local std::string t_text;
}  // namespace

DWORD CommDlgExtendedError() { return t_error; }
const char* CommDlgExtendedErrorText() { return t_text.c_str(); }

void SetCommDlgExtendedError(DWORD code, const char* text) {
  t_error = code;
  // If copying throws, the text is emptied and the code kept, so this never throws.
  try {
    t_text = text ? text : "";
  } catch (...) {
    t_text.clear();
  }
}
