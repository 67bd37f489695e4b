#include "platform/comdlg/CommonDialogs.h"
#include "platform/comdlg/ZenityChoice.h"

#include "platform/comdlg/DialogPanel.h"
#include "platform/comdlg/OverwritePrompt.h"
#include "platform/comdlg/ZenityRun.h"
#include "platform/win32/SdlWindow.h"

#include <SDL_syswm.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// More output than any selection can need is a broken child.
constexpr std::size_t kMaxOutput = 16u << 20;

struct DialogState {
  OPENFILENAMEA* ofn = nullptr;
  std::string folder;
};

thread_local DialogState* t_dialog = nullptr;

BOOL Fail(DWORD code, const std::string& text) {
  SetCommDlgExtendedError(code, text.c_str());
  return FALSE;
}

HWND DialogHandle(DialogState* state) { return reinterpret_cast<HWND>(state); }

struct FilterRow {
  std::string name;
  std::vector<std::string> patterns;
};

std::vector<FilterRow> ParseFilter(const char* filter) {
  std::vector<FilterRow> rows;
  if (!filter) return rows;
  for (const char* p = filter; *p;) {
    FilterRow row;
    row.name = p;
    p += std::strlen(p) + 1;
    std::string list = p;
    p += std::strlen(p) + 1;
    std::size_t at = 0;
    while (at <= list.size()) {
      std::size_t end = list.find(';', at);
      if (end == std::string::npos) end = list.size();
      std::string pattern = list.substr(at, end - at);
      while (!pattern.empty() && pattern.front() == ' ') pattern.erase(0, 1);
      while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
      // "*!?" only marks the combined row; it matches no file kind.
      if (!pattern.empty() && pattern != "*!?") row.patterns.push_back(pattern);
      at = end + 1;
    }
    if (!row.patterns.empty()) rows.push_back(std::move(row));
    if (!*p) break;
  }
  return rows;
}

// Windows matches filter patterns without regard to case, the file
// chooser behind zenity heeds it: "*.jpg" would hide a camera's PHOTO.JPG.
// Each ASCII letter outside a bracket expression becomes the set of its
// two cases ("*.[jJ][pP][gG]"); what a set already says is kept.
std::string FoldCase(const std::string& pattern) {
  std::string out;
  bool inSet = false;
  for (char c : pattern) {
    if (inSet) {
      inSet = c != ']';
    } else if (c == '[') {
      inSet = true;
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      const char lower = static_cast<char>(c | 0x20), upper = static_cast<char>(c & ~0x20);
      out += {'[', lower, upper, ']'};
      continue;
    }
    out += c;
  }
  return out;
}

// zenity reads "NAME | PATTERN PATTERN": a '|' in the name or a blank in a
// pattern would split them wrongly.
std::string FilterArgument(const FilterRow& row) {
  std::string name = row.name;
  for (char& c : name)
    if (c == '|') c = '/';
    else if (c == '\n' || c == '\r') c = ' ';
  std::string arg = "--file-filter=" + name + " |";
  for (std::string pattern : row.patterns) {
    for (char& c : pattern)
      if (c == ' ' || c == '\n' || c == '\r') c = '?';
    arg += " " + FoldCase(pattern);
  }
  return arg;
}

unsigned long X11Window(HWND owner) {
  if (!owner) return 0;
  SDL_Window* window = GetSdlWindow(owner);
  if (!window) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<unsigned long>(info.info.x11.window);
}

