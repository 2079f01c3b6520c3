#include "trayicon.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>

// QSystemTrayIcon hands a host an icon and a tooltip and nothing else, so the
// title is drawn into the icon at every size a host may ask for. The program's own
// StatusNotifierItem shows the same drawing to hosts that show no label.

namespace {

// Digits shorter than this blur into each other; below it, a decimal goes first.
int minDigitHeight(int px)
{
    return px < 20 ? 5 : 6;
}

QFont titleFont(int pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setWeight(QFont::Bold);
    // Narrow glyphs buy the number a larger size in a square.
    font.setStretch(QFont::Condensed);
    font.setPixelSize(pixelSize);
    // Heights snap to whole pixels, widths keep their shape: the same look on every
    // desktop, whatever its font settings, and what the fitting below measured.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

/// The pixels text covers when drawn with font at the origin, relative to its
/// baseline. Measured by drawing: the font's own bounds round outwards by a pixel,
/// which at 22 px is the difference between two decimals and one.
QRect inkRect(const QFont& font, const QString& text)
{
    const QFontMetrics metrics(font);
    const int margin = metrics.height();
    QImage scratch(metrics.horizontalAdvance(text) + 2 * margin, 3 * margin,
                   QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    const QPoint origin(margin, 2 * margin);
    {
        QPainter p(&scratch);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(origin, text);
    }
    int left = scratch.width(), right = -1, top = scratch.height(), bottom = -1;
    for (int y = 0; y < scratch.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(-origin);
}

struct Fitted
{
    QString text;
    QFont font;
    /// The ink, relative to the baseline origin.
    QRect ink;
};

/// text at the largest pixel size, up to maxPixelSize, whose ink fits in box.
Fitted fit(const QString& text, QSize box, int maxPixelSize)
{
    Fitted fitted{text, titleFont(maxPixelSize), {}};
    fitted.ink = inkRect(fitted.font, text);
    const auto fits = [&] {
        return fitted.ink.width() <= box.width() && fitted.ink.height() <= box.height();
    };
    if (fits() || fitted.ink.isEmpty())
        return fitted;
    // Ink grows about in step with the size: go straight to the size that would
    // fit and step down from one above it, so that each title builds two or
    // three fonts rather than a dozen (every one of them stays in Qt's font cache
    // for a while).
    const double scale = std::min(double(box.width()) / fitted.ink.width(),
                                  double(box.height()) / fitted.ink.height());
    int size = std::min(maxPixelSize - 1, int(maxPixelSize * scale) + 1);
    for (; size >= 1; --size) {
        fitted.font = titleFont(size);
        fitted.ink = inkRect(fitted.font, text);
        if (fits())
            break;
    }
    return fitted;
}

int digitHeight(const QFont& font)
{
    return inkRect(font, QStringLiteral("0")).height();
}

/// "1234.56", then "1234.5", then "1234": shorter forms of the number, cut rather
/// than rounded, so the drawing always reads as the start of the tooltip.
QStringList shortenings(const QString& number)
{
    QStringList forms{number};
    const qsizetype dot = number.indexOf(u'.');
    if (dot < 0)
        return forms;
    for (qsizetype keep = number.size() - 1; keep > dot + 1; --keep)
        forms.append(number.left(keep));
    forms.append(number.left(dot));
    return forms;
}

} // namespace

QImage renderTrayTitle(const QString& title, int px, bool pressed)
{
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (px < 8 || title.isEmpty())
        return image;
    if (pressed) {
        // Mid grey, half see-through: it shows on a dark panel and on a light one,
        // and the outlined text stays readable on it.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 136, 150));
        p.drawRoundedRect(QRectF(0, 0, px, px), px / 5.0, px / 5.0);
    }

    const qsizetype space = title.lastIndexOf(u' ');
    const QString number = space < 0 ? title : title.left(space);
    const QString unit = space < 0 ? QString() : title.mid(space + 1);

    // One pixel all round is the outline's; the rest is split between the number
    // (about two thirds) and the unit under it.
    const int inner = px - 2;
    const int gap = unit.isEmpty() ? 0 : std::max(1, px / 24);
    const int unitBox = unit.isEmpty() ? 0 : qRound(inner * 0.36);
    const QSize numberBox(inner, inner - unitBox - gap);
    // Digits are about 0.73 em tall: start where they would fill the box.
    const int numberStart = numberBox.height() * 3 / 2;

    // Shrink the number to fit; drop decimals only when the digits would get too
    // small to read, and never the whole part.
    Fitted num;
    for (const QString& form : shortenings(number)) {
        num = fit(form, numberBox, numberStart);
        if (digitHeight(num.font) >= minDigitHeight(px))
            break;
    }

    Fitted un;
    if (!unit.isEmpty()) {
        // Small beside the number, yet never smaller than a word can be read at.
        const int unitSize =
            std::clamp(num.font.pixelSize() * 7 / 10, px < 20 ? 6 : 7, num.font.pixelSize());
        un = fit(unit, QSize(inner, unitBox), unitSize);
    }

    // Centre the two lines of ink as one block, on whole pixels so that the
    // hinted glyphs stay sharp.
    const int blockHeight = num.ink.height() + (unit.isEmpty() ? 0 : gap + un.ink.height());
    const int top = (px - blockHeight) / 2;
    const QPoint numberAt((px - num.ink.width()) / 2 - num.ink.left(), top - num.ink.top());
    const QPoint unitAt((px - un.ink.width()) / 2 - un.ink.left(),
                        top + num.ink.height() + gap - un.ink.top());

    QImage text(px, px, QImage::Format_ARGB32_Premultiplied);
    text.fill(Qt::transparent);
    {
        QPainter p(&text);
        // White, not the accent colour: at 16 to 24 px every bit of contrast goes
        // to the digits.
        p.setPen(QColor(250, 250, 250));
        p.setFont(num.font);
        p.drawText(numberAt, num.text);
        if (!unit.isEmpty()) {
            p.setFont(un.font);
            p.drawText(unitAt, un.text);
        }
    }

    // A one-pixel dark outline, the text's shape grown by a pixel and darkened, so
    // the white reads on light panels as well as dark ones.
    QImage outline(px, px, QImage::Format_ARGB32_Premultiplied);
    outline.fill(Qt::transparent);
    {
        QPainter p(&outline);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0)
                    p.drawImage(QPoint(dx, dy), text);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(outline.rect(), QColor(16, 16, 20, 210));
    }

    QPainter p(&image);
    p.drawImage(0, 0, outline);
    p.drawImage(0, 0, text);
    return image;
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent), m_tray(new QSystemTrayIcon(this))
{
    // The XEmbed item reports the press itself; the second press of a quick pair
    // arrives as DoubleClick alone, and is a press all the same. No context menu is
    // set, so a right press pops up nothing of Qt's and is ours to handle.
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context ||
                    reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT pressed();
            });
}

void TrayIcon::setTitle(const QString& title)
{
    // Every icon change makes the host repaint, and an XEmbed host may even
    // re-embed: touch the item only when there is something new to show.
    if (title.isEmpty() || title == m_title)
        return;
    m_title = title;
    draw();
    // The tooltip keeps every decimal, whatever the drawing had to drop.
    m_tray->setToolTip(title);
    if (!m_tray->isVisible())
        m_tray->show();
}

void TrayIcon::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    if (!m_title.isEmpty())
        draw();
}

void TrayIcon::draw()
{
    QIcon icon;
    for (const int px : trayIconSizes)
        icon.addPixmap(QPixmap::fromImage(renderTrayTitle(m_title, px, m_pressed)));
    m_tray->setIcon(icon);
}

QRect TrayIcon::geometry() const
{
    return m_tray->geometry();
}
