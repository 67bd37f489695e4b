// What the application asks of the work area's input and of the pitch-test
// sheet. Until the mouse gestures and the sheet are built, the work area
// takes no message, never drags, and draws no sheet.
#include "ui/WorkPlace.h"

int WorkPlace::MsgProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

int WorkPlace::IsMouseActionInProgress() { return 0; }

void WorkPlace::SetIgnoreMouse(int) {}

HRESULT WorkPlace::GeneratePitchTest(int) { return 0; }
