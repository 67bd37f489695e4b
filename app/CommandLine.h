// The program's command line: the whole of it names the project to open.
#pragma once

#include <string>

// The arguments after the program name joined by single spaces, so that a
// project path with spaces works quoted or not. A relative path is made
// absolute against `currentFolder` (the folder the program was started
// in): the program changes to its own folder before it opens the project.
// An empty command line stays empty.
std::string ProjectPathFromCommandLine(int argc, const char* const* argv, const std::string& currentFolder);
