// Asking before a save dialog's choice replaces a file (OFN_OVERWRITEPROMPT).
// zenity 3's chooser asks itself only when given --confirm-overwrite;
// zenity 4 always asks and no longer lists that option. A name the dialog
// completes with the default extension was never seen by the chooser's
// own question, so it is asked here.
#pragma once

#include <string>

#include "platform/win32/BaseTypes.h"

// True when the zenity found on PATH lists --confirm-overwrite among its
// file-selection options. Its help is read once for each zenity program
// (another on PATH, or the same one replaced, is asked again); a zenity
// that could not answer counts as not knowing it and is asked again the
// next time.
bool ZenityTakesConfirmOverwrite();
// True when the zenity found on PATH answered its help without
// --confirm-overwrite: zenity 4, whose chooser asks by itself before a save
// replaces the name it returns, whatever the dialog's flags.
bool ChooserAsksBeforeReplacing();

// The question's words in the program's language. `text` holds two "%s":
// the file's name, then its folder. Unset, the question is in English.
struct ReplaceQuestionTexts {
  std::string title;
  std::string text;
  std::string replace;
  std::string cancel;
};
void SetReplaceQuestionTexts(const ReplaceQuestionTexts& texts);

// Asks whether the existing file `path` may be replaced, Cancel the
// default: 1 for replace, 0 for keep. -1 when the question could not be
// shown, with the reason in *why.
int AskReplaceFile(HWND owner, const std::string& path, std::string* why);
// The same question with the caller's own words (several files named in
// the program's language), its title and buttons as set.
int AskReplaceQuestion(HWND owner, const std::string& text, std::string* why);
