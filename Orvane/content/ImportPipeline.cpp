#include "Orvane/content/ImportPipeline.h"

#include "Orvane/audio/AudioFileLoader.h"
#include "Orvane/audio/BlockMath.h"
#include "Orvane/audio/Loudness.h"
#include "Orvane/base/Json.h"
#include "Orvane/base/Paths.h"
#include "Orvane/base/Sha256.h"
#include "Orvane/model/store/LibraryStore.h"

#include <fmt/format.h>
#include <sndfile.h>

#include <QString>
#include <QUuid>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace orvane::ImportPipeline {

namespace fs = std::filesystem;

namespace {

std::string fileName(const fs::path& file)
{
    return file.filename().string();
}

ImportError readError(const fs::path& file, int code)
{
    return {
        ImportError::Kind::read, std::nullopt,
        fmt::format("The file \"{}\" could not be read: {}.", fileName(file), std::generic_category().message(code))};
}

// Frames decoded and measured at a time: the bounded buffer of an analysis.
constexpr std::uint32_t kPieceFrames = 1 << 16;
// Frames of one block of the waveform's peak blocks.
constexpr std::uint64_t kPeakBlockFrames = 1024;

// Words of a float's bits (one, or a vector of them) in the cache file's byte order: big-endian,
// CAF's own order, which the file declares.
template <typename Words> Words inFileOrder(Words bits)
{
    if constexpr (std::endian::native == std::endian::big)
        return bits;
    return (bits >> 24) | ((bits >> 8) & 0xFF00) | ((bits << 8) & 0xFF0000) | (bits << 24);
}

std::uint32_t fileOrder(float sample)
{
    return inFileOrder(std::bit_cast<std::uint32_t>(sample));
}

float fromFileOrder(std::uint32_t word)
{
    return std::bit_cast<float>(inFileOrder(word));
}

// The frames of two channels, interleaved in file order, four frames at a time.
void interleavePair(std::uint32_t* out, const float* left, const float* right, std::size_t frames)
{
    using Words = std::uint32_t __attribute__((vector_size(16)));
    std::size_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        Words l;
        Words r;
        std::memcpy(&l, left + i, sizeof l);
        std::memcpy(&r, right + i, sizeof r);
        const Words first = inFileOrder(Words(__builtin_shufflevector(l, r, 0, 4, 1, 5)));
        const Words second = inFileOrder(Words(__builtin_shufflevector(l, r, 2, 6, 3, 7)));
        std::memcpy(out + 2 * i, &first, sizeof first);
        std::memcpy(out + 2 * i + 4, &second, sizeof second);
    }
    for (; i < frames; ++i) {
        out[2 * i] = fileOrder(left[i]);
        out[2 * i + 1] = fileOrder(right[i]);
    }
}

