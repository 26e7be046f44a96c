// The notification module: the service waited for when it is not up yet, one Notify call,
// then a wait for its end; every reply has a deadline.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>

#include "app/terminal/notifymodule.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");

// Ends a wait when our notification closes or its action is used (other programs'
// notifications send the same signals), or when the bus goes away: nothing can come then.
class NotificationWatch : public QObject {
    Q_OBJECT

public:
    NotificationWatch(QDBusConnection& bus, QEventLoop& loop) : m_loop(loop) {
        // libdbus tells of the lost connection as a signal of its own, on no bus.
        bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                    QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                    SLOT(Lost()));
    }
    uint id = 0;
    int outcome = kNotifyWaitedOut;
    bool lost = false;

public slots:
    void Closed(uint closedId, uint) {
        if (closedId != id || outcome != kNotifyWaitedOut) return;
        outcome = kNotifyClosed;
        m_loop.quit();
    }
    void Invoked(uint invokedId, const QString& action) {
        if (invokedId != id || action != kDefaultAction || outcome != kNotifyWaitedOut) return;
        outcome = kNotifyActivated;
        m_loop.quit();
    }
    void Lost() {
        lost = true;
        m_loop.quit();
    }

private:
    QEventLoop& m_loop;
};

bool Failed(const QDBusMessage& reply, const char* what, std::string& error) {
    if (reply.type() != QDBusMessage::ErrorMessage) return false;
    error = std::string(what) + ": " + reply.errorMessage().toStdString();
    return true;
}

QDBusMessage CallBus(QDBusConnection& bus, const QString& method, const QVariantList& arguments, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, timeoutMs);
}

// True once the service owns its name, or when the bus starts it for the first call to it.
// At login the notification service may come up after us, so a missing one is waited for.
bool AwaitService(QDBusConnection& bus, const NotifyRequest& request, std::string& error) {
    QEventLoop loop;
    NotificationWatch watch(bus, loop);
    bool appeared = false;
    // Watched before asking, so that a service that comes up in between is not missed.
    QDBusServiceWatcher watcher(kService, bus, QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, [&] {
        appeared = true;
        loop.quit();
    });
    const QDBusMessage owned = CallBus(bus, QStringLiteral("NameHasOwner"), {kService}, request.callMilliseconds);
    if (Failed(owned, "the session bus does not answer", error)) return false;
    if (owned.arguments().value(0).toBool()) return true;
    const QDBusMessage startable =
        CallBus(bus, QStringLiteral("ListActivatableNames"), {}, request.callMilliseconds);
    if (Failed(startable, "the session bus does not answer", error)) return false;
    if (startable.arguments().value(0).toStringList().contains(kService)) return true;

    QTimer::singleShot(request.serviceMilliseconds, &loop, &QEventLoop::quit);
    if (!appeared && !watch.lost) loop.exec();
    if (appeared) return true;
    error = watch.lost ? "the session bus went away" : "no notification service: none appeared on the session bus";
    return false;
}

int Notify(const NotifyRequest& request, std::string& error) {
    std::unique_ptr<QCoreApplication> app;
    static int argc = 1;
    static char name[] = "yorvel32";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        error = "no session bus: " + bus.lastError().message().toStdString();
        return kNotifyFailed;
    }
    if (!AwaitService(bus, request, error)) return kNotifyFailed;
    const QDBusMessage capabilities = bus.call(
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")),
        QDBus::Block, request.callMilliseconds);
    // A server that says it has no body markup shows the body literally, so it gets the plain
    // text; one that cannot say might read markup, and escaped text is safe either way.
    const bool markup = capabilities.type() != QDBusMessage::ReplyMessage ||
                        capabilities.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));

    QEventLoop loop;
    NotificationWatch watch(bus, loop);
    // Watched before the call, so that an answer as quick as the reply is not lost.
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), &watch,
                SLOT(Closed(uint, uint)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), &watch,
                SLOT(Invoked(uint, QString)));

    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    QStringList actions;
    if (*request.actionLabel)
        actions << kDefaultAction << QString::fromUtf8(request.actionLabel);
    notify << QString::fromUtf8(request.appName) << uint(0) << QString::fromUtf8(request.icon)
           << QString::fromUtf8(request.summary)
           << QString::fromUtf8(markup ? request.markupBody : request.body) << actions
           << QVariantMap() << int(-1);
    const QDBusMessage reply = bus.call(notify, QDBus::Block, request.callMilliseconds);
    if (Failed(reply, "the notification service refused", error)) return kNotifyFailed;
    watch.id = reply.arguments().value(0).toUInt();
    if (request.taken) request.taken(request.takenContext);

    QTimer::singleShot(request.waitMilliseconds, &loop, &QEventLoop::quit);
    if (!watch.lost) loop.exec();
    return watch.outcome;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int YorvelNotifyMain(const NotifyRequest* request, char* error,
                                                                       int errorSize) {
    std::string message;
    int outcome = kNotifyFailed;
    try {
        outcome = Notify(*request, message);
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "the notification failed";
    }
    if (errorSize > 0) std::snprintf(error, static_cast<std::size_t>(errorSize), "%s", message.c_str());
    return outcome;
}

#include "notifymain.moc"
