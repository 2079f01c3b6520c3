// Runs tst_menuview.qml on Qt Quick's software renderer, the one the program
// draws with.
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(Roamwise_UiPlugin)
Q_IMPORT_QML_PLUGIN(Roamwise_MenuPlugin)

class Setup : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void applicationAvailable() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }
};

QUICK_TEST_MAIN_WITH_SETUP(menuview, Setup)

#include "tst_menuview.moc"
