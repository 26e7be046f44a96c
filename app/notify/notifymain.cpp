// The notification module: one Notify call on the session bus, then a wait for its end.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QEventLoop>
#include <QTimer>
#include <QVariantMap>

#include "app/terminal/notifymodule.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
// A service that is started on demand may take a moment; one that hangs must not hold us.
constexpr int kCallTimeoutMs = 10000;

// Ends the wait when our notification closes or its action is used; other programs'
// notifications send the same signals.
class NotificationWatch : public QObject {
    Q_OBJECT

public:
    explicit NotificationWatch(QEventLoop& loop) : m_loop(loop) {}
    uint id = 0;
    int outcome = kNotifyWaitedOut;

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

private:
    QEventLoop& m_loop;
};

bool Failed(const QDBusMessage& reply, const char* what, std::string& error) {
    if (reply.type() != QDBusMessage::ErrorMessage) return false;
    error = std::string(what) + ": " + reply.errorMessage().toStdString();
    return true;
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
    const QDBusMessage capabilities = bus.call(
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")),
        QDBus::Block, kCallTimeoutMs);
    if (Failed(capabilities, "no notification service", error)) return kNotifyFailed;
    const QStringList offered = capabilities.arguments().value(0).toStringList();
    // A server without body markup shows it literally, so it gets the plain text.
    const bool markup = offered.contains(QStringLiteral("body-markup"));

    QEventLoop loop;
    NotificationWatch watch(loop);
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
    const QDBusMessage reply = bus.call(notify, QDBus::Block, kCallTimeoutMs);
    if (Failed(reply, "the notification service refused", error)) return kNotifyFailed;
    watch.id = reply.arguments().value(0).toUInt();

    QTimer::singleShot(request.waitMilliseconds, &loop, &QEventLoop::quit);
    loop.exec();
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
