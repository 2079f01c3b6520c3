#include "views/ui/x11window.h"

#include <QRegion>
#include <QTest>
#include <QWindow>

// Outside X11 (here Qt's offscreen platform, as under Wayland) the window's input
// area is its mask, which Wayland makes the surface's input region: a press on
// the clear margin around the menu's card then reaches what is below it.
class TestInputArea : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void maskIsTheCardOutsideX11()
    {
        QWindow window;
        window.resize(320, 400);
        window.show();
        setInputArea(&window, QRectF(30.5, 24, 260, 310));
        QCOMPARE(window.mask(), QRegion(QRect(30, 24, 261, 310)));
        setInputArea(&window, QRectF(30, 24, 260, 200));
        QCOMPARE(window.mask(), QRegion(QRect(30, 24, 260, 200)));
    }
};

QTEST_MAIN(TestInputArea)
#include "tst_inputarea.moc"
