#pragma once
// The system voices, chosen off the main thread and after the first window: loading espeak-ng
// and reading its voice files would otherwise hold up the start. start() begins the choice on a
// thread of its own (the first call only); a synthesizer asked for before the choice has ended
// waits for it, and one asked for before start() starts it. `chosen` gets the choice's line for
// the operator log, on the main thread, bound to `receiver`'s lifetime.
//
// start() and makeSynthesizer(): any thread. The destructor waits for a choice in progress, so
// the object must end before `receiver` does.

#include "Orvane/platform/SpeechSynthesizerChoice.h"

#include <QObject>

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>

namespace orvane {

class LateSpeechChoice {
public:
    using Choose = std::function<SpeechSynthesizerChoice()>;
    LateSpeechChoice(Choose choose, QObject* receiver, std::function<void(const std::string& logLine)> chosen);
    ~LateSpeechChoice();
    LateSpeechChoice(const LateSpeechChoice&) = delete;
    LateSpeechChoice& operator=(const LateSpeechChoice&) = delete;

    void start();
    // A synthesizer of the chosen kind (waits for the choice).
    std::unique_ptr<SpeechSynthesizer> makeSynthesizer();

private:
    Choose choose_;
    QObject* receiver_;
    std::function<void(const std::string&)> chosen_;
    std::once_flag started_;
    std::shared_future<SpeechSynthesizerChoice> choice_;
};

} // namespace orvane
