#include "Orvane/ui/settings/views/QrImage.h"

#include "Orvane/base/LateLibrary.h"
#include "Orvane/base/SystemLog.h"

#include <qrencode.h>

#include <memory>
#include <string>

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
    static const auto loaded = [] {
        auto qr =
            LateLibrary::loadTable<QrEncodeLibrary>("libqrencode.so.4", {"libqrencode", "libqrencode4", "libqrencode4"},
                                                    [](LateLibrary& library, QrEncodeLibrary& table) {
                                                        library.resolve(table.encodeData, "QRcode_encodeData");
                                                        library.resolve(table.free, "QRcode_free");
                                                    });
        if (!qr)
            systemLog("remote", "Pairing codes cannot be drawn: " + qr.error());
        return qr;
    }();
    return loaded ? &*loaded : nullptr;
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
