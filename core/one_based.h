#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <numeric>

// A fixed array addressed 1..N, as class numbers and amino-acid positions are.
// Element 0 exists but is never reachable through the interface.
template <typename T, std::size_t N>
class OneBased {
public:
    static constexpr std::size_t Size = N;

    constexpr T& operator[](std::size_t i) noexcept
    {
        assert(i >= 1 && i <= N);
        return m_items[i];
    }
    constexpr const T& operator[](std::size_t i) const noexcept
    {
        assert(i >= 1 && i <= N);
        return m_items[i];
    }

    static constexpr bool InRange(std::size_t i) noexcept { return i >= 1 && i <= N; }
    static constexpr std::size_t size() noexcept { return N; }

    constexpr const T* begin() const noexcept { return m_items.data() + 1; }
    constexpr const T* end() const noexcept { return m_items.data() + N + 1; }
    constexpr T* begin() noexcept { return m_items.data() + 1; }
    constexpr T* end() noexcept { return m_items.data() + N + 1; }

    constexpr void Fill(const T& value) noexcept { m_items.fill(value); }
    constexpr T Sum() const noexcept { return std::accumulate(begin(), end(), T{}); }

    friend constexpr bool operator==(const OneBased&, const OneBased&) = default;

private:
    std::array<T, N + 1> m_items{};
};

// The items in order at 1..N: OneBasedFrom<uint32_t>({a, b, c}).
template <typename T, std::size_t N>
constexpr OneBased<T, N> OneBasedFrom(const T (&items)[N]) noexcept
{
    OneBased<T, N> table;
    for (std::size_t i = 1; i <= N; ++i)
        table[i] = items[i - 1];
    return table;
}
