#pragma once

// One input of ormidex-stats read as one stream: a file or standard input ("-"), plain or
// compressed with gzip, xz, zstd or bzip2 (known by its first bytes), fed to a FASTA reader piece
// by piece. The other ways of reading an input have headers of their own, included here for the
// engine's readers: opened once (open_input.h), a plain file in parts (split_input.h), BGZF
// members in parts (member_input.h, part_seams.h), one stream decoded on a thread of its own and
// counted in parts (stream_parts.h), what is no FASTA (input_kind.h), the progress line
// (progress_line.h).

#include "fasta_reader.h"
#include "input_kind.h"
#include "member_input.h"
#include "open_input.h"
#include "part_seams.h"
#include "progress_line.h"
#include "split_input.h"
#include "stream_parts.h"
#include "text_buffer.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

struct TInputOptions {
    // Show progress on this terminal for regular files larger than ProgressFrom bytes.
    std::FILE* ProgressTerminal = nullptr;
    uint64_t ProgressFrom = uint64_t{64} << 20;
};

struct TInputError {
    TInputError() = default;
    TInputError(std::string text, bool cut = false, std::string warning = {})
        : Text(std::move(text)), CutRecord(cut), Warning(std::move(warning))
    {
    }

    std::string Text; // why the input could not be read to its end; empty when it was, or stopped as asked
    // The data broke off (a gzip stream cut short or corrupt, a failed read): the reader's
    // unfinished record is the one it cut.
    bool CutRecord = false;
    // Read to its end, with something ignored that the user should hear of (trailing data after
    // the gzip members, as gzip -d warns of it); said after the records' own messages.
    std::string Warning;
};

// Reads the input into `reader` (fresh for each input) and calls `drain` whenever new bytes are
// in, and once more after Finish. `drain` returns false to stop reading.
TInputError ReadInput(const std::string& path, TFastaReader& reader, const std::function<bool()>& drain,
                      const TInputOptions& options = {});
// The same from an input already open, read from where its descriptor stands.
TInputError ReadInput(const TOpenInput& input, TFastaReader& reader, const std::function<bool()>& drain,
                      const TInputOptions& options = {});
