#pragma once

#include <QQuickItem>
#include <QString>

/// The item of that name under root, searched among the items it shows (a
/// Repeater's delegates are its parent's visual children, not QObject children).
inline QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}
