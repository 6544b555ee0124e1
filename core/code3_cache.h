#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Decoded 3-letter codes: the accepted letter of each code met so far, by the code's bytes. Only
// accepted codes are kept, and each table entry can accept at most two (its code and that code in
// upper case), with the extended set's six codes in both forms: 64 at most ever land here, half
// the capacity, so a probe always ends at a free slot.
class TCode3Cache {
public:
    // The accepted letter for a code, or null when it is not yet known.
    const char* Find(uint32_t key) const noexcept
    {
        for (std::size_t slot = Hash(key);; slot = (slot + 1) % Capacity) {
            if (!m_slots[slot].used)
                return nullptr;
            if (m_slots[slot].key == key)
                return &m_slots[slot].letter;
        }
    }
    void Insert(uint32_t key, char letter) noexcept
    {
        if (m_size + 1 >= Capacity)
            return; // cannot happen (see above); decoding simply goes on uncached
        std::size_t slot = Hash(key);
        while (m_slots[slot].used)
            slot = (slot + 1) % Capacity;
        m_slots[slot] = {key, letter, true};
        ++m_size;
    }

private:
    static constexpr std::size_t Capacity = 128;
    static std::size_t Hash(uint32_t key) noexcept { return (key * 2654435761u) >> 25; }

    struct Slot {
        uint32_t key = 0;
        char letter = '\0';
        bool used = false;
    };
    std::array<Slot, Capacity> m_slots{};
    std::size_t m_size = 0;
};
