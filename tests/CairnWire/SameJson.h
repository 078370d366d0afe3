#pragma once
// Whether two JSON values are the same value in every detail a reader decides: the kind of each
// value (an unsigned, a signed and a floating-point 5 differ), the bits of a double (0.0 and -0.0
// differ), and the order of an object's keys. Walks with a stack of its own, so deep nesting is
// fine.

#include "CairnWire/WireJSON.h"

#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace cairnwire::test {

inline bool sameJson(const Json& a, const Json& b)
{
    std::vector<std::pair<const Json*, const Json*>> pending = {{&a, &b}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (x->type() != y->type() || x->size() != y->size())
            return false;
        if (x->is_object()) {
            for (auto i = x->begin(), j = y->begin(); i != x->end(); ++i, ++j) {
                if (i.key() != j.key())
                    return false;
                pending.emplace_back(&i.value(), &j.value());
            }
        } else if (x->is_array()) {
            for (std::size_t i = 0; i < x->size(); ++i)
                pending.emplace_back(&(*x)[i], &(*y)[i]);
        } else if (x->is_number_float()) {
            if (std::bit_cast<std::uint64_t>(x->get<double>()) != std::bit_cast<std::uint64_t>(y->get<double>()))
                return false;
        } else if (*x != *y) {
            return false;
        }
    }
    return true;
}

} // namespace cairnwire::test
