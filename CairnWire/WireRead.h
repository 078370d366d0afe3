#pragma once
// Inside the library's readers only.

// Moves a reader's value into `target`, or returns its error from the enclosing function.
#define CW_READ(target, expr)                                                                                          \
    do {                                                                                                               \
        auto cw_result_ = (expr);                                                                                      \
        if (!cw_result_)                                                                                               \
            return std::unexpected(cw_result_.error());                                                                \
        target = std::move(*cw_result_);                                                                               \
    } while (false)
