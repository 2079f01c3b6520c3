// Runs tst_capsulesegments.qml on Qt Quick's software renderer, the one the
// program draws with, so what it drops (shader effects, blurs) a test drops too.
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
};

QUICK_TEST_MAIN_WITH_SETUP(capsulesegments, Setup)

#include "tst_capsulesegments.moc"
