#pragma once

#include <QObject>
#include <QPointF>

/// The pointer as the whole desktop sees it: every movement, wherever it happens
/// and whichever program it goes to.
class Pointer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    /// The pointer moved; position is where it is now, in global coordinates.
    void moved(QPointF position);
};
