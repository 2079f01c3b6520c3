#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QLocalSocket;

/// sway's input devices as its IPC describes them (GET_INPUTS), followed as they
/// change (SUBSCRIBE ["input"]): on a socket of its own, never waiting for sway.
/// Whatever sway sends is checked: a message that does not start as sway's do, or
/// is longer than maxMessageBytes, ends the connection. When sway goes, the last
/// answer stays, the socket is tried a few times more, then left alone.
class SwayInputs final : public QObject
{
    Q_OBJECT
public:
    /// Far more than sway says of dozens of devices.
    static constexpr quint32 maxMessageBytes = 1 << 20;
    /// How many times a lost or refused socket is tried again, a second apart,
    /// before nothing more is asked.
    static constexpr int retries = 5;

    /// socketPath: sway's SWAYSOCK.
    explicit SwayInputs(const QString& socketPath, QObject* parent = nullptr);

    void start();
    /// sway's latest GET_INPUTS answer, unchecked JSON; empty until one came.
    const QByteArray& inputs() const { return m_inputs; }
    /// Whether the socket is connected now.
    bool connected() const;

    /// Whether something listens on the socket at path, asked without waiting.
    static bool reachable(const QString& path);

Q_SIGNALS:
    /// inputs() changed.
    void changed();

private:
    void send(quint32 type, const QByteArray& payload);
    void read();
    void lost();

    QString m_path;
    QLocalSocket* m_socket;
    QTimer m_retry;
    int m_tries = 0;
    QByteArray m_buffer;
    QByteArray m_inputs;
    /// A GET_INPUTS asked and not answered yet, and whether another change came
    /// meanwhile: one question at a time, the last one after the last change.
    bool m_asking = false;
    bool m_askAgain = false;
};
