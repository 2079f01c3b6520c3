#pragma once

#include <QString>

/// This computer's name in a shared folder and its host name.
struct ThisMachine
{
    QString machine;
    QString host;
};

/// This computer, from its host name and its machine id (/etc/machine-id, else
/// D-Bus's copy in /var/lib/dbus/machine-id; $ROAMWISE_MACHINE_ID_FILE names
/// another file, for a container or a test that runs two "computers" on one).
/// The id goes into a salted hash only; it is never written or shown.
ThisMachine thisMachine();