// The cache file written piece by piece: a new CAF file of 32-bit float samples, never over an
// existing file. One that is not finished is removed. The pieces are interleaved in the file's
// byte order on the calling thread and written as raw bytes on a thread of the writer's own (at
// most kQueued waiting), so the disk work overlaps the decoding and measuring; without a thread
// to spare they are written at once. The sound file library keeps each channel's peak and its
// frame for the file's header from the frames it is given as floats: the frames where a
// channel's peak first rises to a new height go that way, which is enough for it to find the
// same peaks and frames as if every frame had.
class CacheWriter {
public:
    static std::expected<std::unique_ptr<CacheWriter>, std::string> create(const fs::path& file,
                                                                           const AudioFormat& format)
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return std::unexpected(std::generic_category().message(errno));
        ::close(fd);
        std::unique_ptr<CacheWriter> writer(new CacheWriter(file));
        SF_INFO info{};
        info.samplerate = static_cast<int>(format.sampleRate);
        info.channels = static_cast<int>(format.channelCount);
        info.format = SF_FORMAT_CAF | SF_FORMAT_FLOAT | SF_ENDIAN_BIG;
        writer->sound_ = sf_open(file.c_str(), SFM_WRITE, &info);
        writer->peaks_.assign(format.channelCount, 0.0f);
        if (writer->sound_ == nullptr)
            return std::unexpected(std::string(sf_strerror(nullptr)));
        try {
            writer->thread_ = std::thread([w = writer.get()] { w->drain(); });
        } catch (const std::system_error&) {
        }
        return writer;
    }
    CacheWriter(const CacheWriter&) = delete;
    CacheWriter& operator=(const CacheWriter&) = delete;
    ~CacheWriter()
    {
        stop(/*abandon=*/true);
        if (sound_)
            sf_close(sound_);
        if (!finished_) {
            std::error_code ignored;
            fs::remove(file_, ignored);
        }
    }

    std::expected<void, std::string> write(const AudioBuffer& piece)
    {
        const std::uint32_t channels = piece.channelCount();
        const std::uint32_t count = piece.frameLength();
        Interleaved block;
        {
            const std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        block.samples.resize(std::size_t(count) * channels);
        block.frames = count;
        block.peakFrames.clear();
        for (std::uint32_t c = 0; c < channels; ++c) {
            const float* in = piece.channel(c).data();
            if (channels == 2 && c == 0)
                interleavePair(block.samples.data(), in, piece.channel(1).data(), count);
            else if (channels != 2)
                for (std::uint32_t i = 0; i < count; ++i)
                    block.samples[std::size_t(i) * channels + c] = fileOrder(in[i]);
            if (const float largest = orvane::block::peak(in, count); largest > peaks_[c]) {
                peaks_[c] = largest;
                const auto first = std::find_if(in, in + count, [&](float s) { return std::fabs(s) == largest; });
                block.peakFrames.push_back(static_cast<std::uint32_t>(first - in));
            }
        }
        std::ranges::sort(block.peakFrames);
        block.peakFrames.erase(std::unique(block.peakFrames.begin(), block.peakFrames.end()), block.peakFrames.end());
        if (!thread_.joinable())
            return writeNow(block);
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return queue_.size() < kQueued || failure_; });
        if (failure_)
            return std::unexpected(*failure_);
        queue_.push_back(std::move(block));
        work_.notify_one();
        return {};
    }

    std::expected<void, std::string> finish()
    {
        stop(/*abandon=*/false);
        if (failure_)
            return std::unexpected(*failure_);
        const int closed = sf_close(std::exchange(sound_, nullptr));
        if (closed != 0)
            return std::unexpected(std::string("the file could not be finished"));
        finished_ = true;
        return {};
    }

    // Forgets the file again (it is removed) after a failure that came later.
    void discard() { finished_ = false; }

private:
    static constexpr std::size_t kQueued = 4;
    struct Interleaved {
        std::vector<std::uint32_t> samples; // in the file's byte order
        std::uint32_t frames = 0;
        std::vector<std::uint32_t> peakFrames; // ascending: the frames to give as floats
    };

    explicit CacheWriter(fs::path file) : file_(std::move(file)) { }

    std::expected<void, std::string> writeNow(const Interleaved& block)
    {
        const std::size_t channels = block.frames == 0 ? 0 : block.samples.size() / block.frames;
        const auto raw = [&](std::uint32_t from, std::uint32_t to) {
            const auto bytes = static_cast<sf_count_t>(std::size_t(to - from) * channels * sizeof(std::uint32_t));
            return from == to ||
                sf_write_raw(sound_, block.samples.data() + std::size_t(from) * channels, bytes) == bytes;
        };
        std::vector<float> frame(channels);
        std::uint32_t done = 0;
        for (const std::uint32_t peak : block.peakFrames) {
            for (std::size_t c = 0; c < channels; ++c)
                frame[c] = fromFileOrder(block.samples[std::size_t(peak) * channels + c]);
            if (!raw(done, peak) || sf_writef_float(sound_, frame.data(), 1) != 1)
                return std::unexpected(std::string(sf_strerror(sound_)));
            done = peak + 1;
        }
        if (!raw(done, block.frames))
            return std::unexpected(std::string(sf_strerror(sound_)));
        return {};
    }

    // The writer thread: the queued blocks in order, until stop() and the queue is empty or the
    // first failure.
    void drain()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            if (queue_.empty())
                return;
            Interleaved block = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            auto written = writeNow(block);
            lock.lock();
            spare_.push_back(std::move(block));
            if (!written) {
                failure_ = written.error();
                queue_.clear();
                room_.notify_all();
                return;
            }
            room_.notify_all();
        }
    }

    // Ends the writer thread: after writing what is queued, or dropping it.
    void stop(bool abandon)
    {
        if (!thread_.joinable())
            return;
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            if (abandon)
                queue_.clear();
        }
        work_.notify_one();
        thread_.join();
    }

    fs::path file_;
    SNDFILE* sound_ = nullptr;
    bool finished_ = false;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable room_;
    std::deque<Interleaved> queue_;
    std::vector<Interleaved> spare_;
    std::vector<float> peaks_; // each channel's largest magnitude so far
    std::optional<std::string> failure_;
    bool stopping_ = false;
};

