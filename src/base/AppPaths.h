#pragma once
#include <string>

// Folder of the running executable, with a trailing '/'.
std::string ProgramFolder();
// File name of the running executable without its folder.
std::string ProgramFileName();
// Folder of the data files (overlay, initial images, manual), with a
// trailing '/': the program's folder when the overlay is there (a build
// tree), else ../share/ktr3300/ beside it when the overlay is there (an
// installed program), else the program's folder.
std::string DataFolder();
// The overlay file in the data folder: folder + "KTR3300" + ".OVL".
std::string OverlayFileName();
