#pragma once
// The show import's audio importer on the real audio import pipeline: each file is hashed,
// matched or copied and analysed before the call returns (the show import takes one file at a
// time). Main thread; it runs the pipeline's work inline and, should the library's import queue
// be busy with an earlier import, serves the event loop until this one is through.

#include "Orvane/transfer/ShowImport.h"

namespace orvane {

class Clock;

transfer::AudioImporter pipelineImporter(const Clock& clock);

} // namespace orvane
