// Everything the program uses of the Windows user and kernel calls.
#pragma once

#include "platform/win32/BaseTypes.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/Event.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Input.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/OsError.h"
#include "platform/win32/ResultCodes.h"
#include "platform/win32/Thread.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowMessages.h"
