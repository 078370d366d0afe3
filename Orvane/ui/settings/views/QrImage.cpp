#include "Orvane/ui/settings/views/QrImage.h"

#include <qrencode.h>

#include <memory>
#include <string>

namespace orvane {

QImage qrImage(std::string_view text)
{
    const std::string bytes(text);
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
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
