#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace Tessaly::Varnelo::ApiClient::V1::Detail {

// Exact (ordinal, case-sensitive) lookup of a wire text among an enumeration's texts, listed in
// member order; the member's value is its index.
template <class E, std::size_t N>
std::optional<E> FindWireText(const std::array<std::string_view, N>& texts, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i)
        if (texts[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

template <class E, std::size_t N> std::string_view WireTextOf(const std::array<std::string_view, N>& texts, E value) {
    auto index = static_cast<std::size_t>(value);
    return index < N ? texts[index] : std::string_view{};
}

} // namespace Tessaly::Varnelo::ApiClient::V1::Detail
