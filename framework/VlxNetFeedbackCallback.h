// What the feedback client tells the owner of an update exchange.
#pragma once

#include "platform/win32/ResultCodes.h"

class XmlElementRef;

class VlxNetFeedbackCallback {
 public:
  virtual ~VlxNetFeedbackCallback() = default;
  // The reply's "ProgrammVersionsInfo" element (empty when the reply has none).
  virtual void ParseVersionsInfo(XmlElementRef& /*versions*/) {}
  // Seconds before an automatic update starts, when the service gives them.
  virtual void OnAutoUpdateDelay(int /*seconds*/) {}
  // An installer was downloaded to `path` and its digest checked.
  virtual void OnDownloaded(const char* /*path*/, const char* /*version*/) {}
  virtual void OnProgress(float /*fraction*/) {}
  // Nonzero stops a running download.
  virtual int IsCancelled() { return 0; }
  // The file a download of `kind` goes to (0: a program installer), in a
  // 512-byte buffer. A failure code refuses the download.
  virtual HRESULT GetTargetPath(int kind, char path[512]) = 0;
};
