#pragma once

// What the picture tests share: their pictures are taken at 2x, as on a
// high-density screen, with the software renderer the program draws with, and
// they find what to measure by object name.

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace shots {

/// Device pixels per scene point in every picture.
inline constexpr qreal scale = 2;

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

/// Runs a picture test: 2x pixels, software renderer.
template<typename Test> int run(int argc, char* argv[])
{
    qputenv("QT_SCALE_FACTOR", "2");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace shots
