#pragma once
// Hot keys on an X11 desktop: each combination is a passive key grab on the root window of
// our own connection to the display, also with Caps Lock and Num Lock on, so the locks do not
// disarm it. A grab another client already holds comes back as BadAccess, caught by an error
// handler at a synchronous round trip, and the combination is refused. Detectable auto-repeat
// is asked for and repeated presses are dropped, so a held key gives one press and one
// release. Main thread: the connection's socket is read there by a socket notifier.

#include "Orvane/platform/HotKeyBackend.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QSocketNotifier;
struct _XDisplay;

namespace orvane {

class X11HotKeyBackend final : public HotKeyBackend {
public:
    // Connects to the display (the DISPLAY variable when none is named); null when it cannot.
    static std::unique_ptr<X11HotKeyBackend> open(const std::string& displayName = {});
    ~X11HotKeyBackend() override;

    std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override;
    void unregisterHotKey(HotKeyRef ref) override;

    // Reads and handles every event already received (the socket notifier calls this too).
    void processPendingEvents();

    // The X key symbol of a layout-independent key code; 0 for a key not offered here.
    static unsigned long keySymFor(std::uint32_t keyCode);
    // The symbols to look for, in order: F13 and F14 also as the symbols standard layouts give
    // those keys.
    static std::vector<unsigned long> keySymsFor(std::uint32_t keyCode);
    // The X modifier state of a stored modifier mask.
    static unsigned int xModifiersFor(std::uint32_t modifiers);

private:
    explicit X11HotKeyBackend(_XDisplay* display);
    struct Grab {
        std::vector<unsigned int> keycodes;
        unsigned int xModifiers;
        HotKeyID id;
    };
    std::vector<unsigned int> keycodesFor(std::uint32_t keyCode) const;
    bool grab(unsigned int keycode, unsigned int xModifiers);
    void ungrab(unsigned int keycode, unsigned int xModifiers);
    bool sharedByAnother(HotKeyRef ref) const;

    _XDisplay* display_;
    unsigned long root_;
    unsigned int numLockMask_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<HotKeyRef, Grab> grabs_;
    std::set<HotKeyRef> down_;
    HotKeyRef nextRef_ = 1;
};

} // namespace orvane
