// Lets the owner of a transfer follow its progress and stop it.
#pragma once

class VlxNetSocketCallback {
 public:
  virtual ~VlxNetSocketCallback() = default;
  // Bytes received so far divided by the announced Content-Length; called
  // after every piece when the reply announced its length.
  virtual void OnProgress(float /*fraction*/) {}
  // Nonzero asks the running transfer to stop before its next piece.
  virtual int IsCancelled() { return 0; }
};
