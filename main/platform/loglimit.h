#pragma once

#include <QString>

#include <optional>

/// Lets a chatty source's log lines through at most once a minute: the first line
/// goes out at once, those within the next minute are only counted, and the
/// next line let through says how many were held back. A library that logs per
/// event (a slow machine, a device in trouble) then never floods stderr.
class LogLimit
{
public:
    static constexpr double interval = 60;

    /// The line to log for message at now (seconds on a steady clock), or
    /// nothing while the minute since the last one lasts.
    std::optional<QString> take(const QString& message, double now);

private:
    std::optional<double> m_last;
    int m_held = 0;
};
