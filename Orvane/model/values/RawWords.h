#pragma once
// Lookup between the cases of a stored vocabulary and their words. Matching is exact:
// other letter case, spaces or an unknown word give no value.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace orvane::raw_words {

template <typename E, std::size_t N> using Table = std::array<std::pair<E, std::string_view>, N>;

template <typename E, std::size_t N> constexpr std::string_view wordOf(const Table<E, N>& table, E value)
{
    for (const auto& [e, word] : table)
        if (e == value)
            return word;
    return {};
}

template <typename E, std::size_t N> constexpr std::optional<E> caseOf(const Table<E, N>& table, std::string_view word)
{
    for (const auto& [e, w] : table)
        if (w == word)
            return e;
    return std::nullopt;
}

template <typename E, std::size_t N> constexpr std::array<E, N> casesOf(const Table<E, N>& table)
{
    std::array<E, N> out{};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = table[i].first;
    return out;
}

} // namespace orvane::raw_words
