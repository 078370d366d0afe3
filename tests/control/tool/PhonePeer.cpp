// orvane-phone: the phone's end of the remote protocol from a terminal, for a manual check of
// a running computer. The phone key is kept in a 0600 file given on the command line.
//
//   orvane-phone code ws://HOST:PORT CODE           print the invite link for a typed code
//   orvane-phone pair LINK KEYFILE [NAME]           pair with an invite link
//   orvane-phone send LINK KEYFILE board|ping|stop|play N
//                                                   open a session and send one request

#include "../PhoneClient.h"

#include "CairnWire/PairingInvite.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <unistd.h>

using namespace orvane::control::test;

namespace {

// Reads the whole file and reuses it as the key when it holds exactly 32 bytes that fromRaw
// accepts. Otherwise, a missing file included, it generates a key and writes that over the file.
// Returns nullopt only when the new key can't be written, so main never pairs under a key that a
// later run couldn't load.
std::optional<cairnwire::PrivateKey> phoneKey(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    Bytes raw((std::istreambuf_iterator<char>(in)), {});
    if (raw.size() == 32)
        if (auto key = cairnwire::PrivateKey::fromRaw(raw))
            return *key;
    auto key = cairnwire::PrivateKey::generate();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, key.raw().data(), 32) != 32) {
        std::cerr << "Couldn't write the key file " << file << "\n";
        return std::nullopt;
    }
    ::close(fd);
    return key;
}

QUrl socketURL(const cairnwire::PairingInvite& invite)
{
    const std::string host = invite.hosts.empty() ? "127.0.0.1" : invite.hosts.front();
    return QUrl(QString::fromStdString("ws://" + host + ":" + std::to_string(invite.port)));
}

void print(const WireFrame& frame)
{
    std::cout << frame.toJson().dump() << "\n";
}

// Returns 2, so main can end with it and a bad command line differs from a failed run, which gives
// 1.
int usage()
{
    std::cerr << "usage: orvane-phone code ws://HOST:PORT CODE\n"
                 "       orvane-phone pair LINK KEYFILE [NAME]\n"
                 "       orvane-phone send LINK KEYFILE board|ping|stop|play N\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The Qt application object has to exist before the client's socket, whose traffic runs on the
    // event loop.
    coreApplication();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 3)
        return usage();
    Phone phone;
    if (args[0] == "code") {
        PhoneClient client(phone);
        // The comma expression prints the message, then yields 1 as the exit status; the later
        // failures do the same.
        if (!client.open(QUrl(QString::fromStdString(args[1]))))
            return std::cerr << "Couldn't connect\n", 1;
        client.send(Phone::inviteRequest(args[2]));
        if (!client.waitForFrames(1))
            return std::cerr << "No answer\n", 1;
        print(client.frames[0]);
        return 0;
    }
    auto invite = cairnwire::PairingInvite::fromUrl(args[1]);
    if (!invite)
        return std::cerr << "Not an invite link\n", 1;
    auto key = phoneKey(args[2]);
    if (!key)
        return 1;
    // Set before pairing or the handshake: the computer recognises a phone by its public key, so
    // send needs the KEYFILE that pair used.
    phone.key = *key;
    PhoneClient client(phone);
    if (!client.open(socketURL(*invite)))
        return std::cerr << "Couldn't connect\n", 1;
    if (args[0] == "pair") {
        if (args.size() > 3)
            phone.name = args[3];
        client.send(phone.pair(*invite));
        if (!client.waitForFrames(1))
            return std::cerr << "No answer\n", 1;
        // Any answer ends with status 0, a refusal too; the printed frame tells which it was.
        print(client.frames[0]);
        return 0;
    }
    if (args[0] != "send" || args.size() < 4)
        return usage();
    if (!client.handshake(invite->macKey)) {
        // Shows whatever did arrive, such as the reason for a rejection.
        for (const auto& f : client.frames)
            print(f);
        return std::cerr << "No session\n", 1;
    }
    // Frame 0 is the welcome; 1 and 2 are the sealed board and status, which phone.open can read
    // only once the session exists.
    for (std::size_t i = 1; i < 3; ++i)
        if (auto m = phone.open(client.frames[i]))
            std::cout << m->toJson().dump() << "\n";
    const QUuid id = QUuid::createUuid();
    RemoteMessage message;
    // For "send LINK KEYFILE play 3", args[3] is "play" and args[4] is "3". An unknown request
    // reaches usage only after the session has opened.
    if (args[3] == "board")
        message.value = RemoteMessage::RequestBoard{};
    else if (args[3] == "ping")
        message.value = RemoteMessage::Ping{cairnwire::wireDateFromMilliseconds(1000.0 * double(std::time(nullptr)))};
    else if (args[3] == "stop")
        message.value = RemoteMessage::StopAll{id};
    else if (args[3] == "play" && args.size() > 4)
        message.value = RemoteMessage::Play{std::stoll(args[4]), id};
    else
        return usage();
    auto answer = client.request(message);
    if (!answer)
        return std::cerr << "No answer\n", 1;
    std::cout << answer->toJson().dump() << "\n";
    return 0;
}
