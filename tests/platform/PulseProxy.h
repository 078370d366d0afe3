#pragma once
// A go-between on a Unix socket for the sound server's native protocol, so that a test can cut
// a client's connection at an exact point: before a request reaches the server, or right after
// a given number of the server's packets reached the client. Packets are counted with the
// protocol's framing (a 20-byte descriptor whose first word is the payload length).
//
// Runs its own thread; the rules are set from the test's thread.

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {

class PulseProxy {
public:
    // Listens at `path` and passes everything to the server socket at `server`.
    PulseProxy(std::string path, std::string server) : path_(std::move(path)), server_(std::move(server))
    {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = addressOf(path_);
        ::unlink(path_.c_str());
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        thread_ = std::thread([this] { run(); });
    }
    ~PulseProxy()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (auto& c : connections_)
            closeBoth(c);
        if (listener_ >= 0)
            ::close(listener_);
        ::unlink(path_.c_str());
    }
    bool listening() const { return listener_ >= 0; }
    const std::string& path() const { return path_; }

    // Cuts every open connection now.
    void cutAll()
    {
        std::lock_guard lock(mutex_);
        cutAll_ = true;
    }
    // The next request of any open connection is not passed on: the connection is cut instead.
    // With `passRequests`, that many requests go through first.
    void cutAtRequest(int passRequests = 0)
    {
        std::lock_guard lock(mutex_);
        requestRule_ = passRequests;
    }
    // The next connection made is cut right after the server's `packets`-th packet to it.
    void cutNextConnectionAfter(int packets)
    {
        std::lock_guard lock(mutex_);
        nextConnectionRule_ = packets;
    }
    // The connections open now no longer hear of changes of the server's settings (its default
    // devices): the server's reports of them to those connections are dropped, as PipeWire's
    // pulse server has been seen to stop sending them to a connection. Connections made from now
    // on hear them.
    void deafenOpenConnectionsToServerChanges() { deafBefore_ = made_.load(); }
    int connectionsMade() const { return made_; }
    // Requests passed on to the server so far, over every connection.
    int requestsPassed() const { return requests_; }

private:
    struct Connection {
        int client = -1;
        int server = -1;
        std::string fromClient, fromServer; // bytes not yet passed on, whole packets at a time
        std::optional<int> cutAfterServerPackets;
        int serial = 0; // the order in which connections were made, from 0
    };

    static sockaddr_un addressOf(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }
    static void closeBoth(Connection& c)
    {
        if (c.client >= 0)
            ::close(c.client);
        if (c.server >= 0)
            ::close(c.server);
        c.client = c.server = -1;
    }
    // The length of the first whole packet in `buffer`, or 0.
    static std::size_t wholePacket(const std::string& buffer)
    {
        if (buffer.size() < 20)
            return 0;
        std::uint32_t length;
        std::memcpy(&length, buffer.data(), 4);
        const std::size_t total = 20 + ntohl(length);
        return buffer.size() >= total ? total : 0;
    }
    // Whether a packet is the server's report that its settings changed: a control packet (channel
    // -1) holding a SUBSCRIBE_EVENT command (66), tag -1, an event of the server facility and an
    // index, each a tagged 32-bit value ('L', big-endian).
    static bool isServerChangeReport(const std::string& packet)
    {
        if (packet.size() != 20 + 20)
            return false;
        const auto word = [&](std::size_t at) {
            std::uint32_t value;
            std::memcpy(&value, packet.data() + at, 4);
            return ntohl(value);
        };
        for (std::size_t tag : {20u, 25u, 30u, 35u})
            if (packet[tag] != 'L')
                return false;
        constexpr std::uint32_t kSubscribeEvent = 66, kFacilityMask = 0x0F, kServerFacility = 0x07;
        return word(4) == 0xFFFFFFFFu && word(21) == kSubscribeEvent && word(26) == 0xFFFFFFFFu &&
            (word(31) & kFacilityMask) == kServerFacility;
    }
    static bool sendAll(int fd, const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= std::size_t(n);
        }
        return true;
    }

    void accept()
    {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = addressOf(server_);
        if (::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            ::close(server);
            return;
        }
        Connection c{client, server, {}, {}, {}, made_.load()};
        {
            std::lock_guard lock(mutex_);
            c.cutAfterServerPackets = std::exchange(nextConnectionRule_, std::nullopt);
        }
        connections_.push_back(std::move(c));
        ++made_;
    }

    // Passes whole packets on; false when the connection is to be cut.
    bool pump(Connection& c, bool clientSide)
    {
        char chunk[65536];
        const int from = clientSide ? c.client : c.server;
        const ssize_t n = ::recv(from, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        std::string& buffer = clientSide ? c.fromClient : c.fromServer;
        buffer.append(chunk, std::size_t(n));
        while (std::size_t size = wholePacket(buffer)) {
            if (clientSide) {
                std::lock_guard lock(mutex_);
                if (requestRule_) {
                    if (*requestRule_ == 0) {
                        requestRule_.reset();
                        return false;
                    }
                    --*requestRule_;
                }
            }
            if (!clientSide && c.serial < deafBefore_ && isServerChangeReport(buffer.substr(0, size))) {
                buffer.erase(0, size);
                continue;
            }
            if (!sendAll(clientSide ? c.server : c.client, buffer.data(), size))
                return false;
            if (clientSide)
                ++requests_;
            buffer.erase(0, size);
            if (!clientSide && c.cutAfterServerPackets && --*c.cutAfterServerPackets == 0)
                return false;
        }
        return true;
    }

    void run()
    {
        while (!stop_) {
            {
                std::lock_guard lock(mutex_);
                if (std::exchange(cutAll_, false)) {
                    for (auto& c : connections_)
                        closeBoth(c);
                    connections_.clear();
                }
            }
            const std::size_t known = connections_.size();
            std::vector<pollfd> fds{{listener_, POLLIN, 0}};
            for (const auto& c : connections_) {
                fds.push_back({c.client, POLLIN, 0});
                fds.push_back({c.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            for (std::size_t i = 0; i < known; ++i) {
                auto& c = connections_[i];
                bool alive = true;
                if (fds[1 + 2 * i].revents)
                    alive = pump(c, true);
                if (alive && fds[2 + 2 * i].revents)
                    alive = pump(c, false);
                if (!alive)
                    closeBoth(c);
            }
            std::erase_if(connections_, [](const Connection& c) { return c.client < 0; });
            if (fds[0].revents & POLLIN)
                accept();
        }
    }

    std::string path_, server_;
    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> made_{0};
    std::atomic<int> requests_{0};
    std::atomic<int> deafBefore_{0}; // connections made before this one hear no settings' changes
    std::mutex mutex_;
    bool cutAll_ = false;
    std::optional<int> requestRule_;
    std::optional<int> nextConnectionRule_;
    std::deque<Connection> connections_; // the proxy's thread only
};

} // namespace orvane::test
