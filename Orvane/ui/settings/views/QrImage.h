#pragma once
// The QR code of a text: its UTF-8 bytes at error-correction level M, one module as 8 x 8
// black or white pixels with no smoothing and no quiet zone of its own (the sheet's white
// square is the margin). A null image when the text cannot be encoded, or when libqrencode
// (loaded the first time a code is drawn) cannot be loaded: the system log then says why. Any
// thread.

#include <QImage>

#include <string_view>

namespace orvane {

inline constexpr int kQrModulePixels = 8;

QImage qrImage(std::string_view text);

} // namespace orvane
