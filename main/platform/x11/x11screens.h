#pragma once

#include "platform/screens.h"

class XConnection;

/// Displays from RandR: the monitors (RandR 1.5), each with its frame in root
/// pixels and its physical width. Servers without monitors report the whole
/// root window as one display.
class X11Screens final : public Screens
{
    Q_OBJECT
public:
    explicit X11Screens(XConnection& connection, QObject* parent = nullptr);

    QList<Monitor> monitors() const override;

private:
    XConnection& m_conn;
    uint8_t m_randrEvent = 0;
    bool m_hasMonitors = false;
};
