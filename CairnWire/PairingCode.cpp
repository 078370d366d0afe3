/*
 * Makes pairing codes and tidies, checks and formats typed ones. Typed text goes through
 * normalized before it is compared with the alphabet, while formatted only adds the hyphen and
 * neither cleans nor validates.
 */
#include "CairnWire/PairingCode.h"

#include "CairnWire/Crypto.h"

#include <QList>
#include <QString>

namespace cairnwire::PairingCode {

namespace {
__extension__ typedef unsigned __int128 UInt128;
}

std::string generate()
{
    return generate(&Crypto::randomUInt64);
}

std::string generate(const std::function<std::uint64_t()>& random)
{
    // With 31 characters the threshold is 2^64 mod 31, which is 16.
    constexpr std::uint64_t n = alphabet.size();
    // (2^64 - n) mod n: below this the low half of the product marks a biased draw.
    constexpr std::uint64_t threshold = (0 - n) % n;
    std::string code;
    code.reserve(length);
    while (code.size() < length) {
        // The high 64 bits of the product are an index from 0 to 30. A draw of 2^63 gives index
        // 15, 'H'; a draw of 0 leaves a low half of 0, below 16, and is drawn again.
        const UInt128 product = static_cast<UInt128>(random()) * n;
        if (static_cast<std::uint64_t>(product) < threshold)
            continue;
        code += alphabet[static_cast<std::size_t>(product >> 64)];
    }
    return code;
}

std::string normalized(std::string_view typed)
{
    const QString upper = QString::fromUtf8(typed.data(), qsizetype(typed.size())).toUpper();
    QString kept;
    // Walks whole code points, so a character outside the basic plane is tested once and not as
    // two surrogates.
    for (const uint c : upper.toUcs4()) {
        const char32_t ch = c;
        if (QChar::isLetterOrNumber(ch))
            kept += QString::fromUcs4(&ch, 1);
    }
    return kept.toStdString();
}

bool isValid(std::string_view typed)
{
    const std::string code = normalized(typed);
    // Counts bytes, which is enough: a non-ASCII letter fails the alphabet search anyway.
    if (code.size() != length)
        return false;
    for (char c : code) {
        if (alphabet.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

std::string formatted(std::string_view code)
{
    // Counted in characters, so a code with non-ASCII letters is measured as typed.
    const QString text = QString::fromUtf8(code.data(), qsizetype(code.size()));
    const auto chars = text.toUcs4();
    if (chars.size() != qsizetype(length))
        return std::string(code);
    const auto* data = reinterpret_cast<const char32_t*>(chars.constData());
    return (QString::fromUcs4(data, 4) + QLatin1Char('-') + QString::fromUcs4(data + 4, 4)).toStdString();
}

} // namespace cairnwire::PairingCode
