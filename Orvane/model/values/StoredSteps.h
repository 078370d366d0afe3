#pragma once
// A sequence's steps as the store keeps them (one compact JSON array, byte for byte) together
// with the steps read from those bytes. The bytes are decoded once, when they are set (a row
// read from the store, a write of new steps), so everything that plays or checks a sequence
// reads typed steps without parsing text again. Bytes that do not decode (or any step in them
// that does not) give no steps and are kept as they are.
// A value type; main thread in practice, like the entities that hold it.

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

struct SequenceStep;

class StoredSteps {
public:
    // The store moves the value as data (see AttributeValue.h).
    using Stored = QByteArray;

    StoredSteps() = default;
    // Implicit, so the value stands where the stored bytes stood (rows, snapshots, restores).
    StoredSteps(QByteArray bytes);
    StoredSteps(const char* bytes);

    const QByteArray& stored() const { return bytes_; }
    operator const QByteArray&() const { return bytes_; }
    bool isEmpty() const { return bytes_.isEmpty(); }

    // The steps in playing order; empty when the bytes (or any one step in them) do not decode.
    const std::vector<SequenceStep>& steps() const;

    // Same bytes (the steps follow from them).
    bool operator==(const StoredSteps& other) const { return bytes_ == other.bytes_; }
    friend bool operator==(const StoredSteps& steps, const QByteArray& bytes) { return steps.bytes_ == bytes; }

    // How many times step bytes have been decoded in this process (for tests that check that a
    // path reads typed steps rather than text).
    static std::uint64_t decodeCount();

private:
    QByteArray bytes_;
    std::shared_ptr<const std::vector<SequenceStep>> steps_; // null: no steps
};

} // namespace orvane
