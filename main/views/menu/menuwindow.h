#pragma once

#include <QQuickWindow>
#include <QRect>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

/// The menu panel's window: frameless, translucent, above everything, with the
/// keyboard focus while it is open. It grabs nothing, so a press elsewhere goes
/// where it was aimed (the program watches presses to close the menu then) and
/// the window manager's shortcuts keep working. It says when the user is done
/// with it: a press on its clear margin, Escape, or focus going to another
/// window; and asks to quit on Ctrl+Q.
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
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRectF m_cardRect;
};
