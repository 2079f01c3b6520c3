#pragma once

#include "platform/pointer.h"

/// One pointer to the rest of the program whose movements come from a source that
/// can change while it runs: when a source stops working, another takes over
/// without anyone who listens having to know.
class SwitchingPointer final : public Pointer
{
    Q_OBJECT
public:
    explicit SwitchingPointer(Pointer* source, QObject* parent = nullptr);

    Pointer* source() const { return m_source; }
    /// From now on movements come from source. What the old source still holds is
    /// reported first, so that no movement is lost or comes out of order.
    void switchTo(Pointer* source);

    void flush() override;
    /// Passed on to the source, and to each that takes over.
    void setFollowed(bool followed) override;

private:
    Pointer* m_source = nullptr;
    bool m_followed = false;
    QMetaObject::Connection m_forward;
};
