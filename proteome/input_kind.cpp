/*
 * Recognises, from an input's first bytes, kinds of data that are not FASTA text.
 */
#include "input_kind.h"

#include <algorithm>
#include <cstring>

std::string BinaryInputError(std::string_view bytes, uint64_t seen)
{
    // With 65000 bytes already seen, only the next 536 are searched.
    if (seen < BinaryProbe && !bytes.empty() &&
        std::memchr(bytes.data(), '\0', std::min<uint64_t>(bytes.size(), BinaryProbe - seen)) != nullptr)
        return "binary data (NUL bytes), not a FASTA file";
    return {};
}

std::string_view UnreadFormat(std::string_view head) noexcept
{
    return head.starts_with("PK\x03\x04") ? "zip" : "";
}
