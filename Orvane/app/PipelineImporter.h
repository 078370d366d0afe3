#pragma once
// The show import's audio importer on the real audio import pipeline: each file is hashed,
// matched or copied and analysed on `runner`, and the answer comes back on the main thread
// (the show import takes one file at a time).

#include "Orvane/transfer/ShowImport.h"

namespace orvane {

class BackgroundRunner;
class Clock;

transfer::AudioImporter pipelineImporter(const Clock& clock, BackgroundRunner& runner);

} // namespace orvane
