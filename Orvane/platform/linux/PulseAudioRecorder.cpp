#include "Orvane/platform/linux/PulseAudioRecorder.h"
#include "Orvane/platform/linux/PulseStreamConnection.h"

#include "Orvane/platform/SoundFileStream.h"

#include <QMetaObject>
#include <QObject>

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

namespace {

constexpr float kSilenceDB = -160.0f;
constexpr const char* kNoAnswer = "Recording could not start: the sound server did not answer in time. Check that "
                                  "the computer's sound server runs, then record again.";

} // namespace

// One recording: the server connection, the stream and the writer thread.
struct PulseAudioRecorder::Session {
    PulseAudioRecorder* owner = nullptr;
    std::filesystem::path path;
    RecordingSettings settings;
    PulseStreamConnection connection{"Orvane recorder"};
    pa_stream* stream = nullptr;
    bool answered = false;                                           // lock held: the start has its answer
    std::unique_ptr<QObject> receiver = std::make_unique<QObject>(); // on the owner's thread
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    int channels = 1;
    // The channels the stream delivers: the source's own for a mono recording, averaged here.
    int sourceChannels = 1;
    double rate = 48000;

    std::unique_ptr<SoundFileStream> file;
    std::thread writer;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<float> queued; // samples the server delivered, not yet written
    bool ending = false;

    std::atomic<std::uint64_t> frames{0};
    std::atomic<float> peak{0};

    // Server thread: takes everything readable off the stream.
    static void readCallback(pa_stream* s, std::size_t, void* user)
    {
        auto* self = static_cast<Session*>(user);
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(s) > 0) {
            if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0)
                return;
            const std::size_t in = static_cast<std::size_t>(self->sourceChannels);
            const std::size_t out = static_cast<std::size_t>(self->channels);
            const std::size_t count = bytes / sizeof(float) / in; // whole frames
            const auto* from = static_cast<const float*>(data);
            float loudest = 0;
            {
                std::lock_guard lock(self->mutex);
                const std::size_t at = self->queued.size();
                self->queued.resize(at + count * out, 0.0f); // a hole in the stream is silence
                if (from != nullptr) {
                    float* to = self->queued.data() + at;
                    if (in == out) {
                        std::memcpy(to, from, count * out * sizeof(float));
                    } else {
                        for (std::size_t f = 0; f < count; ++f) {
                            float sum = 0;
                            for (std::size_t c = 0; c < in; ++c)
                                sum += from[f * in + c];
                            to[f] = sum / static_cast<float>(in);
                        }
                    }
                    for (std::size_t i = 0; i < count * out; i += out)
                        loudest = std::max(loudest, std::fabs(to[i]));
                }
            }
            self->wake.notify_one();
            self->frames += count;
            float seen = self->peak.load();
            while (loudest > seen && !self->peak.compare_exchange_weak(seen, loudest)) { }
            pa_stream_drop(s);
        }
    }

    // Lock held or loop thread: the start's one answer, handed to the owner's thread.
    void answer(std::expected<void, RecordingStartError> result)
    {
        if (answered)
            return;
        answered = true;
        connection.cancelOpening();
        QMetaObject::invokeMethod(
            receiver.get(),
            [owner = owner, session = this, alive = alive, result = std::move(result)] {
                if (alive->load())
                    owner->startAnswered(session, result);
            },
            Qt::QueuedConnection);
    }
    void refuse(std::string why = {})
    {
        answer(std::unexpected(RecordingStartError{RecordingStartError::Kind::refused, std::move(why)}));
    }

    // Lock held: asks for the default source (a mono recording mixes its channels down here),
    // then for the stream, once the connection is up; refused when the server has not taken
    // the stream by the deadline.
    void begin()
    {
        connection.armDeadline([this] { refuse(kNoAnswer); });
        connection.whenReady([this](bool ready) {
            if (!ready) {
                refuse();
                return;
            }
            if (settings.channelCount != 1) {
                sourceChannels = channels;
                openStream(nullptr);
                return;
            }
            auto* op =
                pa_context_get_source_info_by_name(connection.context(), "@DEFAULT_SOURCE@", &sourceCallback, this);
            connection.holdLookup(op);
            if (!op)
                refuse();
        });
    }

    pa_channel_map sourceMap{};
    bool sourceFound = false;
    static void sourceCallback(pa_context* c, const pa_source_info* i, int eol, void* user)
    {
        auto* self = static_cast<Session*>(user);
        if (eol == 0) {
            if (i != nullptr && i->channel_map.channels > 0 && pa_channel_map_valid(&i->channel_map)) {
                self->sourceFound = true;
                self->sourceMap = i->channel_map;
            }
            return;
        }
        self->connection.endLookup(false);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c))) {
            self->refuse();
            return;
        }
        // A mono recording takes the source's channels as they are and averages them, as
        // PulseAudio mixes down. PipeWire's pulse server mixes down at constant power instead
        // (the channels' sum times 0.707): a stereo source came in 3 dB louder there, and a
        // loud one clipped.
        if (self->sourceFound)
            self->sourceChannels = self->sourceMap.channels;
        self->openStream(self->sourceFound ? &self->sourceMap : nullptr);
    }

    // Lock held or loop thread: hands the record stream to the server.
    void openStream(const pa_channel_map* map)
    {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(settings.sampleRate),
                                  static_cast<std::uint8_t>(sourceChannels)};
        if (!pa_sample_spec_valid(&spec)) {
            refuse();
            return;
        }
        stream = pa_stream_new(connection.context(), "Recording", &spec, map);
        if (stream == nullptr) {
            refuse();
            return;
        }
        pa_stream_set_state_callback(stream, &streamStateCallback, this);
        pa_stream_set_read_callback(stream, &readCallback, this);
        pa_buffer_attr attributes;
        std::memset(&attributes, 0xff, sizeof attributes);                                // the server's defaults ...
        attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(20000, &spec)); // ... 20 ms reads
        if (pa_stream_connect_record(stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY) < 0)
            refuse();
    }

    static void streamStateCallback(pa_stream* s, void* user)
    {
        auto* self = static_cast<Session*>(user);
        const auto state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY)
            self->answer({});
        else if (!PA_STREAM_IS_GOOD(state))
            self->refuse();
    }

    // Writer thread: writes what arrives until the session ends, then the rest.
    void writeLoop()
    {
        std::vector<float> batch;
        for (;;) {
            bool last = false;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return ending || !queued.empty(); });
                batch.swap(queued);
                last = ending;
            }
            if (!batch.empty())
                file->write(batch); // a failed write loses that part; the recording goes on
            batch.clear();
            if (last)
                return;
        }
    }

    // Ends the stream and the connection, then lets the writer finish the file.
    std::expected<void, std::string> finish()
    {
        alive->store(false);
        connection.close([this] {
            answered = true;
            if (stream != nullptr) {
                pa_stream_set_read_callback(stream, nullptr, nullptr);
                pa_stream_set_state_callback(stream, nullptr, nullptr);
                pa_stream_disconnect(stream);
                pa_stream_unref(stream);
                stream = nullptr;
            }
        });
        if (writer.joinable()) {
            {
                std::lock_guard lock(mutex);
                ending = true;
            }
            wake.notify_one();
            writer.join();
        }
        return file ? file->close() : std::expected<void, std::string>{};
    }

    ~Session()
    {
        finish();
        // The session may end inside a call the receiver is running (its answer's handler stops
        // the recording): the receiver goes once that call has returned.
        receiver.release()->deleteLater();
    }
};

