#pragma once
#include <string>

// Folder of the running executable, with a trailing '/'.
std::string ProgramFolder();
// File name of the running executable without its folder.
std::string ProgramFileName();
// The overlay file next to the program: folder + "KTR3300" + ".OVL".
std::string OverlayFileName();
