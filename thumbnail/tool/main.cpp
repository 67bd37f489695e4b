/*
 * Passes the command line to RunThumbnailer and exits with its result.
 */
#include "thumbnail/tool/Thumbnailer.h"

int main(int argc, char** argv) { return RunThumbnailer(argc, argv); }
