#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

/// One display as the window system describes it.
struct Monitor
{
    Monitor() = default;
    Monitor(QRectF displayFrame, double physicalWidthMm, QString displayName = {})
        : frame(displayFrame), widthMm(physicalWidthMm), name(std::move(displayName))
    {}

    /// Frame in global pointer coordinates (X11 root pixels, y downwards).
    QRectF frame;
    /// Physical width in millimetres; 0 when the display does not say.
    double widthMm = 0;
    /// What the window system calls it: the connector ("HDMI-1") or the monitor.
    QString name;
    /// The display's EDID as it reported it; empty where the window system does
    /// not pass it on.
    QByteArray edid;
    /// Maker, model and serial number as the window system names them, where it
    /// gives no EDID (Wayland); empty when unknown.
    QString manufacturer;
    QString model;
    QString serialNumber;
};

/// The displays attached now, and a signal when that changes.
class Screens : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    /// The displays in the window system's order, the primary display first.
    virtual QList<Monitor> monitors() const = 0;

Q_SIGNALS:
    /// A display was added, removed, moved or resized.
    void changed();
};
