#pragma once
// A private message bus for one test, and a thread that serves a stand-in service on it, so
// that a blocking call made on the test's thread gets its answer.

#include "platform/PulseTestServer.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

namespace orvane::test {

class ServiceThread final : public QThread {
public:
    // `object` answers every call to `path` and below; `service` is the bus name it takes.
    ServiceThread(QString address, QDBusVirtualObject& object, QString path, QString service)
        : address_(std::move(address)), object_(object), path_(std::move(path)), service_(std::move(service))
    {
        object_.moveToThread(this);
    }
    ~ServiceThread() override
    {
        quit();
        wait();
    }
    void run() override
    {
        {
            QDBusConnection bus = QDBusConnection::connectToBus(address_, "stand-in-service");
            bus.registerVirtualObject(path_, &object_, QDBusConnection::SubPath);
            bus.registerService(service_);
            ready_.release();
            exec();
            bus.unregisterObject(path_);
        }
        QDBusConnection::disconnectFromBus("stand-in-service");
    }
    void startAndWait()
    {
        start();
        ready_.acquire();
    }

private:
    QString address_;
    QDBusVirtualObject& object_;
    QString path_;
    QString service_;
    QSemaphore ready_;
};

class PrivateBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreApplication();
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        if (!daemon.waitForStarted(10000))
            GTEST_SKIP() << "no dbus-daemon";
        while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) { }
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus("private-bus-client");
        daemon.kill();
        daemon.waitForFinished(10000);
    }
    QDBusConnection client() { return QDBusConnection::connectToBus(address, "private-bus-client"); }

    QProcess daemon;
    QString address;
};

} // namespace orvane::test
