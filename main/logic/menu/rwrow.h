#pragma once

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

/// One row of the status menu, as data: what it says and what choosing it does.
/// The panel draws it; nothing here knows about drawing.
struct RWRow
{
    /// The row's identity in its list, new for every row value made.
    QUuid id = QUuid::createUuid();
    QString title;
    /// A check mark before the title.
    bool check = false;
    /// The row switches something on and off, and check says which: a native menu
    /// shows it as a checkmark item whether checked or not.
    bool toggle = false;
    /// Short text at the right edge, such as a count.
    std::optional<QString> trailing;
    /// What choosing the row does; a row without one is an inert label.
    std::function<void()> action;
    /// A separator line; every other field is ignored.
    bool separator = false;
    /// Check mark, title and subtitle faded unless the row is highlighted.
    bool dim = false;
    /// Title in medium weight.
    bool bold = false;
    /// Title and check mark in the accent colour unless the row is highlighted.
    bool accent = false;
    /// A second, smaller line under the title; makes the row taller.
    std::optional<QString> subtitle;
    /// A "›" at the right edge.
    bool chevron = false;

    /// The shared separator row, made once.
    static const RWRow& sep();
};
