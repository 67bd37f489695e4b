// orvalen-langc OUT.lng SOURCE.txt... [--scan FOLDER...]
//
// Compiles the language text sources into the language file the program
// loads beside itself, and refuses (exit 1, with a list) when
//  - an identifier lacks a text in one of the languages,
//  - a text the program fills in with printf does not fit the arguments
//    the program passes (framework/VlxStringFormats.cpp lists them),
//  - with --scan: an identifier used in the code of those folders (a
//    string literal "message_...", "gui_...", "app_..." or "files_...",
//    tests left out) is missing from a language.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/VlxStringFormats.h"
#include "tools/langc/LanguageSource.h"

namespace fs = std::filesystem;

namespace {

bool IsCodeFile(const fs::path& p) {
  const std::string name = p.filename().string();
  const std::string ext = p.extension().string();
  if (ext != ".cpp" && ext != ".h") return false;
  return name.size() < 9 || name.compare(name.size() - 9, 9, "_test.cpp") != 0;
}

// Identifiers used as string literals in the code below the folders.
std::set<std::string> ScanCode(const std::vector<std::string>& folders) {
  static const std::regex literal("\"((?:message|gui|app|files)_[a-z0-9_]+)\"");
  std::set<std::string> used;
  for (const std::string& folder : folders) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file() || !IsCodeFile(entry.path())) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it) used.insert((*it)[1]);
    }
  }
  return used;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: orvalen-langc OUT.lng SOURCE.txt... [--scan FOLDER...]\n");
    return 2;
  }
  const std::string output = argv[1];
  std::vector<std::string> sources, folders;
  bool scanning = false;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scan") scanning = true;
    else (scanning ? folders : sources).push_back(a);
  }

  std::vector<LanguageSource> languages;
  std::vector<std::string> identifiers;
  std::set<std::string> known;
  for (const std::string& path : sources) {
    LanguageSource source;
    std::string error;
    if (!ReadLanguageSource(path, &source, &error)) {
      std::fprintf(stderr, "orvalen-langc: %s\n", error.c_str());
      return 1;
    }
    for (const std::string& id : source.order)
      if (known.insert(id).second) identifiers.push_back(id);
    languages.push_back(std::move(source));
  }

  std::vector<std::string> faults;
  for (const LanguageSource& l : languages)
    for (const std::string& id : identifiers)
      if (!l.texts.count(id)) faults.push_back(l.name + ": no text for " + id);

  std::size_t formatCount = 0;
  const VlxStringFormat* formats = VlxGetStringFormats(&formatCount);
  for (const LanguageSource& l : languages)
    for (std::size_t f = 0; f < formatCount; ++f) {
      auto it = l.texts.find(formats[f].identifier);
      if (it == l.texts.end()) continue;
      if (const char* why = VlxCheckFormat(it->second.c_str(), formats[f].arguments))
        faults.push_back(l.name + ": " + formats[f].identifier + " does not fit its arguments (" + why + ")");
    }

  for (const std::string& id : ScanCode(folders))
    for (const LanguageSource& l : languages)
      if (!l.texts.count(id)) faults.push_back(l.name + ": " + id + " is used in the code but has no text");

  if (!faults.empty()) {
    for (const std::string& f : faults) std::fprintf(stderr, "orvalen-langc: %s\n", f.c_str());
    return 1;
  }
  std::string error;
  if (!WriteLanguageFile(output, languages, identifiers, &error)) {
    std::fprintf(stderr, "orvalen-langc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
