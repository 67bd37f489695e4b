// Threads of the program that are not CreateThread's: a std::thread whose
// body first gets its alternate signal stack, so that a fault on it (a
// stack overflow too) reaches the crash report.
#pragma once

#include <thread>
#include <utility>

#include "platform/win32/ExceptionFilter.h"

// Starts body() on a new thread (std::system_error as std::thread when
// none can be started).
template <class Body>
std::thread StartThread(Body&& body) {
  return std::thread([body = std::forward<Body>(body)]() mutable {
    InstallThreadSignalStack();
    body();
  });
}
