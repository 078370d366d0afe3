#include "Orvane/ui/settings/views/QrImage.h"

#include "Orvane/base/SystemLog.h"

#include <qrencode.h>

#include <memory>
#include <mutex>
#include <string>

#include <dlfcn.h>

namespace orvane {

namespace {

// libqrencode, loaded the first time a code is drawn rather than when the program starts (only
// the pairing pages draw one): the two functions used. Null when it cannot be loaded, and the
// system log says why once.
struct QrEncodeLibrary {
    decltype(&::QRcode_encodeData) encodeData = nullptr;
    decltype(&::QRcode_free) free = nullptr;
};

const QrEncodeLibrary* qrEncodeLibrary()
{
    static QrEncodeLibrary library;
    static const QrEncodeLibrary* loaded = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        void* handle = ::dlopen("libqrencode.so.4", RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            library.encodeData = reinterpret_cast<decltype(library.encodeData)>(::dlsym(handle, "QRcode_encodeData"));
            library.free = reinterpret_cast<decltype(library.free)>(::dlsym(handle, "QRcode_free"));
        }
        if (library.encodeData && library.free) {
            loaded = &library;
            return;
        }
        const char* why = handle ? "it has no QRcode_encodeData or QRcode_free" : ::dlerror();
        systemLog("remote",
                  std::string("Pairing codes cannot be drawn: libqrencode.so.4 could not be loaded (") +
                      (why ? why : "unknown error") + "); install it with: sudo apt-get install libqrencode4");
    });
    return loaded;
}

} // namespace

QImage qrImage(std::string_view text)
{
    const QrEncodeLibrary* qr = qrEncodeLibrary();
    if (!qr)
        return {};
    const std::string bytes(text);
    std::unique_ptr<QRcode, decltype(qr->free)> code(
        qr->encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_M),
        qr->free);
    if (!code || code->width <= 0)
        return {};
    const int width = code->width;
    QImage modules(width, width, QImage::Format_Grayscale8);
    for (int y = 0; y < width; ++y) {
        uchar* line = modules.scanLine(y);
        for (int x = 0; x < width; ++x)
            line[x] = (code->data[y * width + x] & 1) ? 0 : 255;
    }
    return modules.scaled(width * kQrModulePixels, width * kQrModulePixels, Qt::IgnoreAspectRatio,
                          Qt::FastTransformation);
}

} // namespace orvane
