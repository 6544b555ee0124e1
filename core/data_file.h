#pragma once

// Where the programs find the data file "aa.txt": in the working directory first, then in the
// data folder installed beside them, so that an installed program starts from any folder.

#include <filesystem>
#include <string>

// The folder of the running executable; empty when the system does not tell.
std::filesystem::path ExecutableDirectory();

// The installed data folder that belongs to an executable in `executableDir`
// (…/bin → …/share/ormidex); empty when `executableDir` is.
std::filesystem::path InstalledDataDirectory(const std::filesystem::path& executableDir);

// The data file to read: `workingDir`/aa.txt when anything of that name is there (a broken one
// is reported rather than passed over), else the installed one when it exists, else "aa.txt",
// which the reader then reports as missing.
std::string FindDataFile(const std::filesystem::path& executableDir, const std::filesystem::path& workingDir);
