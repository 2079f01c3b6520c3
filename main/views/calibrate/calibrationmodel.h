#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QRectF>
#include <QString>

#include <functional>

/// One display in the window that measures it: what it is, what its width is
/// now and where that comes from, and the two ways to measure it (its diagonal,
/// or a bank card held against the screen). Saving and resetting go through
/// the functions the window host sets, which keep the width and apply it.
class CalibrationModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the window host")
    Q_PROPERTY(bool ru READ ru CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    /// "HDMI-1 · 1920 × 1080 px".
    Q_PROPERTY(QString headline READ headline CONSTANT)
    /// The width used now and where it comes from, in a sentence.
    Q_PROPERTY(QString status READ status NOTIFY changed)
    /// The card's length as the ruler labels it.
    Q_PROPERTY(QString cardLabel READ cardLabel CONSTANT)
    /// Millimetres used now.
    Q_PROPERTY(double usedMm READ usedMm NOTIFY changed)
    /// A user's width is set (so Reset has something to undo).
    Q_PROPERTY(bool userSet READ userSet NOTIFY changed)
    /// Why the last save was refused, in the window's language; "" otherwise.
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    struct Display
    {
        QString name;
        QString identity;
        QRectF frame;
        double reportedMm = 0;
        double usedMm = 0;
        /// "reported", "user" or "fallback".
        QString source;
    };
    /// Stores a width for a display, by name: "" when done, else why not.
    using SetWidth = std::function<QString(const QString& name, double mm)>;
    /// Forgets the user's width; "" when done, else why not.
    using ResetWidth = std::function<QString(const QString& name)>;

    CalibrationModel(Display display, bool ru, SetWidth set, ResetWidth reset,
                     QObject* parent = nullptr);

    /// Display points (the pointer's units) per pixel of the window: where the
    /// window system scales windows, a bar on screen spans this many more points.
    void setPointsPerPixel(double points) { m_pointsPerPixel = points; }

    bool ru() const { return m_ru; }
    QString title() const;
    QString headline() const;
    QString status() const;
    QString cardLabel() const;
    double usedMm() const { return m_display.usedMm; }
    bool userSet() const { return m_display.source == QLatin1String("user"); }
    QString error() const { return m_error; }

    /// The width a diagonal typed as text gives ("27", "23.8", "23,8"); 0 when
    /// the text is no diagonal.
    Q_INVOKABLE double widthFromDiagonal(const QString& inches) const;
    /// The width a bar of length pixels gives when it spans the card's long edge.
    Q_INVOKABLE double widthFromCard(double pixels) const;
    /// The bar's length in pixels at which the card fits at widthMm.
    Q_INVOKABLE double cardPixels(double widthMm) const;
    /// "" when widthMm is a believable width, else why not, in the window's language.
    Q_INVOKABLE QString refusal(double widthMm) const;
    /// Millimetres as the window shows them: "527.3 mm".
    Q_INVOKABLE QString millimetres(double mm) const;
    Q_INVOKABLE bool save(double widthMm);
    Q_INVOKABLE bool reset();

Q_SIGNALS:
    void changed();

private:
    Display m_display;
    bool m_ru;
    SetWidth m_set;
    ResetWidth m_reset;
    double m_pointsPerPixel = 1;
    QString m_error;
};
