#pragma once

#include <QObject>
#include <QString>

#include <optional>

/// Whether a newer version of Roamwise exists, asked about once a day.
class Updates : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    /// A version newer than the running one, as last reported.
    std::optional<QString> latest;
    /// The note that came with it.
    std::optional<QString> note;

    /// Starts the checks: the first a few seconds after launch, then hourly.
    void start();
};
