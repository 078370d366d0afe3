#pragma once
// An announcement stored as the library's own audio: a sine at `frequency` Hz, peak 0.1, on
// both channels, measured as speech at -18 LUFS (so it plays at its own level).

#include "Orvane/audio/AudioBuffer.h"
#include "Orvane/audio/AudioFileWriter.h"
#include "Orvane/model/entities/Announcement.h"
#include "Orvane/model/entities/LibraryItem.h"
#include "Orvane/model/store/LibraryStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace orvane::test {

// `withFile` false leaves the audio file out.
inline LibraryItem toneAnnouncement(LibraryStore& store, const std::string& title, double frequency, double seconds,
                                    std::optional<std::string> chime = std::nullopt, bool withFile = true)
{
    Announcement a;
    a.id = QUuid::createUuid();
    a.title = title;
    a.cacheFile = "Cache/" + a.id.toString(QUuid::WithoutBraces).toStdString() + ".wav";
    a.loudnessLUFS = -18;
    a.kindRaw = "speech";
    a.chimeOverrideRaw = std::move(chime);
    if (withFile) {
        std::vector<float> samples(std::size_t(seconds * 48000));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.1f * float(std::sin(2 * std::numbers::pi * frequency * double(i) / 48000));
        EXPECT_TRUE(AudioFileWriter::write(AudioBuffer(48000, {samples, samples}), store.audioFolder() / a.cacheFile,
                                           AudioFileWriter::FileType::wavFloat32));
    }
    auto live = store.context().insert(std::move(a));
    store.save();
    return LibraryItem{live};
}

} // namespace orvane::test
