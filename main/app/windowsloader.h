#pragma once

#include <QObject>

class App;
class BubbleModel;
class BubblePanel;

/// Opens the program's windows through its windows module, which it loads on the
/// first request: Qt Quick and the views cost nothing until a window is wanted.
class WindowsLoader : public QObject
{
    Q_OBJECT
public:
    explicit WindowsLoader(App& app, QObject* parent = nullptr);

    /// A window for a remark bubble showing model; the caller owns it. Null
    /// when the windows module is missing.
    BubblePanel* makeBubble(BubbleModel* model);

private:
    /// The window host, loaded on first use; null when the module is missing.
    QObject* host();
    void call(const char* method);

    App& m_app;
    QObject* m_host = nullptr;
    bool m_missing = false;
};
