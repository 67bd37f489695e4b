/*
 * Maps the Windows critical-section calls onto the struct's recursive mutex; Initialize and Delete
 * do nothing, and the spin count is ignored.
 */
#include "platform/win32/CriticalSection.h"

void InitializeCriticalSection(CRITICAL_SECTION*) {}
BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION*, DWORD) { return TRUE; }
void DeleteCriticalSection(CRITICAL_SECTION*) {}
void EnterCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.lock(); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) { return cs->mutex.try_lock() ? TRUE : FALSE; }
void LeaveCriticalSection(CRITICAL_SECTION* cs) { cs->mutex.unlock(); }
