// Making the thumbnail server known to the desktop of the current user.
//
// Registration writes, under the XDG data folder ($XDG_DATA_HOME, default
// ~/.local/share), in this order:
//   1. mime/packages/orvalen-project.xml: the project type
//      (application/x-orvalen-project, glob *.ovp, magic "OVPF" at 0);
//   2. thumbnailers/orvalen-project.thumbnailer: the freedesktop entry that
//      runs ovp-thumbnailer (beside this library) for that type;
// and then refreshes the MIME database of that folder with
// update-mime-database when the tool is on PATH. Unregistration removes
// the two files in reverse order and refreshes the database again.
//
// Registering the system-wide copy is the same with XDG_DATA_HOME set to
// the system data folder (the install script does that).
#pragma once

#include <string>

#include "platform/win32/BaseTypes.h"

// Every step is tried; the result is that of the first that failed
// (the system error as HResultFromErrno gives it, STG_E_MEDIUMFULL for a
// full disk; E_FAIL when no data folder is known or the MIME tool failed),
// else S_OK. Nothing is shown.
HRESULT RegisterThumbnailer();

// Always S_OK: files that are not there are not missed.
HRESULT UnregisterThumbnailer();

// The thumbnailer entry for the program at `programPath`; empty when the
// path holds a control character, which no entry can carry.
std::string ThumbnailerEntry(const std::string& programPath);
