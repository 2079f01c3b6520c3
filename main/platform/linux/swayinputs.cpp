#include "swayinputs.h"

#include <QFile>
#include <QLocalSocket>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

// i3's IPC framing, which sway keeps: the magic, then the payload's length and
// the message's type, both 32-bit in the machine's order (little-endian on every
// machine this runs on).
constexpr char magic[] = "i3-ipc";
constexpr qsizetype magicSize = sizeof magic - 1;
constexpr qsizetype headerSize = magicSize + 8;
constexpr quint32 subscribe = 2;
constexpr quint32 getInputs = 100;
/// An event's type has the high bit set; 21 is "input".
constexpr quint32 inputEvent = 0x80000000u | 21;

} // namespace

SwayInputs::SwayInputs(const QString& socketPath, QObject* parent)
    : QObject(parent), m_path(socketPath), m_socket(new QLocalSocket(this))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, &SwayInputs::start);
    connect(
        m_socket, &QLocalSocket::connected, this,
        [this] {
            m_buffer.clear();
            // Subscribed before asking, so that no change falls between the answer
            // and the subscription.
            send(subscribe, QByteArrayLiteral("[\"input\"]"));
            m_asking = true;
            m_askAgain = false;
            send(getInputs, {});
            // Qt may say it is connected from within connectToServer(), before the
            // socket takes anything to write.
        },
        Qt::QueuedConnection);
    connect(m_socket, &QLocalSocket::readyRead, this, &SwayInputs::read);
    connect(m_socket, &QLocalSocket::disconnected, this, &SwayInputs::lost);
    connect(m_socket, &QLocalSocket::errorOccurred, this, [this] {
        // A refused connection gives no disconnected().
        if (m_socket->state() == QLocalSocket::UnconnectedState)
            lost();
    });
}

void SwayInputs::start()
{
    if (m_path.isEmpty() || m_socket->state() != QLocalSocket::UnconnectedState)
        return;
    m_socket->connectToServer(m_path);
}

bool SwayInputs::connected() const
{
    return m_socket->state() == QLocalSocket::ConnectedState;
}

bool SwayInputs::reachable(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A listener with a full backlog answers EAGAIN: it is there all the same.
    const bool there =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
        errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    return there;
}

void SwayInputs::send(quint32 type, const QByteArray& payload)
{
    QByteArray message(magic, magicSize);
    quint32 fields[2] = {qToLittleEndian(quint32(payload.size())), qToLittleEndian(type)};
    message.append(reinterpret_cast<const char*>(fields), sizeof fields);
    message.append(payload);
    m_socket->write(message);
    m_socket->flush();
}

void SwayInputs::read()
{
    m_buffer += m_socket->readAll();
    while (m_buffer.size() >= headerSize) {
        if (!m_buffer.startsWith(QByteArrayView(magic, magicSize))) {
            m_socket->abort();
            return;
        }
        const quint32 length = qFromLittleEndian<quint32>(m_buffer.constData() + magicSize);
        const quint32 type = qFromLittleEndian<quint32>(m_buffer.constData() + magicSize + 4);
        if (length > maxMessageBytes) {
            m_socket->abort();
            return;
        }
        if (m_buffer.size() < headerSize + qsizetype(length))
            return;
        const QByteArray payload = m_buffer.mid(headerSize, length);
        m_buffer.remove(0, headerSize + length);
        if (type == getInputs) {
            // Only a good answer earns more tries: a socket that says nonsense
            // is not asked for ever.
            m_tries = 0;
            m_asking = false;
            if (payload != m_inputs) {
                m_inputs = payload;
                Q_EMIT changed();
            }
            if (std::exchange(m_askAgain, false)) {
                m_asking = true;
                send(getInputs, {});
            }
        } else if (type == inputEvent) {
            // The event tells of one device; asking again gives them all, the
            // same way the first answer did.
            if (m_asking) {
                m_askAgain = true;
            } else {
                m_asking = true;
                send(getInputs, {});
            }
        }
    }
}

void SwayInputs::lost()
{
    m_buffer.clear();
    m_asking = false;
    if (m_tries++ < retries)
        m_retry.start();
}
