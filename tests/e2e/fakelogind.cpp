// A stand-in for systemd-logind on a private system bus: enough of
// org.freedesktop.login1.Manager for a program that takes a sleep delay lock
// and listens for PrepareForSleep, and one session (every process's, by
// GetSessionByPID) whose Active property changes on command.
//
// Commands on standard input, one per line; each answers one line on standard
// output:
//   sleep       emit PrepareForSleep(true), wait (at most 5 s) for every delay
//               lock to be let go, answer "slept <locks still held>"
//   wake        emit PrepareForSleep(false), answer "woke"
//   locks       answer "locks <held>"
//   deactivate  the session loses the seat (another session came to the front):
//               Active false, with PropertiesChanged; answer "inactive"
//   activate    and gets it back; answer "active"
// It prints "ready" once it owns org.freedesktop.login1.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

const QString path = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");

/// The write ends of the pipes whose read ends were handed out as locks: a lock
/// is held while its reader is open somewhere.
std::vector<int> locks;

int held()
{
    int count = 0;
    for (int& fd : locks) {
        if (fd < 0)
            continue;
        pollfd p{fd, 0, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP))) {
            ::close(fd);
            fd = -1;
        } else {
            ++count;
        }
    }
    return count;
}

} // namespace

class Manager : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit Manager(QObject* parent) : QDBusAbstractAdaptor(parent) {}

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode)
    {
        Q_UNUSED(what)
        Q_UNUSED(who)
        Q_UNUSED(why)
        Q_UNUSED(mode)
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        locks.push_back(fds[1]);
        QDBusUnixFileDescriptor lock(fds[0]);
        ::close(fds[0]);
        return lock;
    }

    QDBusObjectPath GetSessionByPID(uint pid)
    {
        Q_UNUSED(pid)
        return QDBusObjectPath(sessionPath);
    }
};

class Session : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)
public:
    explicit Session(QObject* parent) : QDBusAbstractAdaptor(parent) {}

    bool active() const { return m_active; }
    void setActive(bool active)
    {
        m_active = active;
        QDBusMessage signal = QDBusMessage::createSignal(
            sessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << sessionInterface << QVariantMap{{QStringLiteral("Active"), active}}
               << QStringList();
        QDBusConnection::systemBus().send(signal);
    }

private:
    bool m_active = true;
};

static void prepareForSleep(bool sleeping)
{
    QDBusMessage signal =
        QDBusMessage::createSignal(path, manager, QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    QDBusConnection::systemBus().send(signal);
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::systemBus();
    QObject root;
    new Manager(&root);
    QObject sessionObject;
    auto* session = new Session(&sessionObject);
    if (!bus.registerObject(path, &root) || !bus.registerObject(sessionPath, &sessionObject) ||
        !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fputs("cannot own org.freedesktop.login1\n", stderr);
        return 1;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::puts("ready");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64];
        if (!std::fgets(line, sizeof line, stdin)) {
            QCoreApplication::quit();
            return;
        }
        const QByteArray command = QByteArray(line).trimmed();
        if (command == "sleep") {
            prepareForSleep(true);
            const QDeadlineTimer deadline(5000);
            while (held() > 0 && !deadline.hasExpired()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(10);
            }
            std::printf("slept %d\n", held());
        } else if (command == "wake") {
            prepareForSleep(false);
            std::puts("woke");
        } else if (command == "locks") {
            std::printf("locks %d\n", held());
        } else if (command == "deactivate" || command == "activate") {
            session->setActive(command == "activate");
            std::puts(session->active() ? "active" : "inactive");
        }
    });
    return QCoreApplication::exec();
}

#include "fakelogind.moc"
