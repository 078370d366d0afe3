/*
 * Rewrites an address one character at a time: "AA:0B_cc" becomes "aa-0b-cc", and characters other
 * than separators and ASCII capitals pass unchanged.
 */
#include "Orvane/platform/BluetoothDevices.h"

namespace orvane {

std::string canonicalBluetoothAddress(std::string_view address)
{
    std::string out;
    out.reserve(address.size());
    for (char c : address) {
        if (c == ':' || c == '_')
            c = '-';
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        out.push_back(c);
    }
    return out;
}

} // namespace orvane
