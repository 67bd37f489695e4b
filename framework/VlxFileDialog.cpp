#include "framework/VlxFileDialog.h"

#include "framework/VlxErrorLog.h"
#include "framework/VlxStringTable.h"
#include "platform/comdlg/OverwritePrompt.h"
#include "platform/comdlg/CommonDialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace {

constexpr DWORD kSaveNameBuffer = 32768;

HINSTANCE g_instance = nullptr;
HWND g_owner = nullptr;
// The dialog being shown (one at a time, main thread).
OPENFILENAMEA* g_current = nullptr;

struct DialogContext {
  VlxDialogWINAPIHook* hook;
  VlxFileDialogDirectory* directory;
};

constexpr DWORD kDialogFlags =
    OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;

void LogFailure(const char* which) {
  if (DWORD error = CommDlgExtendedError())
    VLX_LOG(1, "%s dialog not shown (error 0x%04x): %s", which, static_cast<unsigned>(error),
            CommDlgExtendedErrorText());
}

// The program's text of `identifier`, or null before the language table
// exists or when it has none.
const char* LanguageText(const char* identifier) {
  const VlxStringTable* table = GetStringTable();
  const char* text = table ? table->Find(identifier) : nullptr;
  return text && *text ? text : nullptr;
}

// `title` names the dialog's title in the language table; without a text
// the dialog layer's own English title stands.
void Prepare(OPENFILENAMEA* ofn, DWORD size, const char* title, const char* filter, char* buffer, DWORD capacity,
             DialogContext* context, VlxFileDialogDirectory* directory) {
  std::memset(ofn, 0, sizeof *ofn);
  ofn->lStructSize = size;
  ofn->lpstrTitle = LanguageText(title);
  ofn->hwndOwner = g_owner;
  ofn->hInstance = g_instance;
  ofn->lpstrFilter = filter;
  ofn->nFilterIndex = 1;
  ofn->lpstrFile = buffer;
  ofn->nMaxFile = capacity;
  if (directory && directory->GetDirectory()[0]) ofn->lpstrInitialDir = directory->GetDirectory();
  ofn->lpfnHook = FileDialogHookProc;
  ofn->lCustData = reinterpret_cast<LPARAM>(context);
  ofn->Flags = kDialogFlags;
}

void AddPath(VlxFilesToOpen& files, const std::string& path) {
  VlxFileToOpen file;
  file.path = path;
  files.Add(file);
}

// ".tif" of "*.tif"; the first pattern of "*.jpg;*.jpeg"; "" for "*.*",
// "*" and the combined-row marker.
std::string ExtensionOf(const char* pattern) {
  std::string p(pattern, strnlen(pattern, 256));
  p = p.substr(0, p.find(';'));
  if (p.size() < 3 || p.compare(0, 2, "*.") != 0 || p.find_first_of("*?", 1) != std::string::npos) return "";
  return p.substr(1);
}

}  // namespace

BOOL SetFileDialogOwner(HINSTANCE instance, HWND owner) {
  g_instance = instance;
  g_owner = owner;
  return 1;
}

BOOL ClearFileDialogOwner() {
  g_instance = nullptr;
  g_owner = nullptr;
  return 1;
}

UINT_PTR FileDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) g_current = reinterpret_cast<OPENFILENAMEA*>(lParam);
  DialogContext* context = g_current ? reinterpret_cast<DialogContext*>(g_current->lCustData) : nullptr;
  if (!context) return 0;
  if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_FOLDERCHANGE &&
      context->directory) {
    char folder[512];
    if (CommDlg_OpenSave_GetFolderPathA(dialog, folder, sizeof folder) > 0) context->directory->SetDirectory(folder);
  }
  return context->hook ? context->hook->HookProc(dialog, message, wParam, lParam) : 0;
}

int ShowOpenFileDialog(const VlxArray<VlxFileToOpenFormatDesc, true>& rows, BOOL multiSelect,
                       VlxFilesToOpen& files, VlxDialogWINAPIHook* hook,
                       VlxFileDialogDirectory* directory) {
  int result = 0;
  try {
    VlxFileDialogFilter filter;
    const char* text = filter.Build(rows);
    std::vector<char> buffer(32768, '\0');
    DialogContext context{hook, directory};
    OPENFILENAMEA ofn;
    Prepare(&ofn, sizeof ofn, "gui_open_file_title", text, buffer.data(), 32767, &context, directory);
    if (hook && hook->GetTemplateId() != 0) {
      ofn.Flags |= OFN_ENABLETEMPLATE;
      ofn.lpTemplateName = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(hook->GetTemplateId()));
    }
    if (multiSelect) ofn.Flags |= OFN_ALLOWMULTISELECT;
    if (GetOpenFileNameA(&ofn)) {
      const char* first = buffer.data();
      const char* next = first + std::strlen(first) + 1;
      if (!*next) {
        AddPath(files, first);
      } else {
        std::string folder = first;
        if (folder.empty() || folder.back() != '/') folder += '/';
        for (; *next; next += std::strlen(next) + 1) AddPath(files, folder + next);
      }
      result = files.GetCount() > 0 ? 1 : 0;
    } else {
      LogFailure("Open");
    }
    if (!result && hook) result = hook->TakeFiles(files);
  } catch (const std::bad_alloc&) {
    VLX_LOG(1, "Open dialog: out of memory");
  }
  g_current = nullptr;
  return result;
}

