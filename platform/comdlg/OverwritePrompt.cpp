/*
 * Decides from zenity's file-selection help whether its chooser takes --confirm-overwrite or asks
 * by itself, and shows the replace question through zenity's --question dialog.
 * ListsConfirmOverwrite finds zenity on PATH, identifies it by path, device, inode, size and
 * modification time, and keeps the help's answer for that identity under g_lock. The question's
 * texts share the same lock. AskReplaceFile puts the file's name and folder into the text and
 * hands it to AskReplaceQuestion, which turns zenity's exit status into 1, 0 or -1.
 */
#include "platform/comdlg/OverwritePrompt.h"

#include "platform/comdlg/ZenityRun.h"

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kOption[] = "--confirm-overwrite";

// The program that posix_spawnp would start for `name`, and its identity.
struct Program {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec changed {};

  // Modification time is compared to the nanosecond, so a zenity rewritten in place with the same
  // size still counts as another program.
  bool SameAs(const Program& other) const {
    return path == other.path && device == other.device && inode == other.inode && size == other.size &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

bool FindOnPath(const char* name, Program* program) {
  const char* path = std::getenv("PATH");
  // With PATH unset, the search falls back to /usr/bin and then /bin.
  const std::string folders = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  for (;;) {
    std::size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(at, end - at);
    // An empty PATH entry means the current directory: in "/usr/bin::/bin" the second entry tries
    // "./zenity".
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
    struct stat st;
    // Only a regular file this process may execute counts; a directory or a non-executable file of
    // that name is passed over and the search goes on.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      program->path = candidate;
      program->device = st.st_dev;
      program->inode = st.st_ino;
      program->size = st.st_size;
      program->changed = st.st_mtim;
      return true;
    }
    // The last entry has no colon after it, so end reaching the string's size means every folder
    // was tried.
    if (end == folders.size()) return false;
    at = end + 1;
  }
}

// Whether the help text names `option` as an option of its own (not only
// the start of a longer one).
bool ListsOption(const std::string& help, const std::string& option) {
  for (std::size_t at = help.find(option); at != std::string::npos; at = help.find(option, at + 1)) {
    // For "--confirm-overwrite-all" the match fails the end test, and for "x--confirm-overwrite"
    // it fails the start test.
    const bool starts = at == 0 || help[at - 1] == ' ' || help[at - 1] == '\t' || help[at - 1] == '\n';
    const std::size_t after = at + option.size();
    const bool ends = after == help.size() || help[after] == ' ' || help[after] == '\t' || help[after] == '\n' ||
                      help[after] == '\r';
    if (starts && ends) return true;
  }
  return false;
}

std::mutex g_lock;
Program g_asked;
bool g_knows = false;
bool g_valid = false;

}  // namespace

namespace {

// 1 when zenity's help lists the option, 0 when it answered without it,
// -1 when there is no zenity or it could not answer.
int ListsConfirmOverwrite() {
  std::lock_guard<std::mutex> hold(g_lock);
  Program zenity;
  if (!FindOnPath("zenity", &zenity)) return -1;
  // The cached answer is used only while the same program, unchanged, is still the one found
  // first.
  if (g_valid && g_asked.SameAs(zenity)) return g_knows ? 1 : 0;
  std::string help, why;
  int status = -1;
  // A failed run or a nonzero status returns -1 without caching, so the next call asks zenity
  // again.
  if (!CommDlgRunZenity({"--help-file-selection"}, &help, &status, &why) || status != 0) return -1;
  g_asked = zenity;
  g_knows = ListsOption(help, kOption);
  g_valid = true;
  return g_knows ? 1 : 0;
}

}  // namespace

// Both predicates are false when zenity is missing or could not answer.
bool ZenityTakesConfirmOverwrite() { return ListsConfirmOverwrite() == 1; }

bool ChooserAsksBeforeReplacing() { return ListsConfirmOverwrite() == 0; }

namespace {

ReplaceQuestionTexts g_texts = {"Confirm Save As",
                                 "A file named \u201C%s\u201D already exists in \u201C%s\u201D.\nDo you want to replace it?",
                                 "Replace", "Cancel"};

// Puts the name and the folder into the question's two "%s" in turn; the
// text comes from a language file, so it is never used as a printf format.
std::string FillQuestion(const std::string& format, const std::string& name, const std::string& folder) {
  std::string out;
  const std::string* fill[] = {&name, &folder};
  std::size_t used = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Only the first two "%s" are filled; a third stays as written, and a "%" at the very end is
    // copied.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && used < 2) {
      out += ZenityListCell(*fill[used++]);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

ReplaceQuestionTexts CurrentTexts() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_texts;
}

}  // namespace

void SetReplaceQuestionTexts(const ReplaceQuestionTexts& texts) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_texts = texts;
}

int AskReplaceFile(HWND owner, const std::string& path, std::string* why) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // "/home/u/a.txt" gives folder "/home/u", "/a.txt" gives "/", and a bare "a.txt" an empty
  // folder.
  const std::string folder = slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);
  return AskReplaceQuestion(owner, FillQuestion(CurrentTexts().text, name, folder), why);
}

int AskReplaceQuestion(HWND owner, const std::string& text, std::string* why) {
  // A copy is taken under the lock, so a concurrent SetReplaceQuestionTexts cannot change the
  // words while the arguments are built.
  const ReplaceQuestionTexts texts = CurrentTexts();
  std::vector<std::string> args = {"--question",
                                   "--title=" + texts.title,
                                   "--text=" + text,
                                   "--no-markup",
                                   "--default-cancel",
                                   "--ok-label=" + texts.replace,
                                   "--cancel-label=" + texts.cancel,
                                   "--modal"};
  const std::string attach = CommDlgAttachArgument(owner);
  if (!attach.empty()) args.push_back(attach);
  std::string output;
  int status = -1;
  if (!CommDlgRunZenity(args, &output, &status, why)) return -1;
  // Status 0 is the Replace button and 1 is Cancel; any other status is reported as a failure.
  if (status == 0) return 1;
  if (status == 1) return 0;
  *why = "zenity failed with exit status " + std::to_string(status);
  return -1;
}
