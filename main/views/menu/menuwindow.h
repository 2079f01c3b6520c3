#pragma once

#include <QQuickWindow>
#include <QRect>
#include <QRectF>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

/// The menu panel's window: frameless, translucent, above everything, holding the
/// keyboard and the pointer while it is open, as a desktop menu does. It says
/// when the user is done with it: a press outside the card, Escape, or focus
/// going to another window; and asks to quit on Ctrl+Q.
class MenuWindow : public QQuickWindow
{
    Q_OBJECT
    QML_ELEMENT
    /// The visible card in window coordinates; a press anywhere else, the clear
    /// shadow margin included, is a press outside the menu.
    Q_PROPERTY(QRectF cardRect READ cardRect WRITE setCardRect NOTIFY cardRectChanged)

public:
    explicit MenuWindow(QWindow* parent = nullptr);

    QRectF cardRect() const { return m_cardRect; }
    void setCardRect(const QRectF& rect);

    /// Shows the window under the tray item's rectangle on screen or, when that
    /// is empty, at the pointer; kept inside the work area of the screen there.
    Q_INVOKABLE void popUp(const QRect& under);

Q_SIGNALS:
    void cardRectChanged();
    /// The user is done with the menu without choosing a row.
    void dismissed();
    /// Ctrl+Q.
    void quitRequested();

protected:
    void exposeEvent(QExposeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void grab();

    QRectF m_cardRect;
    bool m_keyboardGrabbed = false;
    bool m_pointerGrabbed = false;
    /// Grabs fail while another program holds the pointer (a tray host until the
    /// press on its item is released): they are tried again for a moment.
    QTimer m_regrab;
    int m_grabTries = 0;
};
