// Runs tst_capsulesegments.qml on Qt Quick's software renderer, the one the
// program draws with, so what it drops (shader effects, blurs) a test drops too.
#include "platform/motion.h"
#include "views/ui/motion.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)

/// The desktop's wish for less motion, as the tests set it (`desktopMotion`).
class TestMotion : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void setReduced(bool reduced) { preference.setReduced(reduced); }
    FixedMotionPreference preference;
};

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        Motion::shared().setPreference(&motion.preference);
        engine->rootContext()->setContextProperty(QStringLiteral("desktopMotion"), &motion);
    }

private:
    TestMotion motion;
};

QUICK_TEST_MAIN_WITH_SETUP(capsulesegments, Setup)

#include "tst_capsulesegments.moc"
