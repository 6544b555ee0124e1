#pragma once

// The one growable byte buffer: rows, headers and decoded input are appended to it in place,
// without the checks and zero-filling of std::string.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>

class TTextBuffer {
public:
    // At least `count` writable bytes at the end; Advance then takes what was written.
    char* Room(std::size_t count)
    {
        if (m_capacity - m_size < count)
            Grow(count);
        return m_data.get() + m_size;
    }
    // The same as a span of all the room there is, for a writer that may use more (a decoder).
    std::span<char> Space(std::size_t atLeast)
    {
        char* const at = Room(atLeast);
        return {at, m_capacity - m_size};
    }
    void Advance(std::size_t count) noexcept { m_size += count; }
    void Append(std::string_view text)
    {
        if (text.empty())
            return; // memcpy of nothing from or to a null pointer is still undefined
        std::memcpy(Room(text.size()), text.data(), text.size());
        m_size += text.size();
    }
    void Append(char c)
    {
        *Room(1) = c;
        ++m_size;
    }

    std::string_view View() const noexcept { return {m_data.get(), m_size}; }
    std::size_t Size() const noexcept { return m_size; }
    // The bytes the buffer holds, written or not.
    std::size_t Capacity() const noexcept { return m_capacity; }
    void Clear() noexcept { m_size = 0; }
    // Drops what follows the first `size` bytes.
    void Truncate(std::size_t size) noexcept { m_size = std::min(m_size, size); }

private:
    void Grow(std::size_t count);

    // realloc'd: a large block's pages move rather than being copied, so a row with a huge
    // header is never held twice while it grows.
    struct TFree {
        void operator()(char* bytes) const noexcept;
    };
    std::unique_ptr<char, TFree> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};
