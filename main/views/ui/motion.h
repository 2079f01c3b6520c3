#pragma once

#include "platform/motion.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

/// How much the views may move, for QML as the singleton `Motion`: one instance
/// for the whole program, following the MotionPreference it is given (the
/// desktop's, from the window host; a fixed one in tests). Without one, full
/// motion.
class Motion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    /// Less motion wanted: slides jump, springs land at once, particles stay off.
    Q_PROPERTY(bool reduced READ reduced NOTIFY reducedChanged)

public:
    /// The one instance; every QML engine is handed it and none owns it.
    static Motion& shared();
    static Motion* create(QQmlEngine*, QJSEngine*);

    /// Follows preference from now on (null: full motion); it must outlive its use.
    void setPreference(MotionPreference* preference);
    MotionPreference* preference() const { return m_preference; }

    bool reduced() const { return m_preference && m_preference->reduced(); }

Q_SIGNALS:
    void reducedChanged();

private:
    // Private, so that QML takes the shared instance from create() rather than
    // making one of its own.
    Motion() = default;

    QPointer<MotionPreference> m_preference;
};
