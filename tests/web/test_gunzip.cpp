// The page's gzip decoder against zlib's encoder: every kind of block, members one after another,
// input in pieces of any size, and the damaged streams it must refuse with a message.

#include "gunzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::string Gzip(const std::string& text, int level, int strategy = Z_DEFAULT_STRATEGY, int memLevel = 8)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 31, memLevel, strategy), Z_OK);
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct TResult {
    std::string Text;
    bool Ok = false;
    std::string Error;
};

// Fed in pieces of `piece` bytes (0: all at once).
TResult Gunzip(const std::string& data, std::size_t piece = 0)
{
    TResult result;
    TGunzip gunzip([&](std::string_view bytes) { result.Text += bytes; });
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    bool fed = true;
    if (piece == 0)
        piece = data.size() + 1;
    for (std::size_t at = 0; at < data.size() && fed; at += piece)
        fed = gunzip.Feed({p + at, std::min(piece, data.size() - at)});
    result.Ok = fed && gunzip.Finish();
    result.Error = gunzip.Error();
    return result;
}

// FASTA-like text with long repeats (long matches, short distances) and random stretches
// (literals, far distances).
std::string Sample(std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
    std::string text;
    while (text.size() < size) {
        text += ">sp|P" + std::to_string(random() % 100000) + "| protein\n";
        const std::size_t length = 50 + random() % 2000;
        for (std::size_t i = 0; i < length; ++i) {
            text += letters[random() % (random() % 4 == 0 ? 3 : 20)];
            if (i % 60 == 59)
                text += '\n';
        }
        text += '\n';
        if (random() % 3 == 0)
            text += text.substr(text.size() / 2, std::min<std::size_t>(text.size() / 2, 40000));
    }
    text.resize(size);
    return text;
}

TEST(Gunzip, EveryKindOfBlockInPiecesOfAnySize)
{
    const std::string text = Sample(300000, 1);
    const std::string binary = [] {
        std::mt19937 random(2);
        std::string b(70000, '\0');
        for (char& c : b)
            c = static_cast<char>(random());
        return b;
    }();
    struct TCase {
        const char* Name;
        std::string Data;
        const std::string* Text;
    };
    const std::vector<TCase> cases = {
        {"stored", Gzip(text, 0), &text},
        {"level 1", Gzip(text, 1), &text},
        {"level 6", Gzip(text, 6), &text},
        {"level 9, small blocks", Gzip(text, 9, Z_DEFAULT_STRATEGY, 1), &text},
        {"fixed codes", Gzip(text, 6, Z_FIXED), &text},
        {"Huffman only", Gzip(text, 6, Z_HUFFMAN_ONLY), &text},
        {"runs", Gzip(text, 6, Z_RLE), &text},
        {"incompressible", Gzip(binary, 6), &binary},
    };
    for (const TCase& c : cases)
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            const TResult result = Gunzip(c.Data, piece);
            EXPECT_TRUE(result.Ok) << c.Name << ", pieces of " << piece << ": " << result.Error;
            EXPECT_TRUE(result.Text == *c.Text) << c.Name << ", pieces of " << piece;
        }
}

TEST(Gunzip, EveryMemberOfAConcatenation)
{
    const std::string a = Sample(100000, 3), b = Sample(5000, 4);
    // cat a.gz b.gz, an empty member between, and a member that refers back as far as it may.
    const std::string data = Gzip(a, 6) + Gzip("", 6) + Gzip(b, 1) + Gzip(a + a, 9);
    for (const std::size_t piece : {std::size_t{0}, std::size_t{3}, std::size_t{65536}}) {
        const TResult result = Gunzip(data, piece);
        EXPECT_TRUE(result.Ok) << result.Error;
        EXPECT_TRUE(result.Text == a + b + a + a) << "pieces of " << piece;
    }
}

// A member with a name, a comment, an extra field (as bgzip writes one) and a header CRC (the low
// 16 bits of zlib's CRC-32 of the header before it), changed by `damage`.
std::string WithHeaderFields(const std::string& text, unsigned damage)
{
    const std::string data = Gzip(text, 6);
    std::string header = data.substr(0, 10);
    header[3] = 2 | 4 | 8 | 16;
    header += std::string(
                  "\x06\x00"
                  "BC\x02\x00\x10\x00",
                  8) +
              "name.fa" + '\0' + "a comment" + '\0';
    const unsigned crc =
        (crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size())) & 0xffff) ^ damage;
    header += static_cast<char>(crc & 0xff);
    header += static_cast<char>(crc >> 8);
    return header + data.substr(10);
}

