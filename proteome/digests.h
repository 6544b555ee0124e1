#pragma once

// Digests of bytes fed in pieces of any size: the identifiers a row joins other tables by, and
// the fingerprint of an amino-acid table. Each gives its value as lowercase or uppercase hex as
// its users write it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// CRC-64 as SWISS-PROT and UniProt give it for a sequence ("CRC64" in an entry's SQ line): the
// ISO 3309 polynomial, reflected, from 0 and without a final XOR; 16 uppercase hex digits.
class TCrc64 {
public:
    void Feed(std::string_view bytes) noexcept;
    uint64_t Value() const noexcept { return m_crc; }
    std::string Hex() const;

private:
    uint64_t m_crc = 0;
};

// MD5 (RFC 1321); 32 lowercase hex digits.
class TMd5 {
public:
    TMd5() noexcept;
    void Feed(std::string_view bytes) noexcept;
    std::string Hex(); // ends the digest

private:
    void Block(const unsigned char* block) noexcept;

    std::array<uint32_t, 4> m_state;
    std::array<unsigned char, 64> m_buffer{};
    uint64_t m_bytes = 0;
};

// SHA-256 (FIPS 180-4); 64 lowercase hex digits.
class TSha256 {
public:
    TSha256() noexcept;
    void Feed(std::string_view bytes) noexcept;
    std::string Hex(); // ends the digest

private:
    void Block(const unsigned char* block) noexcept;

    std::array<uint32_t, 8> m_state;
    std::array<unsigned char, 64> m_buffer{};
    uint64_t m_bytes = 0;
};

std::string Sha256Hex(std::string_view bytes);
