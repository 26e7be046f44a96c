// A notification server for tests: owns org.freedesktop.Notifications on the bus of
// DBUS_SESSION_BUS_ADDRESS, appends every Notify call to a record file and answers as told.
//
//   fakenotifyserver RECORD MODE [CAPABILITY ...]
//
// MODE: close (the notification is closed at once, after another program's), action (its
// default action is used at once), keep (nothing happens to it). The capability
// --fail-capabilities makes GetCapabilities answer with an error. "ready" on standard output
// once the name is owned.
#include <cstdio>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

// One record per call: the fields separated by \x1f, the record ended by \x1e.
class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    FakeNotificationServer(QString record, QString mode, QStringList capabilities)
        : m_record(std::move(record)), m_mode(std::move(mode)), m_capabilities(std::move(capabilities)) {}

public slots:
    QStringList GetCapabilities() {
        if (m_capabilities.contains(QStringLiteral("--fail-capabilities")))
            sendErrorReply(QDBusError::NotSupported, QStringLiteral("no capabilities today"));
        return m_capabilities;
    }

    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&, int timeout) {
        const uint id = ++m_lastId;
        QFile file(m_record);
        if (file.open(QIODevice::Append)) {
            const QStringList fields{app, QString::number(replaces), icon, summary, body,
                                     actions.join(QLatin1Char(',')), QString::number(timeout)};
            file.write(fields.join(QChar(0x1f)).toUtf8() + "\x1e");
        }
        if (m_mode == QLatin1String("close")) {
            QTimer::singleShot(0, this, [this, id] {
                emit NotificationClosed(id + 100, 2);  // someone else's
                emit ActionInvoked(id + 100, QStringLiteral("default"));
                emit NotificationClosed(id, 1);
            });
        } else if (m_mode == QLatin1String("action")) {
            QTimer::singleShot(0, this, [this, id] { emit ActionInvoked(id, QStringLiteral("default")); });
        }
        return id;
    }

    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = QStringLiteral("tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("fake");
    }

signals:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);

private:
    QString m_record, m_mode;
    QStringList m_capabilities;
    uint m_lastId = 41;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) return 2;
    FakeNotificationServer server(args[1], args[2], args.mid(3));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fakenotifyserver: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fakenotifyserver.moc"