PulseAudioRecorder::PulseAudioRecorder() = default;

PulseAudioRecorder::~PulseAudioRecorder()
{
    stop();
}

std::expected<void, RecordingStartError> PulseAudioRecorder::start(const std::filesystem::path& file,
                                                                   const RecordingSettings& settings)
{
    stop();
    auto session = std::make_unique<Session>();
    session->owner = this;
    session->path = file;
    session->settings = settings;
    session->channels = std::max(settings.channelCount, 1);
    session->sourceChannels = session->channels;
    session->rate = settings.sampleRate;
    auto created = SoundFileStream::create(file, SoundFileStream::Container::caf, SoundFileStream::Sample::float32,
                                           static_cast<int>(settings.sampleRate), settings.channelCount);
    if (!created)
        return std::unexpected(
            RecordingStartError{RecordingStartError::Kind::cannotCreate,
                                "The recording file could not be created (" + created.error() + ")."});
    session->file = std::move(*created);
    if (!session->connection.begin(nullptr)) {
        session.reset();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return std::unexpected(RecordingStartError{RecordingStartError::Kind::refused, {}});
    }
    session->writer = std::thread([s = session.get()] { s->writeLoop(); });
    {
        PulseStreamConnection::Locked locked(session->connection);
        session->begin();
    }
    session_ = std::move(session);
    lastLength_ = 0;
    return {};
}

void PulseAudioRecorder::startAnswered(Session* session, std::expected<void, RecordingStartError> answer)
{
    if (session != session_.get())
        return;
    if (!answer) {
        const auto file = session_->path;
        session_->finish();
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        lastLength_ = 0;
    }
    reportStart(std::move(answer));
}

void PulseAudioRecorder::stop()
{
    if (!session_)
        return;
    lastLength_ = currentTime();
    session_->finish();
    session_.reset();
}

double PulseAudioRecorder::currentTime() const
{
    if (!session_)
        return lastLength_;
    return static_cast<double>(session_->frames.load()) / session_->rate;
}

float PulseAudioRecorder::peakPowerDB(int channel)
{
    if (!session_ || channel != 0)
        return kSilenceDB;
    const float peak = session_->peak.exchange(0);
    return peak > 0 ? 20.0f * std::log10(peak) : kSilenceDB;
}

} // namespace orvane
