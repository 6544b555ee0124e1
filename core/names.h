#pragma once

// Finding a set, a scale or an entry by its name: the one rule, names matched without regard to
// (ASCII) case.

#include <iterator>
#include <string>
#include <string_view>

constexpr bool SameNameAnyCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// The first of `items` whose name, nameOf(item), is `name` in any case; nullptr when none is.
template <class Items, class NameOf>
constexpr auto FindByName(const Items& items, std::string_view name, NameOf nameOf) noexcept
    -> decltype(&*std::begin(items))
{
    for (const auto& item : items)
        if (SameNameAnyCase(nameOf(item), name))
            return &item;
    return nullptr;
}

// "A, B, C": the names of `items`, for messages.
template <class Items, class NameOf>
std::string NameList(const Items& items, NameOf nameOf)
{
    std::string names;
    for (const auto& item : items)
        names += (names.empty() ? "" : ", ") + std::string(nameOf(item));
    return names;
}
