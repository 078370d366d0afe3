/*
 * Shares numbered blocks among the calling thread and pool helpers through one atomic counter, so
 * whichever thread is free takes the next block. Blocks may run at the same time and finish in any
 * order, so the work function has to cope with concurrent calls on separate ranges.
 */
#include "Orvane/coverage/engine/ParallelBlocks.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>

namespace orvane {
namespace {

QThreadPool& blockPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        // Leaves one core to the calling thread: 4 cores give 3 helpers, 16 give the maximum of 4.
        p->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
        p->setExpiryTimeout(30000);
        return p;
    }();
    return *pool;
}

std::atomic<int> helperLimit{-1};

} // namespace

void setBlockHelperLimit(int helpers)
{
    helperLimit.store(helpers);
}

void forEachBlock(std::size_t count, std::size_t blockSize,
                  const std::function<void(std::size_t begin, std::size_t end)>& work)
{
    if (count == 0)
        return;
    blockSize = std::max<std::size_t>(blockSize, 1);
    // Rounds up: 10 cells in blocks of 4 make 3 blocks, 0-4, 4-8 and 8-10, the last cut short by
    // the min below.
    const std::size_t blocks = (count + blockSize - 1) / blockSize;
    if (blocks == 1) {
        work(0, count);
        return;
    }
    struct Shared {
        std::atomic<std::size_t> next{0};
    };
    auto shared = std::make_shared<Shared>();
    auto drain = [shared, blocks, blockSize, count, &work] {
        for (;;) {
            const std::size_t b = shared->next.fetch_add(1);
            if (b >= blocks)
                return;
            const std::size_t begin = b * blockSize;
            work(begin, std::min(count, begin + blockSize));
        }
    };
    QThreadPool& pool = blockPool();
    const int limit = helperLimit.load();
    const int available = limit < 0 ? pool.maxThreadCount() : std::min(limit, pool.maxThreadCount());
    const int helpers = int(std::min<std::size_t>(std::size_t(std::max(available, 0)), blocks - 1));
    std::latch done(helpers);
    for (int h = 0; h < helpers; ++h)
        pool.start([&drain, &done] {
            drain();
            done.count_down();
        });
    drain();
    // The helpers use drain, done and work by reference, so this frame must outlive them, even
    // those that find no block left.
    done.wait();
}

} // namespace orvane