// The waveform's points over `length` frames: each the largest absolute sample of its span
// (`largestIn(start, end)`: a float, or why it could not be read), at most 1. The product first,
// then the division: every frame belongs to exactly one span when there are more frames than
// points.
template <typename Largest>
std::expected<std::vector<float>, std::string> spanPeaks(std::uint64_t length, std::size_t points, Largest largestIn)
{
    std::vector<float> values(points, 0.0f);
    if (points == 0 || length == 0)
        return values;
    const std::uint64_t n = points;
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t start = length * i / n;
        const std::uint64_t end = std::min(std::max(length * (i + 1) / n, start + 1), length);
        const std::expected<float, std::string> largest = largestIn(start, end);
        if (!largest)
            return std::unexpected(largest.error());
        values[i] = std::min(*largest, 1.0f);
    }
    return values;
}

// The peak of the audio and the peak of each block of kPeakBlockFrames frames, over every
// channel, as the pieces pass: what the waveform needs of the whole file but its spans' ends.
class PeakBlocks {
public:
    void add(const AudioBuffer& piece)
    {
        const std::uint64_t n = piece.frameLength();
        for (std::uint64_t i = 0; i < n;) {
            const std::uint64_t frame = frames_ + i;
            const std::uint64_t block = frame / kPeakBlockFrames;
            const std::uint64_t end = std::min(n, i + (block + 1) * kPeakBlockFrames - frame);
            float largest = 0;
            for (std::uint32_t c = 0; c < piece.channelCount(); ++c)
                largest = std::max(largest, orvane::block::peak(piece.channel(c).data() + i, end - i));
            if (blocks_.size() <= block)
                blocks_.push_back(0.0f);
            blocks_[block] = std::max(blocks_[block], largest);
            peak_ = std::max(peak_, largest);
            i = end;
        }
        frames_ += n;
    }
    std::uint64_t frames() const { return frames_; }
    float peak() const { return peak_; }

    // The waveform of waveform() for the audio that passed; `largestIn(start, end)` reads the
    // largest absolute sample of frames the blocks do not cover whole.
    template <typename Read>
    std::expected<std::vector<float>, std::string> waveform(std::size_t points, Read largestIn) const
    {
        return spanPeaks(
            frames_, points, [&](std::uint64_t start, std::uint64_t end) -> std::expected<float, std::string> {
                const std::uint64_t firstWhole = (start + kPeakBlockFrames - 1) / kPeakBlockFrames;
                const std::uint64_t endWhole = end / kPeakBlockFrames;
                if (firstWhole >= endWhole)
                    return largestIn(start, end);
                float largest = 0;
                for (std::uint64_t b = firstWhole; b < endWhole; ++b)
                    largest = std::max(largest, blocks_[b]);
                for (const auto& [from, to] :
                     {std::pair{start, firstWhole * kPeakBlockFrames}, std::pair{endWhole * kPeakBlockFrames, end}}) {
                    if (from >= to)
                        continue;
                    auto value = largestIn(from, to);
                    if (!value)
                        return value;
                    largest = std::max(largest, *value);
                }
                return largest;
            });
    }

private:
    std::uint64_t frames_ = 0;
    float peak_ = 0;
    std::vector<float> blocks_;
};