namespace {

// The question before a file is replaced speaks the program's language once
// its table is loaded; before that the dialog layer's English stands.
void UseLanguageForReplaceQuestion() {
  const VlxStringTable* table = GetStringTable();
  if (!table) return;
  ReplaceQuestionTexts texts{table->Find("gui_replace_file_title"), table->Find("message_replace_file"),
                             table->Find("gui_replace_file_replace"), table->Find("gui_replace_file_cancel")};
  if (texts.title.empty() || texts.text.empty() || texts.replace.empty() || texts.cancel.empty()) return;
  SetReplaceQuestionTexts(texts);
}

// At most this many names are listed in the question about several files.
constexpr std::size_t kListedNames = 12;

constexpr char kSeveralFilesQuestion[] =
    "This name writes several files; %d of them already exist in \u201C%s\u201D:\n%s\nDo you want to replace them?";

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);
}

// The question about several existing files: how many, the chosen name's
// folder, and their names one a line (a path where another folder holds
// the file), the list cut short with "…".
std::string SeveralFilesQuestion(const std::vector<std::string>& existing, const std::string& chosen) {
  const std::string folder = FolderOf(chosen);
  std::string list;
  for (std::size_t i = 0; i < existing.size(); ++i) {
    if (!list.empty()) list += '\n';
    if (i + 1 == kListedNames && existing.size() > kListedNames) {
      list += "\u2026";
      break;
    }
    std::string shown = FolderOf(existing[i]) == folder ? existing[i].substr(existing[i].rfind('/') + 1) : existing[i];
    for (char& c : shown)
      if (c == '\n' || c == '\r') c = ' ';
    list += shown;
  }
  // The language's text was checked against these arguments when it was
  // loaded.
  const char* format = LanguageText("message_replace_files");
  if (!format) format = kSeveralFilesQuestion;
  const int count = static_cast<int>(existing.size());
  const int length = std::snprintf(nullptr, 0, format, count, folder.c_str(), list.c_str());
  if (length <= 0) return list;
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  std::snprintf(text.data(), text.size(), format, count, folder.c_str(), list.c_str());
  return text.data();
}

// Asks about the files `targets` writes under `chosen` that exist, in one
// question: 1 when the name may be taken (nothing to replace, or Replace),
// 0 when the user keeps the files, -1 when the question could not be shown
// (the reason in *why). A chooser that asks by itself has asked about the
// chosen name already.
int AskAboutTargets(const VlxSaveFileTargets& targets, const std::string& chosen, std::string* why) {
  const bool chooserAsked = ChooserAsksBeforeReplacing();
  std::vector<std::string> existing;
  for (const std::string& file : targets(chosen)) {
    struct stat st;
    if ((!chooserAsked || file != chosen) && ::lstat(file.c_str(), &st) == 0) existing.push_back(file);
  }
  if (existing.empty()) return 1;
  if (existing.size() == 1) return AskReplaceFile(g_owner, existing[0], why);
  return AskReplaceQuestion(g_owner, SeveralFilesQuestion(existing, chosen), why);
}

}  // namespace

int ShowSaveFileDialog(const VlxArray<VlxFileToOpenFormatDesc, true>& rows, std::string& path,
                       VlxFileDialogDirectory* directory, const VlxSaveFileTargets* targets) {
  int result = 0;
  path.clear();
  try {
    VlxFileDialogFilter filter;
    const char* text = filter.Build(rows);
    // Room for any path the system can open: a longer buffer than MAX_PATH
    // so that deep folders are never cut or refused.
    std::vector<char> buffer(kSaveNameBuffer, '\0');
    DialogContext context{nullptr, directory};
    OPENFILENAMEA ofn;
    Prepare(&ofn, OPENFILENAME_SIZE_VERSION_400A, "gui_save_file_title", text, buffer.data(), kSaveNameBuffer,
            &context, directory);
    // Every save dialog names a file that is about to be written: an
    // existing one is replaced only once the user said so. When the name
    // writes other files, the question is about those, asked below.
    if (!targets) ofn.Flags |= OFN_OVERWRITEPROMPT;
    UseLanguageForReplaceQuestion();
    // zenity does not say which row the user picked: a name that already
    // ends with any row's extension keeps it; otherwise the row the dialog
    // started with gives it, before the dialog asks about replacing.
    std::uint32_t row = ofn.nFilterIndex >= 1 ? ofn.nFilterIndex - 1 : 0;
    if (row < rows.GetCount() && std::strcmp(rows[0].pattern, "*!?") == 0) row = row + 1;  // combined row first
    const std::string extension = row < rows.GetCount() ? ExtensionOf(rows[row].pattern) : std::string();
    if (!extension.empty()) ofn.lpstrDefExt = extension.c_str() + 1;
    for (;;) {
      if (!GetSaveFileNameA(&ofn)) {
        LogFailure("Save");
        break;
      }
      const std::string chosen = buffer.data();
      std::string why;
      const int take = targets ? AskAboutTargets(*targets, chosen, &why) : 1;
      if (take < 0) {
        VLX_LOG(1, "Save dialog: the question before replacing files not shown: %s", why.c_str());
        break;
      }
      if (take) {
        path = chosen;
        result = 1;
        break;
      }
      // The files are kept: the dialog again with the name, as after its
      // own question.
      std::fill(buffer.begin(), buffer.end(), '\0');
      std::memcpy(buffer.data(), chosen.data(), chosen.size());
    }
  } catch (const std::bad_alloc&) {
    VLX_LOG(1, "Save dialog: out of memory");
  }
  g_current = nullptr;
  return result;
}
