#include "Orvane/content/CustomChimes.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/audio/Loudness.h"
#include "Orvane/base/Paths.h"
#include "Orvane/content/ImportPipeline.h"
#include "Orvane/model/store/LibraryStore.h"

#include <fmt/format.h>

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ranges>
#include <string_view>

namespace orvane::CustomChimes {

namespace fs = std::filesystem;

namespace {

// Letter case ignored, accents and the rest as the user's language orders them. One collator
// per thread: ICU collators are not safe to share while comparing.
icu::Collator* caseInsensitiveCollator()
{
    thread_local const std::unique_ptr<icu::Collator> collator = [] {
        // Without a language (the "C" locale) ICU's POSIX order is byte order; the root order
        // is what a list needs there.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getLanguage()).empty())
            locale = icu::Locale::getRoot();
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status))
            c.reset();
        if (c)
            c->setStrength(icu::Collator::SECONDARY);
        return c;
    }();
    return collator.get();
}

bool fileNameBefore(const std::string& a, const std::string& b)
{
    if (icu::Collator* collator = caseInsensitiveCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), int32_t(a.size())),
                                                         icu::StringPiece(b.data(), int32_t(b.size())), status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL)
            return r == UCOL_LESS;
    }
    return a < b; // equal when case is ignored: a fixed order all the same
}

ImportError fileError(std::string detail)
{
    return {ImportError::Kind::file, 0, std::nullopt, std::move(detail)};
}

} // namespace

std::string ImportError::description() const
{
    switch (kind) {
    case Kind::tooLong:
        return fmt::format("That sound is {:.0f} seconds long. A chime can be up to {:.0f} seconds.", seconds,
                           kMaxSeconds);
    case Kind::unmeasurable:
        return "That sound is silent or too quiet to be levelled as a chime.";
    case Kind::load:
        return loadError ? std::string(loadError->description()) : "The sound could not be read.";
    case Kind::file:
        return "The chime could not be saved: " + detail;
    }
    return "The chime could not be saved.";
}

std::vector<ChimeChoice> list(const LibraryStore& store)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(store.chimesFolder(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        // Only what the library would play: a regular file (not a link) named "*.caf". An
        // entry that cannot be examined is left out; the listing goes on.
        std::error_code entryError;
        if (entry.extension() != ".caf" || it->is_symlink(entryError) || !it->is_regular_file(entryError))
            continue;
        names.push_back(entry.filename().string());
    }
    std::ranges::sort(names, fileNameBefore);
    std::vector<ChimeChoice> chimes;
    chimes.reserve(names.size());
    for (const std::string& name : names)
        chimes.push_back(ChimeChoice::custom("Chimes/" + name));
    return chimes;
}

std::expected<ChimeChoice, ImportError> importChime(const fs::path& sound, const LibraryStore& store)
{
    auto loaded = AudioFileLoader::load(sound, ImportPipeline::analysisFormat());
    if (!loaded)
        return std::unexpected(ImportError{ImportError::Kind::load, 0, loaded.error(), {}});
    if (loaded->seconds > kMaxSeconds)
        return std::unexpected(ImportError::tooLong(loaded->seconds));

    // A sound with no measurable loudness has no levelling gain; stored unlevelled it would
    // play at any level at all, so it is refused.
    const double loudness = integratedLoudness(loaded->buffer);
    if (!std::isfinite(loudness))
        return std::unexpected(ImportError{ImportError::Kind::unmeasurable, loaded->seconds, std::nullopt, {}});
    const AudioBuffer levelled = AudioFileLoader::applyGain(loaded->buffer, static_cast<float>(kTargetLUFS - loudness));

    const fs::path folder = store.chimesFolder();
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        return std::unexpected(fileError(ec.message()));

    std::string base = sound.stem().string();
    std::ranges::replace(base, '/', '-');
    std::string name = base + ".caf";
    for (int counter = 2; fs::exists(fs::symlink_status(folder / name, ec)); ++counter)
        name = fmt::format("{} {}.caf", base, counter);
    const auto file = resolveInside(folder, name);
    if (!file)
        return std::unexpected(fileError(describe(file.error())));
    if (auto written = AudioFileWriter::write(levelled, *file, AudioFileWriter::FileType::cafFloat32); !written)
        return std::unexpected(fileError(written.error()));
    return ChimeChoice::custom("Chimes/" + name);
}

} // namespace orvane::CustomChimes
