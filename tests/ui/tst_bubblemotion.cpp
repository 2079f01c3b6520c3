// The remark bubble's way in and out, with the desktop asking for less motion and
// without.
#include "platform/motion.h"
#include "views/ui/motion.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_BubblePlugin)

class TestBubbleMotion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    // Full motion: the bubble pops from a dot, overshoots on its spring and
    // shrinks away. Reduced: it is at full size from its first visible frame to
    // its last, and only its opacity changes.
    void phases_data()
    {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("reduced") << true;
        QTest::newRow("full") << false;
    }
    void phases()
    {
        QFETCH(bool, reduced);
        FixedMotionPreference motion(reduced);
        Motion::shared().setPreference(&motion);

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Roamwise.Bubble\n"
                          "BubbleView { model: QtObject { property int phase: 0;"
                          " property string text: \"Back at it\" } }",
                          QUrl());
        std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(view, qPrintable(component.errorString()));
        QQuickWindow window;
        view->setParentItem(window.contentItem());
        window.resize(300, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQuickItem* capsule = view->findChild<QQuickItem*>(QStringLiteral("capsule"));
        QObject* remark = view->property("model").value<QObject*>();
        QVERIFY(capsule && remark);

        // Every frame's scale while opacity shows anything, phase by phase.
        double least = 10;
        double most = 0;
        connect(&window, &QQuickWindow::afterAnimating, this, [&] {
            if (capsule->opacity() > 0.01) {
                least = std::min(least, capsule->scale());
                most = std::max(most, capsule->scale());
            }
        });
        remark->setProperty("phase", 1);
        QTest::qWait(150);
        remark->setProperty("phase", 2);
        QTRY_VERIFY(std::abs(capsule->scale() - 1) < 0.002 && capsule->opacity() > 0.999);
        QTest::qWait(500);
        const double leastIn = least;
        const double mostIn = most;
        least = 10;
        remark->setProperty("phase", 3);
        QTRY_VERIFY(capsule->opacity() < 0.001);

        if (reduced) {
            QCOMPARE(leastIn, 1.0);
            QCOMPARE(mostIn, 1.0);
            QCOMPARE(least, 1.0);
            QVERIFY(capsule->scale() == 1.0);
        } else {
            QVERIFY2(leastIn < 0.5, qPrintable(QString::number(leastIn)));
            QVERIFY2(mostIn > 1.005, qPrintable(QString::number(mostIn))); // the spring overshoots
            QVERIFY2(least < 0.9, qPrintable(QString::number(least)));     // it shrinks as it goes
        }
        Motion::shared().setPreference(nullptr);
    }
};

QTEST_MAIN(TestBubbleMotion)
#include "tst_bubblemotion.moc"
