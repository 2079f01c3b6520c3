#include "motion.h"

#include <QJSEngine>

Motion& Motion::shared()
{
    static Motion* const instance = new Motion;
    return *instance;
}

Motion* Motion::create(QQmlEngine*, QJSEngine*)
{
    Motion* motion = &shared();
    // Window hosts make and drop engines as windows come and go; the instance
    // outlives them all.
    QJSEngine::setObjectOwnership(motion, QJSEngine::CppOwnership);
    return motion;
}

void Motion::setPreference(MotionPreference* preference)
{
    if (preference == m_preference)
        return;
    const bool before = reduced();
    if (m_preference)
        disconnect(m_preference, nullptr, this, nullptr);
    m_preference = preference;
    if (m_preference)
        connect(m_preference, &MotionPreference::changed, this, &Motion::reducedChanged);
    if (reduced() != before)
        Q_EMIT reducedChanged();
}
