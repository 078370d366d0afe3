#pragma once
// libsecret, loaded the first time a secret is read or stored in the desktop's Secret Service
// rather than when the program starts: the program links no libsecret (it brings GIO and
// GObject and their own dependencies, which cost a start time it does not need) and reaches
// the functions it uses through this table. The Base64 and error helpers are GLib's, which the
// program links anyway.
//
// Any thread: the first call loads (once, others wait), later ones only read.

#include <libsecret/secret.h>

#include <expected>
#include <string>

namespace orvane {

#define ORVANE_LIBSECRET_FUNCTIONS(F)                                                                                  \
    F(secret_password_free)                                                                                            \
    F(secret_password_lookup_sync)                                                                                     \
    F(secret_password_store_sync)

struct LibsecretLibrary {
#define ORVANE_LIBSECRET_MEMBER(name) decltype(&::name) name = nullptr;
    ORVANE_LIBSECRET_FUNCTIONS(ORVANE_LIBSECRET_MEMBER)
#undef ORVANE_LIBSECRET_MEMBER
};

// The loaded library, or why it could not be loaded (in words for the operator, with the
// package that provides it). A failure is remembered: the library is looked for once.
std::expected<const LibsecretLibrary*, std::string> libsecretLibrary();

} // namespace orvane