// The largest absolute sample of a run of frames of a finished cache file.
class CacheReader {
public:
    explicit CacheReader(const fs::path& file)
    {
        SF_INFO info{};
        sound_ = sf_open(file.c_str(), SFM_READ, &info);
        channels_ = std::max(info.channels, 1);
    }
    CacheReader(const CacheReader&) = delete;
    CacheReader& operator=(const CacheReader&) = delete;
    ~CacheReader()
    {
        if (sound_)
            sf_close(sound_);
    }
    std::expected<float, std::string> largestIn(std::uint64_t start, std::uint64_t end)
    {
        if (sound_ == nullptr)
            return std::unexpected(std::string(sf_strerror(nullptr)));
        if (sf_seek(sound_, static_cast<sf_count_t>(start), SEEK_SET) < 0)
            return std::unexpected(std::string(sf_strerror(sound_)));
        const auto count = static_cast<sf_count_t>(end - start);
        samples_.resize(static_cast<std::size_t>(count) * std::size_t(channels_));
        if (sf_readf_float(sound_, samples_.data(), count) != count)
            return std::unexpected(std::string("the file ends early"));
        float largest = 0;
        for (const float s : samples_)
            largest = std::max(largest, std::fabs(s));
        return largest;
    }

private:
    SNDFILE* sound_ = nullptr;
    int channels_ = 1;
    std::vector<float> samples_;
};

// Where an attempt puts its two files.
struct Attempt {
    fs::path copy;
    fs::path cache;
    std::string sourcePath; // relative to Audio
    std::string cachePath;
};

struct AttemptOutcome {
    std::expected<Analysis, ImportError> analysis;
    bool ownsCopy = true; // false when the copy found a file already there
};

// Copies the first `length` bytes of the source (those that were hashed) to the new file
// `target`, never over an existing one; an empty text, or why not. A failed copy is removed.
std::string copyPrefix(const fs::path& source, const fs::path& target, std::uintmax_t length)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return std::generic_category().message(errno);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return std::generic_category().message(code);
    }
    std::string why;
    std::vector<char> chunk(std::min<std::uintmax_t>(kHashChunkBytes, std::max<std::uintmax_t>(length, 1)));
    for (std::uintmax_t left = length; left > 0 && why.empty();) {
        const ssize_t count = ::read(in, chunk.data(), std::min<std::uintmax_t>(chunk.size(), left));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            why = std::generic_category().message(errno);
            break;
        }
        if (count == 0) {
            why = "it changed while it was read";
            break;
        }
        for (std::size_t done = 0; done < std::size_t(count);) {
            const ssize_t n = ::write(out, chunk.data() + done, std::size_t(count) - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                why = std::generic_category().message(n < 0 ? errno : ENOSPC);
                break;
            }
            done += std::size_t(n);
        }
        left -= std::uintmax_t(count);
    }
    ::close(in);
    if (::close(out) != 0 && why.empty())
        why = std::generic_category().message(errno);
    if (!why.empty()) {
        std::error_code ignored;
        fs::remove(target, ignored);
    }
    return why;
}

// Copies what was hashed of the source (never over an existing file), then analyses the copy.
AttemptOutcome copyAndAnalyze(const fs::path& source, const Attempt& attempt, std::string hash, std::uintmax_t length)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(attempt.copy, ec)))
        return {std::unexpected(ImportError{ImportError::Kind::copy, std::nullopt,
                                            fmt::format("The file \"{}\" could not be copied into the library: a "
                                                        "file of that name is already there.",
                                                        fileName(source))}),
                false};
    if (const std::string why = copyPrefix(source, attempt.copy, length); !why.empty())
        return {std::unexpected(ImportError{
            ImportError::Kind::copy, std::nullopt,
            fmt::format("The file \"{}\" could not be copied into the library: {}.", fileName(source), why)})};
    return {analyze(attempt.copy, attempt.cache, std::move(hash))};
}

