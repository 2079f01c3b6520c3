#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

/// An Xvfb of the test's own, its display put in DISPLAY for everything the test
/// connects afterwards; stopped when this goes.
class PrivateXServer
{
public:
    /// Starts it with one screen of size ("800x600") and any further arguments
    /// of Xvfb's; false when it would not.
    bool start(const QString& size, const QStringList& arguments = {})
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.setChildProcessModifier([fd = fds[1]] { ::fcntl(fd, F_SETFD, 0); });
        m_server.start(QStringLiteral("Xvfb"),
                       QStringList{QStringLiteral("-displayfd"), QString::number(fds[1]),
                                   QStringLiteral("-screen"), QStringLiteral("0"),
                                   size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                                   QStringLiteral("tcp")} +
                           arguments);
        ::close(fds[1]);
        if (!m_server.waitForStarted()) {
            ::close(fds[0]);
            qWarning("Xvfb (Debian: xvfb) is needed");
            return false;
        }
        // The server writes its display number once it takes connections.
        QByteArray number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.isEmpty())
            return false;
        qputenv("DISPLAY", QByteArray(":" + number));
        return true;
    }

    ~PrivateXServer()
    {
        m_server.terminate();
        m_server.waitForFinished();
    }

private:
    QProcess m_server;
};
