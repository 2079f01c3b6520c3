#pragma once

// What the picture tests share: their pictures are taken at 2x, as on a
// high-density screen, with the software renderer the program draws with, and
// they find what to measure by object name.

#include "../fakes/quickitems.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace shots {

/// Device pixels per scene point in every picture.
inline constexpr qreal scale = 2;

using ::findItem;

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