// Failures to remove are ignored: a leftover file is harmless, no row points at it. A failed
// analysis has removed its own cache file already; a file that was there before is not ours.
void removeAttempt(const Attempt& attempt, bool ownsCopy, bool ownsCache)
{
    std::error_code ignored;
    if (ownsCopy)
        fs::remove(attempt.copy, ignored);
    if (ownsCache)
        fs::remove(attempt.cache, ignored);
}

std::expected<Attempt, ImportError> makeAttempt(const LibraryStore& store, const std::string& stem,
                                                const std::string& extension)
{
    Attempt attempt{{}, {}, fmt::format("Originals/{}.{}", stem, extension), fmt::format("Cache/{}.caf", stem)};
    auto copy = resolveInside(store.audioFolder(), attempt.sourcePath);
    auto cache = resolveInside(store.audioFolder(), attempt.cachePath);
    if (!copy || !cache)
        return std::unexpected(ImportError{ImportError::Kind::copy, std::nullopt,
                                           "The file could not be copied into the library: " +
                                               describe(copy ? cache.error() : copy.error())});
    attempt.copy = *copy;
    attempt.cache = *cache;
    return attempt;
}

// One queue for each library folder: its imports and replacements run one after another, so
// an import always sees the rows of the imports before it.
SerialQueue& queueFor(const LibraryStore& store)
{
    static std::map<std::string, std::unique_ptr<SerialQueue>> queues;
    auto& queue = queues[store.baseURL().lexically_normal().string()];
    if (!queue)
        queue = std::make_unique<SerialQueue>();
    return *queue;
}

ImportError saveError(const LibraryStore& store)
{
    return {ImportError::Kind::save, std::nullopt,
            "The announcement could not be saved in the library: " +
                store.saveFailure().value_or(std::string("the store refused the change")) + "."};
}

BackgroundRunner& runnerOf(const Environment& environment)
{
    return environment.runner ? *environment.runner : sharedBackgroundRunner();
}

TimePoint nowOf(const Environment& environment)
{
    return environment.clock ? environment.clock->now() : SystemClock().now();
}

struct Hashed {
    std::string hash;
    std::uintmax_t length = 0; // the bytes hashed
};

// SHA-256 of the file's bytes up to `limit` (all of them without one), and how many there were.
std::expected<Hashed, ImportError> hashPrefix(const fs::path& file, std::optional<std::uintmax_t> limit)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(readError(file, errno));
    std::vector<char> chunk(kHashChunkBytes);
    Sha256Stream stream;
    std::uintmax_t length = 0;
    while (!limit || length < *limit) {
        const std::size_t want =
            limit ? std::size_t(std::min<std::uintmax_t>(chunk.size(), *limit - length)) : chunk.size();
        const ssize_t count = ::read(fd, chunk.data(), want);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            return std::unexpected(readError(file, code));
        }
        if (count == 0)
            break;
        stream.update(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
        length += std::uintmax_t(count);
    }
    ::close(fd); // a failure to close changes nothing that was read
    return Hashed{sha256Hex(stream.finish()), length};
}

// Hashes `file` on the runner and hands the hash, or the error, to `next` on the main thread.
template <typename Next> void hashThen(const fs::path& file, const Environment& environment, Next next)
{
    runInBackground(
        runnerOf(environment), [file, limit = environment.sourceBytes] { return hashPrefix(file, limit); },
        std::move(next));
}

