#pragma once

// What an input's first decoded bytes say it is when it is no FASTA text: binary data, FASTQ, an
// archive that is recognised but not read.

#include <cstdint>
#include <string>
#include <string_view>

// Bytes of NUL this early in the decoded input mean a binary file, as grep and git decide.
inline constexpr uint64_t BinaryProbe = uint64_t{64} << 10;
// The message for a binary input whose first decoded bytes (after `seen` others) are `bytes`;
// empty when they hold no NUL.
std::string BinaryInputError(std::string_view bytes, uint64_t seen);
// The message for an input whose decoded data begins with '@', as FASTQ does.
inline constexpr std::string_view FastqInputError = "FASTQ is not read: convert it to FASTA (e.g. seqkit fq2fa)";

// The name of an archive format that is recognised but not read ("zip"); empty for any other.
std::string_view UnreadFormat(std::string_view head) noexcept;
