#pragma once

#include <QObject>
#include <QString>

/// Whether this login session has the seat, from systemd-logind on the system bus:
/// it loses it when another user's session or another VT comes to the front, and
/// gets it back on return. Devices read directly must be let go meanwhile.
class SessionSeat final : public QObject
{
    Q_OBJECT
public:
    explicit SessionSeat(QObject* parent = nullptr);

    /// True until logind says otherwise (and where there is no logind).
    bool active() const { return m_active; }

Q_SIGNALS:
    void activeChanged(bool active);

private Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void follow(const QString& sessionPath);
    void askActive();
    void setActive(bool active);

    QString m_path;
    bool m_active = true;
};
