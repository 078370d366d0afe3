/*
 * Turns key combinations into X key grabs and the resulting X events into press and release
 * deliveries. registerHotKey maps a key code to the keycodes of the current keymap, grabs each one
 * and records them in grabs_ under a new ref. processPendingEvents looks incoming events up in
 * grabs_ and keeps the refs now held in down_, which is what pairs a release with its press. It
 * runs from the socket notifier and also from a queued call after each grab.
 */
#include "Orvane/platform/linux/X11HotKeyBackend.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>

namespace orvane {

namespace {

// The grab being made: the error handler records a refusal here. Main thread only.
bool* g_grabRefused = nullptr;

// Returning lets the program go on after a refused grab, where Xlib's default handler would end
// it.
int grabErrorHandler(Display*, XErrorEvent* error)
{
    if (g_grabRefused && error->request_code == X_GrabKey)
        *g_grabRefused = true;
    return 0;
}

bool holds(const std::vector<unsigned int>& keycodes, unsigned int keycode)
{
    return std::find(keycodes.begin(), keycodes.end(), keycode) != keycodes.end();
}

constexpr unsigned int kComboModifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// The modifier map has eight rows of max_keypermod keycodes, and the row number is the modifier's
// bit. Num Lock found in row 4 gives 1 << 4 = 16, which is Mod2Mask. Unused slots hold 0, so a
// keymap without Num Lock must skip the search; it then falls back to Mod2Mask.
unsigned int findNumLockMask(Display* display)
{
    unsigned int mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return Mod2Mask;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    for (int modifier = 0; modifier < 8 && numLock != 0; ++modifier)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                mask = 1u << modifier;
    XFreeModifiermap(map);
    return mask ? mask : Mod2Mask;
}

} // namespace

std::unique_ptr<X11HotKeyBackend> X11HotKeyBackend::open(const std::string& displayName)
{
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display)
        return nullptr;
    return std::unique_ptr<X11HotKeyBackend>(new X11HotKeyBackend(display));
}

X11HotKeyBackend::X11HotKeyBackend(Display* display)
    : display_(display), root_(DefaultRootWindow(display)), numLockMask_(findNumLockMask(display))
{
    Bool supported = False;
    // Without this the server sends a release before each repeated press, and a held key would
    // look like many short ones.
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    XSelectInput(display_, root_, NoEventMask);
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    // The notifier is also the context object, so the connection goes away with it.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { processPendingEvents(); });
}

X11HotKeyBackend::~X11HotKeyBackend()
{
    // The notifier goes first, so that neither its signal nor a call queued on it can reach a
    // closed display.
    notifier_.reset();
    for (const auto& [ref, g] : grabs_)
        for (unsigned int keycode : g.keycodes)
            ungrab(keycode, g.xModifiers);
    XSync(display_, False);
    XCloseDisplay(display_);
}

std::vector<unsigned long> X11HotKeyBackend::keySymsFor(std::uint32_t keyCode)
{
    switch (keyCode) {
    // Standard Linux layouts put these symbols on the F13 and F14 keys.
    case 0x69:
        return {XK_F13, XF86XK_Tools};
    case 0x6B:
        return {XK_F14, XF86XK_Launch5};
    default:
        return {keySymFor(keyCode)};
    }
}

// Gives 0 for codes outside the table, which keycodesFor skips. The codes do not follow the digits
// (0x17 is 5, 0x16 is 6), so a range cannot replace the cases.
unsigned long X11HotKeyBackend::keySymFor(std::uint32_t keyCode)
{
    switch (keyCode) {
    case 0x01:
        return XK_s;
    case 0x31:
        return XK_space;
    case 0x69:
        return XK_F13;
    case 0x6B:
        return XK_F14;
    case 0x12:
        return XK_1;
    case 0x13:
        return XK_2;
    case 0x14:
        return XK_3;
    case 0x15:
        return XK_4;
    case 0x17:
        return XK_5;
    case 0x16:
        return XK_6;
    case 0x1A:
        return XK_7;
    case 0x1C:
        return XK_8;
    case 0x19:
        return XK_9;
    default:
        return 0;
    }
}

unsigned int X11HotKeyBackend::xModifiersFor(std::uint32_t modifiers)
{
    unsigned int x = 0;
    if (modifiers & hotkey_modifiers::command)
        x |= Mod4Mask;
    if (modifiers & hotkey_modifiers::shift)
        x |= ShiftMask;
    if (modifiers & hotkey_modifiers::option)
        x |= Mod1Mask;
    if (modifiers & hotkey_modifiers::control)
        x |= ControlMask;
    return x;
}

// Grabs one keycode in all its lock variants, or in none.
bool X11HotKeyBackend::grab(unsigned int keycode, unsigned int xModifiers)
{
    bool refused = false;
    g_grabRefused = &refused;
    XErrorHandler previous = XSetErrorHandler(grabErrorHandler);
    // A passive grab matches the exact modifier state, so each lock combination needs its own. For
    // Control (4) with Num Lock on 16 the states are 4, 6, 20 and 22.
    const std::array<unsigned int, 4> locks{0u, LockMask, numLockMask_, LockMask | numLockMask_};
    for (unsigned int lock : locks)
        XGrabKey(display_, static_cast<int>(keycode), xModifiers | lock, root_, False, GrabModeAsync, GrabModeAsync);
    // XGrabKey only queues a request. The round trip brings any refusal in while the handler and
    // the pointer to the local flag are still set, so neither may be put back earlier.
    XSync(display_, False);
    XSetErrorHandler(previous);
    g_grabRefused = nullptr;
    if (refused) {
        // Release the variants that did go through; the others belong to someone else.
        ungrab(keycode, xModifiers);
        XSync(display_, False);
    }
    // Events read during the round trip sit in Xlib's queue, where the notifier cannot see them.
    QMetaObject::invokeMethod(
        notifier_.get(), [this] { processPendingEvents(); }, Qt::QueuedConnection);
    return !refused;
}