// Runs zenity with `args` (argv[0] excluded) and `input` on its standard
// input; *output receives its standard output. False with the reason when
// it could not run.
bool RunZenity(const std::vector<std::string>& args, std::string* output, int* status, std::string* why,
               const std::string& input = std::string()) {
  std::vector<char*> argv;
  std::string program = "zenity";
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    *why = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  // The input goes through a socket, so that a zenity that ends without
  // reading it costs an error, not a SIGPIPE.
  int inputFds[2] = {-1, -1};
  if (!input.empty() && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, inputFds) != 0) {
    *why = std::string("cannot make a socket: ") + std::strerror(errno);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input.empty())
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&actions, inputFds[1], 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  pid_t child = -1;
  int err = ::posix_spawnp(&child, "zenity", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (inputFds[1] >= 0) ::close(inputFds[1]);
  if (err != 0) {
    ::close(pipeFds[0]);
    if (inputFds[0] >= 0) ::close(inputFds[0]);
    *why = err == ENOENT ? "zenity is not installed (not found on PATH)"
                         : std::string("cannot start zenity: ") + std::strerror(err);
    return false;
  }
  if (inputFds[0] >= 0) {
    for (std::size_t sent = 0; sent < input.size();) {
      const ssize_t n = ::send(inputFds[0], input.data() + sent, input.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // zenity stopped reading; its answer tells the rest
      sent += static_cast<std::size_t>(n);
    }
    ::close(inputFds[0]);
  }
  output->clear();
  char block[4096];
  bool tooMuch = false;
  for (;;) {
    ssize_t n = ::read(pipeFds[0], block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output->size() + static_cast<std::size_t>(n) > kMaxOutput) tooMuch = true;
    if (!tooMuch) output->append(block, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int wstatus = 0;
  while (::waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (tooMuch) {
    *why = "zenity wrote more than a selection can hold";
    return false;
  }
  *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return true;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool EndsWithIgnoringCase(const std::string& name, const std::string& ending) {
  if (name.size() < ending.size()) return false;
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char a = name[name.size() - ending.size() + i], b = ending[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// The chosen name as it will be saved: a name that ends with none of the
// filter's extensions (".tif" of "*.tif", ignoring case) gets the default
// one.
std::string WithDefaultExtension(const std::string& name, const std::vector<FilterRow>& rows, const char* extension) {
  if (!extension || !*extension) return name;
  for (const FilterRow& row : rows)
    for (const std::string& pattern : row.patterns)
      if (pattern.size() > 2 && pattern.compare(0, 2, "*.") == 0 &&
          pattern.find_first_of("*?[", 1) == std::string::npos && EndsWithIgnoringCase(name, pattern.substr(1)))
        return name;
  return name + "." + extension;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

void CallHook(DialogState* state, UINT message, WPARAM wParam, LPARAM lParam) {
  OPENFILENAMEA* ofn = state->ofn;
  if ((ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook) ofn->lpfnHook(DialogHandle(state), message, wParam, lParam);
}

// zenity's arguments for the chooser starting at `start` (a folder ending
// in '/', a full name, or "" for zenity's own choice).
std::vector<std::string> ChooserArguments(const OPENFILENAMEA* ofn, bool save, bool multiple, bool confirmOverwrite,
                                          const std::vector<FilterRow>& rows, const std::string& start) {
  std::vector<std::string> args = {"--file-selection"};
  if (save) args.push_back("--save");
  if (confirmOverwrite) args.push_back("--confirm-overwrite");
  if (multiple) {
    args.push_back("--multiple");
    args.push_back(std::string("--separator=") + kZenityChoiceSeparator);
  }
  args.push_back(std::string("--title=") + (ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open"));
  if (!start.empty()) args.push_back("--filename=" + start);
  args.push_back("--modal");
  if (unsigned long xid = X11Window(ofn->hwndOwner)) args.push_back("--attach=" + std::to_string(xid));
  // zenity offers its first filter first: the chosen row leads.
  std::size_t first = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= rows.size() ? ofn->nFilterIndex - 1 : 0;
  if (!rows.empty()) args.push_back(FilterArgument(rows[first]));
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (i != first) args.push_back(FilterArgument(rows[i]));
  return args;
}

BOOL ShowDialog(OPENFILENAMEA* ofn, bool save) {
  SetCommDlgExtendedError(0);
  if (!ofn || (ofn->lStructSize != sizeof(OPENFILENAMEA) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400A))
    return Fail(CDERR_STRUCTSIZE, "wrong dialog record size");
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return Fail(FNERR_BUFFERTOOSMALL, "no name buffer");
  if (!save && (ofn->Flags & OFN_ENABLETEMPLATE) && (ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook)
    return RunPanelDialog(ofn);
  try {
    const bool multiple = !save && (ofn->Flags & OFN_ALLOWMULTISELECT);
    const bool askBeforeReplacing = save && (ofn->Flags & OFN_OVERWRITEPROMPT);
    std::string start;
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
      start = ofn->lpstrInitialDir;
      if (start.back() != '/') start += '/';
    }
    const std::string defaultName(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    if (save && !defaultName.empty()) start = defaultName[0] == '/' ? defaultName : start + defaultName;
    const std::vector<FilterRow> rows = ParseFilter(ofn->lpstrFilter);

    DialogState state;
    state.ofn = ofn;
    DialogState* previous = t_dialog;
    t_dialog = &state;
    struct Restore {
      DialogState* previous;
      ~Restore() { t_dialog = previous; }
    } restore{previous};
    CallHook(&state, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn));

    // zenity 3's chooser asks only when told to; zenity 4's always asks
    // and no longer lists the option.
    const bool confirmOverwrite = askBeforeReplacing && ZenityTakesConfirmOverwrite();
    std::vector<std::string> paths;
    for (;;) {
      std::string output, why;
      int status = 0;
      if (!RunZenity(ChooserArguments(ofn, save, multiple, confirmOverwrite, rows, start), &output, &status, &why))
        return Fail(CDERR_INITIALIZATION, why);
      if (status == 1) return FALSE;  // cancelled
      if (status != 0) return Fail(CDERR_INITIALIZATION, "zenity failed with exit status " + std::to_string(status));
      if (!output.empty() && output.back() == '\n') output.pop_back();
      if (output.empty()) return FALSE;

      paths = multiple ? SplitChoice(output) : std::vector<std::string>{output};
      for (const std::string& p : paths)
        if (p.empty() || p[0] != '/') return Fail(FNERR_INVALIDFILENAME, "zenity gave a name that is not a full path");
      if (!save) break;
      const std::string chosen = paths[0];
      paths[0] = WithDefaultExtension(chosen, rows, ofn->lpstrDefExt);
      // The chooser asked about the name it returned, not about the one
      // the default extension made.
      if (!askBeforeReplacing || paths[0] == chosen || !Exists(paths[0])) break;
      const int replace = AskReplaceFile(ofn->hwndOwner, paths[0], &why);
      if (replace < 0) return Fail(CDERR_INITIALIZATION, why);
      if (replace) break;
      start = chosen;  // back to the chooser, the typed name kept, as Windows does
    }

    // The block to hand back: one path, or a folder and names.
    std::string block;
    std::string folder = FolderOf(paths[0]);
    if (paths.size() == 1) {
      block = paths[0];
      block += '\0';
    } else {
      // Names chosen in different folders (recent files) share the
      // longest common folder; their names keep the rest of the path.
      for (const std::string& p : paths)
        while (folder != "/" && p.compare(0, folder.size() + 1, folder + "/") != 0) folder = FolderOf(folder);
      block = folder;
      block += '\0';
      for (const std::string& p : paths) {
        block += p.substr(folder == "/" ? 1 : folder.size() + 1);
        block += '\0';
      }
    }
    block += '\0';
    if (block.size() > ofn->nMaxFile) {
      ofn->lpstrFile[0] = '\0';
      return Fail(FNERR_BUFFERTOOSMALL, "the chosen path does not fit the name buffer");
    }
    std::memcpy(ofn->lpstrFile, block.data(), block.size());
    if (paths.size() == 1) {
      const std::string& p = paths[0];
      std::size_t slash = p.rfind('/');
      std::size_t dot = p.rfind('.');
      ofn->nFileOffset = static_cast<WORD>(slash + 1 < 0xFFFF ? slash + 1 : 0);
      ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > slash && dot + 1 < 0xFFFF ? dot + 1 : 0);
    } else {
      ofn->nFileOffset = static_cast<WORD>(folder.size() + 1 < 0xFFFF ? folder.size() + 1 : 0);
      ofn->nFileExtension = 0;
    }
    // The nearest thing zenity allows to following the user's navigation:
    // the folder the choice was made in.
    state.folder = FolderOf(paths[0]);
    OFNOTIFYA notify{{DialogHandle(&state), 0, CDN_FOLDERCHANGE}, ofn, nullptr};
    CallHook(&state, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
    return TRUE;
  } catch (const std::bad_alloc&) {
    return Fail(CDERR_INITIALIZATION, "out of memory");
  }
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return ShowDialog(ofn, false); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return ShowDialog(ofn, true); }

bool CommDlgRunZenity(const std::vector<std::string>& args, std::string* output, int* status, std::string* why,
                      const std::string& input) {
  return RunZenity(args, output, status, why, input);
}

std::string ZenityListCell(const std::string& text) {
  std::string cell = text;
  for (char& c : cell)
    if (c == '\n' || c == '\r') c = ' ';
  return cell;
}

std::string CommDlgAttachArgument(HWND owner) {
  unsigned long xid = X11Window(owner);
  return xid ? "--attach=" + std::to_string(xid) : std::string();
}

int CommDlg_OpenSave_GetFolderPathA(HWND dialog, char* buffer, int size) {
  if (DialogPanel* panel = DialogPanel::FromHandle(dialog)) {
    const std::string& folder = panel->GetFolder();
    if (!buffer || size <= 0 || folder.size() + 1 > static_cast<std::size_t>(size)) return -1;
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<int>(folder.size() + 1);
  }
  DialogState* state = t_dialog;
  if (!state || dialog != DialogHandle(state) || !buffer || size <= 0) return -1;
  if (state->folder.size() + 1 > static_cast<std::size_t>(size)) return -1;
  std::memcpy(buffer, state->folder.c_str(), state->folder.size() + 1);
  return static_cast<int>(state->folder.size() + 1);
}
