#pragma once
// libespeak-ng, loaded the first time a voice is listed or text is spoken rather than when the
// program starts: the program links no espeak-ng library (it and the sound libraries it brings
// cost a start time it does not need), and reaches the functions it uses through this table.
// The soname is the major version of the header the program was built with.
//
// Any thread: the first call loads (once, others wait), later ones only read.

#include <espeak-ng/speak_lib.h>

#include <expected>
#include <string>

namespace orvane {

#define ORVANE_ESPEAK_FUNCTIONS(F)                                                                                     \
    F(espeak_Initialize)                                                                                               \
    F(espeak_ListVoices)                                                                                               \
    F(espeak_SetParameter)                                                                                             \
    F(espeak_SetSynthCallback)                                                                                         \
    F(espeak_SetVoiceByName)                                                                                           \
    F(espeak_Synth)

struct EspeakLibrary {
#define ORVANE_ESPEAK_MEMBER(name) decltype(&::name) name = nullptr;
    ORVANE_ESPEAK_FUNCTIONS(ORVANE_ESPEAK_MEMBER)
#undef ORVANE_ESPEAK_MEMBER
};

// The loaded library, or why it could not be loaded (in words for the operator's log, with the
// package that provides it). A failure is remembered: the library is looked for once.
std::expected<const EspeakLibrary*, std::string> espeakLibrary();

} // namespace orvane