// Copies and analyses on the runner; on failure removes the attempt's files on the main
// thread before `next` sees the error.
template <typename Next>
void copyAndAnalyzeThen(const fs::path& source, const Attempt& attempt, Hashed hashed, const Environment& environment,
                        Next next)
{
    runInBackground(
        runnerOf(environment),
        [source, attempt, hashed = std::move(hashed)] {
            return copyAndAnalyze(source, attempt, hashed.hash, hashed.length);
        },
        [attempt, next = std::move(next)](AttemptOutcome outcome) mutable {
            if (!outcome.analysis)
                removeAttempt(attempt, outcome.ownsCopy, false);
            next(std::move(outcome.analysis));
        });
}

// Ends a queued operation: its caller hears the outcome, then the library's next operation
// may start.
template <typename T> class Finish {
public:
    Finish(Completion<std::expected<T, ImportError>> done, std::function<void()> finished)
        : done_(std::move(done)), finished_(std::move(finished))
    {
    }
    void fail(ImportError error) const
    {
        done_(std::unexpected(std::move(error)));
        finished_();
    }
    template <typename... Value> void succeed(Value&&... value) const
    {
        done_(std::expected<T, ImportError>(std::in_place, std::forward<Value>(value)...));
        finished_();
    }

private:
    Completion<std::expected<T, ImportError>> done_;
    std::function<void()> finished_;
};

// The course an import and a replacement share, in the library's queue: hash the file on the
// runner; `stemFor` names the attempt's files (or finishes the operation itself and gives
// none); copy and analyse on the runner; `apply` the analysis on the main thread.
template <typename T>
void queuedAttempt(LibraryStore& store, const fs::path& file, const Environment& environment,
                   Completion<std::expected<T, ImportError>> done,
                   std::function<std::optional<std::string>(const std::string& hash, const Finish<T>&)> stemFor,
                   std::function<void(const Attempt&, const Analysis&, const Finish<T>&)> apply)
{
    queueFor(store).enqueue([=, &store](std::function<void()> finished) {
        const Finish<T> finish(done, std::move(finished));
        hashThen(file, environment, [=, &store](std::expected<Hashed, ImportError> hashed) {
            if (!hashed)
                return finish.fail(hashed.error());
            const auto stem = stemFor(hashed->hash, finish);
            if (!stem)
                return;
            auto attempt = makeAttempt(store, *stem, storedExtension(file));
            if (!attempt)
                return finish.fail(attempt.error());
            copyAndAnalyzeThen(file, *attempt, *hashed, environment,
                               [=, attempt = *attempt](std::expected<Analysis, ImportError> analysis) {
                                   if (!analysis)
                                       return finish.fail(analysis.error());
                                   apply(attempt, *analysis, finish);
                               });
        });
    });
}

} // namespace

const AudioFormat& analysisFormat()
{
    static const AudioFormat format = kWorkingFormat;
    return format;
}

std::expected<std::string, ImportError> contentHash(const fs::path& file)
{
    auto hashed = hashPrefix(file, std::nullopt);
    if (!hashed)
        return std::unexpected(hashed.error());
    return std::move(hashed->hash);
}