TEST(Gunzip, HeaderFieldsAreSkippedAndItsCrcChecked)
{
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{0}}) {
        const TResult result = Gunzip(WithHeaderFields("MKV\n", 0), piece);
        EXPECT_TRUE(result.Ok) << result.Error;
        EXPECT_EQ(result.Text, "MKV\n");
        // A wrong header CRC, as gzip -t refuses it; ormidex-stats names it so.
        const TResult damaged = Gunzip(WithHeaderFields("MKV\n", 0x0100), piece);
        EXPECT_FALSE(damaged.Ok);
        EXPECT_EQ(damaged.Error, "corrupt gzip data (incorrect header check)");
        EXPECT_EQ(damaged.Text, "");
    }
}

TEST(Gunzip, EmptyStoredBlocks)
{
    // A stored block of length 0 first (nothing decoded yet, so nothing to copy into), then one
    // more after data: the member is still read whole. Raw deflate by hand: BFINAL 0, BTYPE 00.
    const std::string text = "MKV\n";
    std::string member = Gzip(text, 0); // level 0: one final stored block
    const std::string empty("\x00\x00\x00\xff\xff", 5);
    member.insert(10, empty);
    const TResult result = Gunzip(member, 2);
    EXPECT_TRUE(result.Ok) << result.Error;
    EXPECT_EQ(result.Text, text);
}

TEST(Gunzip, DamagedStreamsAreRefusedWithAMessage)
{
    const std::string text = Sample(20000, 5);
    const std::string good = Gzip(text, 6);
    std::string badCrc = good;
    badCrc[badCrc.size() - 8] ^= 1;
    std::string badSize = good;
    badSize[badSize.size() - 1] ^= 1;
    std::string badType = Gzip("MK", 6);
    badType[10] = static_cast<char>(badType[10] | 6); // block type 3
    std::string badMethod = good;
    badMethod[2] = 7;
    const std::vector<std::pair<std::string, std::string>> cases = {
        {badCrc, "corrupt gzip data (incorrect data check)"},
        {badSize, "corrupt gzip data (incorrect length check)"},
        {badType, "corrupt gzip data (invalid block type)"},
        {badMethod, "corrupt gzip data (unknown compression method)"},
        {good + "trailing text", "data after the end of the gzip stream is not gzip"},
        {"\x1f\x8b", "truncated gzip stream: the input ends inside compressed data"},
        {std::string(10, '\0'), "corrupt gzip data (incorrect header)"},
    };
    for (const auto& [data, message] : cases) {
        const TResult result = Gunzip(data, 5);
        EXPECT_FALSE(result.Ok) << message;
        EXPECT_EQ(result.Error, message);
    }
    // Cut anywhere: a message, never a crash or a read past the end.
    for (std::size_t cut = 1; cut < good.size(); cut += 1 + cut / 50) {
        const TResult result = Gunzip(good.substr(0, cut), 64);
        EXPECT_FALSE(result.Ok) << "cut at " << cut;
        EXPECT_FALSE(result.Error.empty());
        EXPECT_EQ(text.compare(0, result.Text.size(), result.Text), 0) << "cut at " << cut;
    }
    // Random damage inside the data: refused or decoded, never out of bounds (the sanitizers watch).
    std::mt19937 random(6);
    for (int i = 0; i < 300; ++i) {
        std::string data = good;
        data[10 + random() % (data.size() - 18)] ^= static_cast<char>(1 + random() % 255);
        const TResult result = Gunzip(data, 1000);
        EXPECT_TRUE(!result.Ok || result.Text.size() == text.size());
    }
}

TEST(Gunzip, CrcOfTheCheckString)
{
    // The CRC-32 check value of "123456789" (ISO 3309, as in the Rocksoft catalogue).
    EXPECT_EQ(Crc32(0, reinterpret_cast<const uint8_t*>("123456789"), 9), 0xCBF43926u);
}

} // namespace