void X11HotKeyBackend::ungrab(unsigned int keycode, unsigned int xModifiers)
{
    const std::array<unsigned int, 4> locks{0u, LockMask, numLockMask_, LockMask | numLockMask_};
    for (unsigned int lock : locks)
        XUngrabKey(display_, static_cast<int>(keycode), xModifiers | lock, root_);
}

std::vector<unsigned int> X11HotKeyBackend::keycodesFor(std::uint32_t keyCode) const
{
    // Every key whose unshifted symbol is the first of the key's symbols the keymap has.
    int first = 0;
    int last = 0;
    // Keycode first + k has its perKey symbols starting at map[k * perKey], the unshifted one in
    // front. With first = 8, k = 57 stands for keycode 65.
    XDisplayKeycodes(display_, &first, &last);
    int perKey = 0;
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perKey);
    std::vector<unsigned int> keycodes;
    for (unsigned long sym : keySymsFor(keyCode)) {
        // Symbol 0 must be skipped, because it would match the keycodes that have no symbol at
        // all.
        for (int k = 0; map && sym != 0 && k <= last - first; ++k)
            if (map[k * perKey] == sym)
                keycodes.push_back(static_cast<unsigned int>(first + k));
        if (!keycodes.empty())
            break;
    }
    if (map)
        XFree(map);
    return keycodes;
}

// All or nothing: if one keycode is refused, those grabbed before it are released and no ref is
// used up. A key missing from the keymap gives nullopt before any grab is tried.
std::optional<HotKeyRef> X11HotKeyBackend::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id)
{
    const std::vector<unsigned int> keycodes = keycodesFor(keyCode);
    if (keycodes.empty())
        return std::nullopt;
    const unsigned int xModifiers = xModifiersFor(modifiers);
    for (std::size_t i = 0; i < keycodes.size(); ++i) {
        if (!grab(keycodes[i], xModifiers)) {
            for (std::size_t j = 0; j < i; ++j)
                ungrab(keycodes[j], xModifiers);
            XSync(display_, False);
            return std::nullopt;
        }
    }
    const HotKeyRef ref = nextRef_++;
    grabs_.emplace(ref, Grab{keycodes, xModifiers, id});
    return ref;
}

// The ref must be in grabs_, since at() throws otherwise; unregisterHotKey checks that first.
bool X11HotKeyBackend::sharedByAnother(HotKeyRef ref) const
{
    const Grab& g = grabs_.at(ref);
    for (const auto& [other, o] : grabs_)
        if (other != ref && o.keycodes == g.keycodes && o.xModifiers == g.xModifiers)
            return true;
    return false;
}

void X11HotKeyBackend::unregisterHotKey(HotKeyRef ref)
{
    if (!grabs_.contains(ref))
        return;
    // Equal combinations of this connection share one grab on the server, so releasing it for one
    // ref would disarm the other.
    if (!sharedByAnother(ref)) {
        const Grab& g = grabs_.at(ref);
        for (unsigned int keycode : g.keycodes)
            ungrab(keycode, g.xModifiers);
        // Released when this returns, before any other program asks for the key.
        XSync(display_, False);
    }
    grabs_.erase(ref);
    // Forgetting the held state means that a key let go after this delivers no release.
    down_.erase(ref);
}

void X11HotKeyBackend::processPendingEvents()
{
    // XPending also reads from the socket, and checking it first keeps XNextEvent from blocking
    // the main thread.
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != KeyPress && event.type != KeyRelease)
            continue;
        const unsigned int keycode = event.xkey.keycode;
        if (event.type == KeyPress) {
            // Drops the lock bits that the grab variants let in: Control with Num Lock arrives as
            // 20 and compares as 4.
            const unsigned int state = event.xkey.state & kComboModifiers;
            // Refs are visited in ascending order, so of several equal combinations the lowest ref
            // gets the press.
            for (const auto& [ref, g] : grabs_) {
                if (!holds(g.keycodes, keycode) || g.xModifiers != state)
                    continue;
                // A repeat of a held key: the first press was delivered already.
                if (down_.insert(ref).second)
                    deliver(g.id, true);
                break;
            }
        } else {
            // The modifiers may be let go first, so a release is matched by its key alone.
            for (auto it = down_.begin(); it != down_.end(); ++it) {
                const auto found = grabs_.find(*it);
                if (found == grabs_.end() || !holds(found->second.keycodes, keycode))
                    continue;
                // The id is copied and the ref erased before delivery, so a handler that
                // unregisters the key cannot upset this loop, which ends right after.
                const HotKeyID id = found->second.id;
                down_.erase(it);
                deliver(id, false);
                break;
            }
        }
    }
}

} // namespace orvane
