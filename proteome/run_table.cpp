/*
 * Fills the table by passing the text, whole from memory or in pieces of 64 KiB from a file, to a
 * reader and a SHA-256 side by side. The presets go in before the reader starts, and its Finish
 * gives the verdict on both paths. A file error returns early and leaves Sha256 as the caller
 * passed it.
 */
#include "run_table.h"

#include "digests.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

extern const std::string_view OrmidexBuiltInAminoAcidText;

std::string_view BuiltInAminoAcidText() noexcept
{
    return OrmidexBuiltInAminoAcidText;
}

TLoadResult LoadRunTable(const std::string& dataFile, TAminoAcids& table, TTableSource& source)
{
    WritePresetAminoAcids(table);
    TAminoAcidReader reader(table);
    TSha256 sha;
    source.File = dataFile;
    if (dataFile.empty()) {
        reader.Feed(BuiltInAminoAcidText());
        sha.Feed(BuiltInAminoAcidText());
        source.Sha256 = sha.Hex();
        return reader.Finish();
    }
    std::error_code error;
    const auto status = std::filesystem::status(dataFile, error);
    // Other failures of status go on to fopen, whose errno then gives the message.
    if (status.type() == std::filesystem::file_type::not_found)
        return {false, dataFile + ": " + FileErrorMessage(ENOENT)};
    // A directory, a device or a pipe is no data file; reading one could block forever.
    if (!error && status.type() != std::filesystem::file_type::regular)
        return {false, dataFile + ": Not a regular file"};
    // Read once: the digest is of the very bytes the table was made from.
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(dataFile.c_str(), "rb"), &std::fclose);
    if (!file)
        return {false, dataFile + ": " + FileErrorMessage(errno != 0 ? errno : EIO)};
    std::vector<char> piece(std::size_t{64} << 10);
    while (true) {
        errno = 0;
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), file.get());
        const std::string_view bytes(piece.data(), got);
        sha.Feed(bytes);
        if (!reader.Feed(bytes))
            break; // the reader's failure, which Finish gives

        // A short read is the end or an error, which ferror tells apart; a file of exactly 65536
        // bytes takes a second read of 0.
        if (got < piece.size()) {
            if (std::ferror(file.get()))
                return {false, dataFile + ": " + FileErrorMessage(errno != 0 ? errno : EIO)};
            break;
        }
    }
    // After a reader failure this covers only the pieces read so far.
    source.Sha256 = sha.Hex();
    TLoadResult result = reader.Finish();
    if (!result.Ok)
        result.Message = dataFile + ": " + result.Message;
    return result;
}
