#pragma once

#include <QObject>

/// Whether the desktop asks programs to move less on screen (GNOME's animations
/// switched off, KDE's animation speed at "instant"), followed as the user changes
/// it. Views and the celebration read it; tests hand in a value of their own.
class MotionPreference : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// Less motion wanted: show end states at once, without slides, springs or
    /// particles.
    virtual bool reduced() const = 0;

Q_SIGNALS:
    /// What reduced() answers has changed.
    void changed();
};

/// A preference that is only what it is told: the program's default where the
/// desktop says nothing, and the tests' switch.
class FixedMotionPreference final : public MotionPreference
{
    Q_OBJECT
public:
    explicit FixedMotionPreference(bool reduced = false, QObject* parent = nullptr)
        : MotionPreference(parent), m_reduced(reduced)
    {}

    bool reduced() const override { return m_reduced; }
    void setReduced(bool reduced)
    {
        if (reduced == m_reduced)
            return;
        m_reduced = reduced;
        Q_EMIT changed();
    }

private:
    bool m_reduced;
};
