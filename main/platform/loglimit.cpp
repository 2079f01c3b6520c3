#include "loglimit.h"

std::optional<QString> LogLimit::take(const QString& message, double now)
{
    // A clock that went back (it should not, being steady) opens the gate rather
    // than closing it for good.
    if (m_last && now >= *m_last && now - *m_last < interval) {
        ++m_held;
        return std::nullopt;
    }
    m_last = now;
    QString line = message;
    if (m_held > 0)
        line += QStringLiteral(" (and %1 more line(s) held back in the last minute)").arg(m_held);
    m_held = 0;
    return line;
}
