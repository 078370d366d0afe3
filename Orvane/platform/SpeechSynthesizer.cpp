/*
 * Maps the language of the default QLocale to its code; the C locale, AnyLanguage and an empty
 * code all become none, so a returned code is never empty.
 */
#include "Orvane/platform/SpeechSynthesizer.h"

#include <QLocale>

namespace orvane {

std::optional<std::string> SpeechSynthesizer::localeLanguageCode()
{
    const QLocale::Language language = QLocale().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return std::nullopt;
    const std::string code = QLocale::languageToCode(language).toStdString();
    if (code.empty())
        return std::nullopt;
    return code;
}

} // namespace orvane
