#pragma once

#include <QList>
#include <QObject>
#include <QRectF>

/// One display as the window system describes it.
struct Monitor
{
    /// Frame in global pointer coordinates (X11 root pixels, y downwards).
    QRectF frame;
    /// Physical width in millimetres; 0 when the display does not say.
    double widthMm = 0;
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
