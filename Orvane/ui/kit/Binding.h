#pragma once
// A two-way binding to a value its caller owns: the kit's controls read the value when they
// draw and write it back when the operator changes it; they keep no copy. Main thread.

#include <functional>

namespace orvane {

template <class T> struct Binding {
    std::function<T()> get;
    std::function<void(const T&)> set;

    // A binding to a variable that outlives the control (tests, the gallery, simple callers).
    static Binding to(T& variable)
    {
        return {[&variable] { return variable; }, [&variable](const T& v) { variable = v; }};
    }
};

} // namespace orvane