std::expected<Analysis, ImportError> analyze(const fs::path& file, const fs::path& cacheFile, std::string contentHash)
{
    const auto loadFailure = [](const AudioFileLoader::LoadError& error) {
        return std::unexpected(ImportError{ImportError::Kind::load, error, std::string(error.description())});
    };
    const auto writeFailure = [](const std::string& why) {
        return std::unexpected(ImportError{ImportError::Kind::write, std::nullopt,
                                           "The decoded audio could not be saved in the library: " + why});
    };
    auto reader = AudioFileLoader::openForReading(file);
    if (!reader)
        return loadFailure(reader.error());
    const AudioFormat& target = analysisFormat();
    std::optional<AudioFileLoader::StreamConverter> converter;
    if (!(reader->processingFormat() == target)) {
        auto made = AudioFileLoader::StreamConverter::make(reader->processingFormat(), target, reader->channelMask());
        if (!made)
            return loadFailure(made.error());
        converter.emplace(std::move(*made));
    }

    // Decoded a piece at a time: each piece is measured and written to the cache file, which is
    // made when the first audio arrives (a file without audio leaves none).
    std::unique_ptr<CacheWriter> writer;
    std::optional<std::string> writeFailed;
    std::optional<AudioFileLoader::LoadError> convertFailed;
    LoudnessMeter meter(target);
    PeakBlocks peaks;
    const auto take = [&](const AudioBuffer& piece) {
        if (piece.empty() || writeFailed)
            return;
        if (!writer) {
            auto created = CacheWriter::create(cacheFile, target);
            if (!created) {
                writeFailed = created.error();
                return;
            }
            writer = std::move(*created);
        }
        meter.add(piece);
        peaks.add(piece);
        if (auto written = writer->write(piece); !written)
            writeFailed = written.error();
    };
    const auto read = reader->readPieces(kPieceFrames, [&](const AudioBuffer& decoded) {
        if (!converter)
            return take(decoded);
        if (convertFailed)
            return;
        auto part = converter->push(decoded);
        if (part)
            take(*part);
        else
            convertFailed = part.error();
    });
    if (!read)
        return loadFailure(read.error());
    if (convertFailed)
        return loadFailure(*convertFailed);
    if (converter) {
        auto tail = converter->finish();
        if (!tail)
            return loadFailure(tail.error());
        take(*tail);
    }
    if (writeFailed)
        return writeFailure(*writeFailed);
    if (peaks.frames() > AudioBuffer::kMaxFrames)
        return loadFailure(
            {AudioFileLoader::LoadError::Kind::tooLong, fmt::format("{} frames after conversion", peaks.frames())});
    if (!writer)
        return loadFailure({AudioFileLoader::LoadError::Kind::empty, "no frames decoded"});
    if (auto finished = writer->finish(); !finished)
        return writeFailure(finished.error());

    CacheReader cache(cacheFile);
    auto points = peaks.waveform(kWaveformPoints,
                                 [&](std::uint64_t start, std::uint64_t end) { return cache.largestIn(start, end); });
    if (!points) {
        writer->discard();
        return writeFailure(points.error());
    }
    return Analysis{std::move(contentHash), double(peaks.frames()) / target.sampleRate, meter.integrated(),
                    static_cast<double>(AudioFileLoader::levelDB(peaks.peak())), std::move(*points)};
}

std::vector<float> waveform(const AudioBuffer& buffer, std::size_t points)
{
    return *spanPeaks(buffer.frameLength(), points,
                      [&](std::uint64_t start, std::uint64_t end) -> std::expected<float, std::string> {
                          float largest = 0;
                          for (std::uint32_t c = 0; c < buffer.channelCount(); ++c)
                              for (const float s : buffer.channel(c).subspan(start, end - start))
                                  largest = std::max(largest, std::fabs(s));
                          return largest;
                      });
}

QByteArray waveformBlob(std::span<const float> points)
{
    QByteArray blob;
    blob.reserve(static_cast<qsizetype>(points.size() * 4));
    for (const float value : points) {
        const auto bits = std::bit_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            blob.append(static_cast<char>((bits >> shift) & 0xFF));
    }
    return blob;
}

std::string storedExtension(const fs::path& source)
{
    const std::string extension = source.filename().extension().string();
    if (extension.size() <= 1) // none, or a name ending in "."
        return "audio";
    return QString::fromStdString(extension.substr(1)).toLower().toStdString();
}

