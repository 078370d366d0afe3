/*
 * Tries two ways of getting a thread scheduled in real time and reports which one worked.
 * askService reads the service's own limits through serviceProperty, caps the process's real-time
 * CPU time to fit them, then asks for the priority. A failure at any of these steps makes it
 * return false, and raiseThreadToRealtime moves on to askKernel. With three calls of up to 500 ms
 * each, the service route can block for about 1.5 seconds.
 */
#include "Orvane/platform/linux/RealtimePriority.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvane {
namespace {

// Above ordinary work, below the sound server's own threads (which ask for more).
constexpr int kPriority = 5;
// Real-time CPU time a thread may use without blocking before the kernel stops it: the
// service insists on a limit; a render callback blocks after each period.
constexpr rlim_t kRealtimeLimitMicroseconds = 200000;

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");

std::optional<qlonglong> serviceProperty(QDBusConnection& bus, const QString& name)
{
    auto call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"));
    call << kService << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = reply.arguments().first().value<QDBusVariant>().variant().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

bool askService(pid_t tid)
{
    if (!QCoreApplication::instance())
        return false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    // A property that cannot be read counts as 0, which ends the service route here.
    const int top = int(serviceProperty(bus, QStringLiteral("MaxRealtimePriority")).value_or(0));
    if (top < 1)
        return false;
    const rlim_t limit = std::min<rlim_t>(
        kRealtimeLimitMicroseconds,
        rlim_t(serviceProperty(bus, QStringLiteral("RTTimeUSecMax")).value_or(kRealtimeLimitMicroseconds)));
    rlimit rt{limit, limit};
    // This must come before the request, since the service turns down a process without the limit.
    // It covers the whole process and stays in place even if the request is then refused.
    if (::setrlimit(RLIMIT_RTTIME, &rt) != 0)
        return false;
    auto call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("MakeThreadRealtime"));
    // Never asks for more than the service allows: a top of 20 gives 5, a top of 3 gives 3.
    call << QVariant::fromValue(qulonglong(tid)) << QVariant::fromValue(uint(std::min(kPriority, top)));
    return bus.call(call, QDBus::Block, 500).type() == QDBusMessage::ReplyMessage;
}

bool askKernel(pid_t tid)
{
    sched_param param{};
    param.sched_priority = kPriority;
    // Reset-on-fork keeps child processes and new threads from inheriting the priority.
    return ::sched_setscheduler(tid, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

} // namespace

RealtimeGrant raiseThreadToRealtime(pid_t tid)
{
    if (askService(tid))
        return RealtimeGrant::service;
    if (askKernel(tid))
        return RealtimeGrant::kernel;
    return RealtimeGrant::refused;
}

} // namespace orvane
