/*
 * Settles on a path for the data file by testing candidates in a fixed order and returning the
 * first that is present, without opening it. Both folders come in as arguments, so the caller
 * resolves the program's folder beforehand; an empty one just drops the installed candidate.
 */
#include "data_file.h"

#include "build_info.h"

#include <system_error>

namespace {

constexpr const char* DataFileName = "aa.txt";

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    // symlink_status: a dangling link still counts as present, and is then reported by the reader.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

std::filesystem::path ExecutableDirectory()
{
    std::error_code error;
    // On Linux this link names the running program's file; where it cannot be read, the caller
    // gets an empty path instead of an exception.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty())
        return {};
    return executable.parent_path();
}

std::filesystem::path InstalledDataDirectory(const std::filesystem::path& executableDir)
{
    if (executableDir.empty())
        return {};
    // Folds any ".." by text alone, without looking at the disk.
    return (executableDir / std::filesystem::path(OrmidexDataFromBinDir)).lexically_normal();
}

std::string FindDataFile(const std::filesystem::path& executableDir, const std::filesystem::path& workingDir)
{
    const std::filesystem::path local = workingDir / DataFileName;
    if (Exists(local))
        return local.string();
    const std::filesystem::path dataDir = InstalledDataDirectory(executableDir);
    if (!dataDir.empty()) {
        const std::filesystem::path installed = dataDir / DataFileName;
        if (Exists(installed))
            return installed.string();
    }
    return DataFileName;
}
