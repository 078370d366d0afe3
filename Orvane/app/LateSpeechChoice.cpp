/*
 * Runs a slow choice once on a thread of its own, posts its log line to the receiver's event loop,
 * and keeps the result in a shared future that synthesizer requests read.
 */
#include "Orvane/app/LateSpeechChoice.h"

#include <QMetaObject>

#include <utility>

namespace orvane {

LateSpeechChoice::LateSpeechChoice(Choose choose, QObject* receiver,
                                   std::function<void(const std::string& logLine)> chosen)
    : choose_(std::move(choose)), receiver_(receiver), chosen_(std::move(chosen))
{
}

LateSpeechChoice::~LateSpeechChoice()
{
    // The future is valid only once start() has run. Until the choice ends, its thread still uses
    // choose_, chosen_ and receiver_.
    if (choice_.valid())
        choice_.wait();
}

void LateSpeechChoice::start()
{
    // A second caller blocks here until the first has stored the future, so makeSynthesizer() can
    // read choice_ right after start().
    std::call_once(started_, [this] {
        choice_ = std::async(std::launch::async, [this] {
                      SpeechSynthesizerChoice choice = choose_();
                      QMetaObject::invokeMethod(
                          receiver_, [chosen = chosen_, line = choice.logLine] { chosen(line); }, Qt::QueuedConnection);
                      return choice;
                  }).share();
    });
}

std::unique_ptr<SpeechSynthesizer> LateSpeechChoice::makeSynthesizer()
{
    start();
    const SpeechSynthesizerChoice& choice = choice_.get();
    return choice.make ? choice.make() : nullptr;
}

} // namespace orvane