void importAudio(const fs::path& source, LibraryStore& store, std::optional<std::string> title, SourceKind kind,
                 std::optional<std::string> detail, Completion<std::expected<ImportResult, ImportError>> done,
                 Environment environment)
{
    const QUuid id = QUuid::createUuid(); // the new row's, shared by its file names
    queuedAttempt<ImportResult>(
        store, source, environment, std::move(done),
        [&store, id](const std::string& hash, const Finish<ImportResult>& finish) -> std::optional<std::string> {
            if (auto held = store.announcementWithContentHash(hash)) {
                finish.succeed(ImportResult{ImportResult::Kind::matched, std::move(held)});
                return std::nullopt;
            }
            return json::uuidText(id);
        },
        [=, &store](const Attempt& attempt, const Analysis& analysis, const Finish<ImportResult>& finish) {
            Announcement row;
            row.id = id;
            row.title = title.value_or(source.stem().string());
            row.sourceFile = attempt.sourcePath;
            row.cacheFile = attempt.cachePath;
            row.duration = analysis.duration;
            row.loudnessLUFS = analysis.loudnessLUFS;
            row.peakDBFS = analysis.peakDBFS;
            row.createdAt = nowOf(environment);
            row.contentHash = analysis.contentHash;
            row.sourceKindRaw = std::string(rawValue(kind));
            row.sourceDetail = detail.value_or(fileName(source));
            row.waveform = waveformBlob(analysis.waveform);
            row.extraGainDB = 0;
            row.kindRaw = "speech";
            auto live = store.context().insert(std::move(row));
            if (!store.save()) {
                // Not kept as a pending row that a later save might store: the import failed.
                store.context().remove(live);
                removeAttempt(attempt, true, true);
                return finish.fail(saveError(store));
            }
            finish.succeed(ImportResult{ImportResult::Kind::added, std::move(live)});
        });
}

void replaceAudio(Live<Announcement> announcement, const fs::path& file, LibraryStore& store,
                  Completion<std::expected<void, ImportError>> done, Environment environment)
{
    queuedAttempt<void>(
        store, file, environment, std::move(done),
        [announcement, environment](const std::string&, const Finish<void>&) -> std::optional<std::string> {
            const auto seconds =
                std::chrono::floor<std::chrono::seconds>(nowOf(environment).time_since_epoch()).count();
            const std::string random = json::uuidText(QUuid::createUuid()).substr(0, 8);
            return fmt::format("{}-{}-{}", json::uuidText(announcement->id), seconds, random);
        },
        [announcement, &store](const Attempt& attempt, const Analysis& analysis, const Finish<void>& finish) {
            if (!store.context().contains(announcement.get())) {
                removeAttempt(attempt, true, true);
                return finish.fail({ImportError::Kind::deleted, std::nullopt,
                                    "The announcement was deleted while its new audio was prepared."});
            }
            const std::string oldSource = announcement->sourceFile;
            const std::string oldCache = announcement->cacheFile;
            store.context().modify(announcement, [&](Announcement& a) {
                a.sourceFile = attempt.sourcePath;
                a.cacheFile = attempt.cachePath;
                a.duration = analysis.duration;
                a.loudnessLUFS = analysis.loudnessLUFS;
                a.peakDBFS = analysis.peakDBFS;
                a.contentHash = analysis.contentHash;
                a.waveform = waveformBlob(analysis.waveform);
            });
            // The old files go only once the row that no longer needs them is stored, and only
            // files inside the Audio folder.
            if (store.save()) {
                std::error_code ignored;
                for (const std::string& old : {oldSource, oldCache})
                    if (auto path = store.audioFile(old))
                        fs::remove(*path, ignored);
            }
            finish.succeed();
        });
}

void replaceAudioFromFile(Live<Announcement> announcement, const fs::path& file, LibraryStore& store,
                          Completion<std::expected<void, ImportError>> done, Environment environment)
{
    replaceAudio(
        announcement, file, store,
        [announcement, name = fileName(file), &store, done](std::expected<void, ImportError> replaced) {
            if (!replaced)
                return done(replaced);
            store.context().modify(announcement, [&](Announcement& a) {
                a.sourceKindRaw = std::string(rawValue(SourceKind::imported));
                a.sourceDetail = name;
            });
            store.save();
            store.logSystemEvent("Replaced audio", SystemEventOutcome::ok, "Operator",
                                 announcement->title + " \u2190 " + name);
            done({});
        },
        environment);
}

} // namespace orvane::ImportPipeline
