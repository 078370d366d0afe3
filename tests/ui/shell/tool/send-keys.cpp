// Presses the named keys on the X display in $DISPLAY, in order, and releases them in reverse,
// as another program would type a chord: `send-keys Control_L Alt_L Super_L s`.

#include "control/XvfbServer.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    orvane::testing::OtherClient client(display ? display : "");
    if (!client.connected()) {
        std::fprintf(stderr, "send-keys: no X display\n");
        return 1;
    }
    std::vector<KeySym> keys;
    for (int i = 1; i < argc; ++i) {
        const KeySym sym = XStringToKeysym(argv[i]);
        if (sym == NoSymbol || client.keycode(sym) == 0) {
            std::fprintf(stderr, "send-keys: no key %s on this display\n", argv[i]);
            return 1;
        }
        keys.push_back(sym);
    }
    for (KeySym sym : keys)
        client.key(sym, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        client.key(*it, false);
    return 0;
}
