#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

class Defaults;

/// A key of the defaults that holds the wrong kind of value, and what is wrong
/// with it: "metersByDay is a string, not a table of days".
struct WrongShape
{
    QString key;
    QString problem;

    friend bool operator==(const WrongShape&, const WrongShape&) = default;
};

/// What value, stored under one of the program's own keys, is wrong in: "a
/// string, not a table of days"; empty when it is the kind the key holds, when it
/// is absent, and for keys the program does not own.
///
/// Every reader of a key takes a value of the wrong kind as absent, and its next
/// write replaces it; these are the values that would be lost that way.
QString shapeProblem(const QString& key, const QJsonValue& value);

/// The program's own keys in defaults that hold the wrong kind of value, in the
/// order of the table of keys.
QList<WrongShape> wrongShapes(const Defaults& defaults);
