#include "thismachine.h"

#include "logic/sync/machinefile.h"

#include <QFile>
#include <QSysInfo>

ThisMachine thisMachine()
{
    QStringList candidates;
    if (const QString chosen = qEnvironmentVariable("ROAMWISE_MACHINE_ID_FILE"); !chosen.isEmpty())
        candidates.append(chosen);
    candidates << QStringLiteral("/etc/machine-id") << QStringLiteral("/var/lib/dbus/machine-id");
    QByteArray id;
    for (const QString& path : std::as_const(candidates)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            id = file.read(256).trimmed();
        if (!id.isEmpty())
            break;
    }
    // Without any id, the host name alone still tells this computer's file apart
    // from those of differently named ones.
    const QString host = QSysInfo::machineHostName();
    return {machinefile::machineName(host, id), host};
}
