#include "menucontents.h"

#include <QStringList>

double menuKcal(double metres)
{
    return metres / 1000 * 9.5;
}

int achSeenCount(const QJsonValue& stored, const QString& todayKey)
{
    // Empty pieces are dropped, so "day::3" still names a count, while a second
    // count ("day:3:1") makes the whole value unreadable rather than half-read.
    const QStringList pieces = stored.toString().split(u':', Qt::SkipEmptyParts);
    if (pieces.size() != 2 || pieces[0] != todayKey)
        return 0;
    const QString& count = pieces[1];
    // Digits with an optional sign and nothing else: QString::toInt would also
    // take blanks around the number.
    if (count.trimmed() != count)
        return 0;
    bool ok = false;
    const int n = count.toInt(&ok, 10);
    return ok ? n : 0;
}

namespace {

RWRow row(QString title, std::function<void()> action = {})
{
    RWRow r;
    r.title = std::move(title);
    r.action = std::move(action);
    return r;
}

} // namespace

QList<RWRow> menuRows(const MenuFigures& f, bool ru, const MenuActions& actions)
{
    const double km = f.metres / 1000;
    QList<RWRow> rows;

    if (f.trouble != PointerTrouble::None) {
        const bool access = f.trouble == PointerTrouble::NoAccess;
        RWRow trouble = row(access ? (ru ? QStringLiteral("Не считаю: нет доступа к мыши")
                                         : QStringLiteral("Not counting: no access to the mouse"))
                                   : (ru ? QStringLiteral("Не считаю: мышь не найдена")
                                         : QStringLiteral("Not counting: no mouse found")),
                            f.fix.isEmpty() ? std::function<void()>() : actions.fix);
        trouble.accent = true;
        // The command is too long for a menu row: the row offers to copy it.
        if (!f.fix.isEmpty())
            trouble.subtitle = ru ? QStringLiteral("Скопировать команду, которая это исправит")
                                  : QStringLiteral("Copy the command that fixes it");
        rows.append(trouble);
        rows.append(RWRow::sep());
    }

    RWRow today =
        row((ru ? QStringLiteral("Сегодня · ") : QStringLiteral("Today · ")) %
            QString::asprintf("%.2f ", km) % (ru ? QStringLiteral("км") : QStringLiteral("km")) %
            QString::asprintf(" (%.0f ", f.metres) %
            (ru ? QStringLiteral("м") : QStringLiteral("m")) % u')');
    today.bold = true;
    rows.append(today);

    RWRow burned = row((ru ? QStringLiteral("Потрачено · ") : QStringLiteral("Burned · ")) %
                       QString::asprintf("%.2f ", menuKcal(f.metres)) %
                       (ru ? QStringLiteral("ккал") : QStringLiteral("kcal")));
    burned.bold = true;
    rows.append(burned);

    // Metres on a display of unknown size are a guess; the row says so and leads
    // to the window that measures it.
    if (!f.unsizedDisplay.isEmpty()) {
        rows.append(row(ru ? QStringLiteral("Размер дисплея неизвестен · задать")
                           : QStringLiteral("Display size unknown · set it"),
                        actions.calibrate));
    }

    rows.append(RWRow::sep());
    rows.append(row(ru ? QStringLiteral("График") : QStringLiteral("Chart"), actions.chart));

    RWRow medals = row(ru ? QStringLiteral("Достижения") : QStringLiteral("Achievements"),
                       actions.achievements);
    // "+n" while some of today's medals have not been looked at, the plain count after.
    if (f.medalsToday > 0)
        medals.trailing = (f.seen < f.medalsToday ? QStringLiteral("+") : QString()) +
                          QString::number(f.medalsToday);
    rows.append(medals);

    if (f.latest) {
        RWRow update =
            row((ru ? QStringLiteral("Обновить до ") : QStringLiteral("Update to ")) + *f.latest,
                actions.update);
        update.subtitle = f.note;
        update.chevron = true;
        rows.append(update);
    }

    RWRow live = row(ru ? QStringLiteral("Уведомления") : QStringLiteral("Notifications"));
    live.check = f.live;
    live.toggle = true;
    if (actions.setLive)
        live.action = [set = actions.setLive, on = !f.live] { set(on); };
    rows.append(live);

    // The row offers the language that is not in use.
    rows.append(row(ru ? QStringLiteral("Eng") : QStringLiteral("Рус"), actions.language));
    rows.append(RWRow::sep());

    RWRow quit = row(ru ? QStringLiteral("Выйти") : QStringLiteral("Quit"), actions.quit);
    quit.dim = true;
    rows.append(quit);
    return rows;
}
