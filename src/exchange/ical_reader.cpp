// iCalendar (RFC 5545) in: the VTODOs of a file as tasks. The scan finds the lines and checks
// their form; the properties a task takes are read from it directly. libical's parser builds a
// whole tree of every property first, which took most of an import's time, so it is left to what
// only it knows: time zone definitions (VTIMEZONE), the zones it has built in, date-time values
// and durations.

#include "exchange/exchange_formats.h"
#include "exchange/ical_scan.h"
#include "shared/datetime.h"
#include "shared/todo_global.h"
#include "store/details_text.h"

#include <QTimeZone>
#include <ical.h>
#include <map>
#include <memory>
#include <optional>

using namespace ical;

namespace {

struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The time zones each calendar of the file defines, given to libical when a time first names one.
class CalendarZones {
public:
    explicit CalendarZones(const Scan& scanned) : FScan(scanned) {}

    // libical's own order: the file's definition, then the zones it has built in, by the name
    // they have there and by the place's name.
    icaltimezone* find(int calendar, QStringView tzid)
    {
        const QByteArray id = tzid.toUtf8();
        icaltimezone* zone = nullptr;
        if (icalcomponent* defined = definitions(calendar))
            zone = icalcomponent_get_timezone(defined, id.constData());
        if (!zone)
            zone = icaltimezone_get_builtin_timezone_from_tzid(id.constData());
        if (!zone)
            zone = icaltimezone_get_builtin_timezone(id.constData());
        return zone;
    }

private:
    // A calendar of the VTIMEZONEs of the file's calendar number `calendar`, parsed by libical.
    icalcomponent* definitions(int calendar)
    {
        auto found = FCalendars.find(calendar);
        if (found != FCalendars.end())
            return found->second.get();
        QByteArray text = "BEGIN:VCALENDAR\r\n";
        bool defines = false;
        for (const ScannedItem& item : FScan.items) {
            if (item.calendar != calendar || item.kind != QLatin1String("VTIMEZONE") ||
                !yearlyRules(item))
                continue;
            defines = true;
            text += "BEGIN:VTIMEZONE\r\n";
            for (size_t i = item.first; i < item.end; ++i) {
                const ContentLine& l = FScan.lines[i];
                text += l.name.toUtf8() + l.params.toUtf8() + ':' + l.value.toUtf8() + "\r\n";
            }
            text += "END:VTIMEZONE\r\n";
        }
        text += "END:VCALENDAR\r\n";
        Component parsed(defines ? icalparser_parse_string(text.constData()) : nullptr);
        icalcomponent* result = parsed.get();
        FCalendars.emplace(calendar, std::move(parsed));
        return result;
    }

    // Whether every rule of the zone's observances repeats yearly, as the rules of real zones do.
    // libical works out a zone's offsets from 1970 on, observance by observance: an hourly rule
    // takes it seconds to minutes, so such a definition is passed over and the zone is taken as
    // one the file does not define.
    bool yearlyRules(const ScannedItem& zone) const
    {
        for (size_t i = zone.first; i < zone.end; ++i) {
            const ContentLine& l = FScan.lines[i];
            if (!NameIs(l.name, "RRULE"))
                continue;
            bool yearly = false;
            for (QStringView part : l.value.split(u';'))
                if (part.trimmed().startsWith(u"FREQ=", Qt::CaseInsensitive))
                    yearly = NameIs(part.trimmed().mid(5), "YEARLY");
            if (!yearly)
                return false;
        }
        return true;
    }

    const Scan& FScan;
    std::map<int, Component> FCalendars;
};

// The properties of a VTODO that a task takes: the first of each name, outside the components
// inside it (an alarm's DESCRIPTION is not the task's).
struct TodoLines {
    const ContentLine* uid = nullptr;
    const ContentLine* summary = nullptr;
    const ContentLine* categories = nullptr;
    const ContentLine* description = nullptr;
    const ContentLine* dtstamp = nullptr;
    const ContentLine* created = nullptr;
    const ContentLine* due = nullptr;
    const ContentLine* dtstart = nullptr;
    const ContentLine* duration = nullptr;
    const ContentLine* priority = nullptr;
    const ContentLine* status = nullptr;
    const ContentLine* completed = nullptr;
    const ContentLine* lastModified = nullptr;

    TodoLines(const Scan& scanned, const ScannedItem& item)
    {
        static constexpr std::pair<const char*, const ContentLine * TodoLines::*> names[] = {
            {"UID", &TodoLines::uid},
            {"SUMMARY", &TodoLines::summary},
            {"CATEGORIES", &TodoLines::categories},
            {"DESCRIPTION", &TodoLines::description},
            {"DTSTAMP", &TodoLines::dtstamp},
            {"CREATED", &TodoLines::created},
            {"DUE", &TodoLines::due},
            {"DTSTART", &TodoLines::dtstart},
            {"DURATION", &TodoLines::duration},
            {"PRIORITY", &TodoLines::priority},
            {"STATUS", &TodoLines::status},
            {"COMPLETED", &TodoLines::completed},
            {"LAST-MODIFIED", &TodoLines::lastModified},
        };
        int depth = 0;
        for (size_t i = item.first; i < item.end; ++i) {
            const ContentLine& l = scanned.lines[i];
            if (NameIs(l.name, "BEGIN")) {
                ++depth;
            } else if (NameIs(l.name, "END")) {
                --depth;
            } else if (depth == 0) {
                for (const auto& [name, member] : names) {
                    if (this->*member == nullptr && NameIs(l.name, name)) {
                        this->*member = &l;
                        break;
                    }
                }
            }
        }
    }
};

QString textOf(const ContentLine* l)
{
    return l ? UnescapedText(l->value.trimmed()) : QString();
}

// A time as a stored (local) date-time; nothing for an absent one. `valid` turns false for a
// date no calendar has.
std::optional<double> storedTime(icaltimetype t, QStringView tzid, bool& valid)
{
    if (icaltime_is_null_time(t))
        return std::nullopt;
    const QDate date(t.year, t.month, t.day);
    const QTime time(t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute, t.is_date ? 0 : t.second);
    if (!date.isValid() || !time.isValid()) {
        valid = false;
        return std::nullopt;
    }
    if (t.is_date)
        return EncodeDateTime(date);
    if (icaltime_is_utc(t))
        return StoredDateTime(QDateTime(date, time, Qt::UTC));
    if (t.zone)
        return StoredDateTime(QDateTime::fromSecsSinceEpoch(
            qint64(icaltime_as_timet_with_zone(t, static_cast<const icaltimezone*>(t.zone))),
            Qt::UTC));
    // A zone the file does not define and libical does not know: perhaps one of the system's
    // (or a Windows name for one).
    if (!tzid.isEmpty()) {
        const QByteArray id = tzid.toUtf8();
        QTimeZone zone(id);
        if (!zone.isValid())
            zone = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(id));
        if (zone.isValid())
            return StoredDateTime(QDateTime(date, time, zone));
    }
    return EncodeDateTime(date, time); // floating: the wall-clock time wherever one is
}

class TodoReader {
public:
    TodoReader(const TodoLines& lines, const ScannedItem& item, CalendarZones& zones,
               const QString& source)
        : FLines(lines), FItem(item), FZones(zones), FSource(source)
    {
    }

    // The date or date-time of a line, in the zone its TZID names where one is known.
    icaltimetype rawTime(const ContentLine& l) const
    {
        icaltimetype t = icaltime_from_string(l.value.trimmed().toLatin1().constData());
        if (icaltime_is_null_time(t) || icaltime_is_utc(t))
            return t;
        const QStringView tzid = ParameterValue(l.params, "TZID");
        if (!tzid.isEmpty())
            if (icaltimezone* zone = FZones.find(FItem.calendar, tzid))
                icaltime_set_timezone(&t, zone);
        return t;
    }

    // The time of a line as a stored date-time; nothing where there is no line.
    std::optional<double> time(const ContentLine* l) const
    {
        return l ? checked(rawTime(*l), *l) : std::nullopt;
    }

    // `t`, read from `line` (which names its TZID), as a stored date-time.
    std::optional<double> checked(icaltimetype t, const ContentLine& line) const
    {
        bool valid = true;
        const std::optional<double> value =
            storedTime(t, ParameterValue(line.params, "TZID"), valid);
        if (!valid)
            throw SourceError(
                FSource, line.line,
                QStringLiteral("%1 is a date no calendar has").arg(line.name.toString().toUpper()));
        return value;
    }

    // DUE, or DTSTART with DURATION.
    std::optional<double> due() const
    {
        if (FLines.due)
            return time(FLines.due);
        if (!FLines.duration || !FLines.dtstart)
            return std::nullopt;
        const icaltimetype start = rawTime(*FLines.dtstart);
        checked(start, *FLines.dtstart); // a start no calendar has is named as such
        const icaldurationtype length =
            icaldurationtype_from_string(FLines.duration->value.trimmed().toLatin1().constData());
        if (icaldurationtype_is_bad_duration(length))
            return std::nullopt;
        return checked(icaltime_add(start, length), *FLines.dtstart);
    }

private:
    const TodoLines& FLines;
    const ScannedItem& FItem;
    CalendarZones& FZones;
    const QString& FSource;
};

int priorityOf(int icalPriority)
{
    // RFC 5545: 1 to 4 high, 5 medium, 6 to 9 low; 0 says nothing.
    if (icalPriority >= 1 && icalPriority <= 4)
        return 0;
    if (icalPriority >= 6)
        return 2;
    return 1;
}

// The kinds a source may hold besides tasks, as the report names them when skipped.
QString skipReason(const QString& kind)
{
    if (kind == QLatin1String("VEVENT"))
        return QStringLiteral("event (VEVENT)|events (VEVENT)");
    if (kind == QLatin1String("VJOURNAL"))
        return QStringLiteral("journal entry (VJOURNAL)|journal entries (VJOURNAL)");
    if (kind == QLatin1String("VFREEBUSY"))
        return QStringLiteral("free/busy entry (VFREEBUSY)|free/busy entries (VFREEBUSY)");
    return QStringLiteral("other item (%1)|other items (%1)").arg(kind);
}

void readTodo(const Scan& scanned, const ScannedItem& item, CalendarZones& zones,
              const QString& source, double now, SourceTasks& out)
{
    const TodoLines lines(scanned, item);
    const TodoReader r(lines, item, zones, source);
    enum class Status { None, Completed, Cancelled, Other };
    Status status = Status::None;
    if (lines.status) {
        const QStringView value = lines.status->value.trimmed();
        status = NameIs(value, "COMPLETED")   ? Status::Completed
                 : NameIs(value, "CANCELLED") ? Status::Cancelled
                                              : Status::Other;
    }
    if (status == Status::Cancelled) {
        out.skipped.append(QStringLiteral("cancelled task|cancelled tasks"));
        return;
    }
    SourceTask t;
    t.uid = textOf(lines.uid);
    t.task.title = textOf(lines.summary);
    if (lines.categories)
        t.task.category = FirstListValue(lines.categories->value);
    t.task.details = DetailsWithCrLf(textOf(lines.description));
    const std::optional<double> dtstamp = r.time(lines.dtstamp);
    t.task.created = r.time(lines.created).value_or(dtstamp.value_or(now));
    const std::optional<double> due = r.due();
    t.task.deadline = due ? DateOf(*due) : NullDate;
    if (lines.priority)
        t.task.priority = priorityOf(lines.priority->value.trimmed().toInt());
    const std::optional<double> completed = r.time(lines.completed);
    t.task.completed = NullDate;
    if (status == Status::Completed || (status == Status::None && completed))
        t.task.completed =
            completed.value_or(r.time(lines.lastModified).value_or(dtstamp.value_or(now)));
    FitTexts(t.task, out.notes);
    out.tasks.push_back(std::move(t));
}

} // namespace

SourceTasks ReadICalendar(const QByteArray& data, const QString& sourceName)
{
    icalerror_set_errors_are_fatal(0);
    const Scan scanned = ScanICalendar(SourceText(data), sourceName);
    CalendarZones zones(scanned);
    SourceTasks out;
    out.tasks.reserve(scanned.items.size());
    const double now = Now();
    for (const ScannedItem& item : scanned.items) {
        if (item.kind == QLatin1String("VTODO"))
            readTodo(scanned, item, zones, sourceName, now, out);
        else if (item.kind != QLatin1String("VTIMEZONE"))
            out.skipped.append(skipReason(item.kind));
    }
    return out;
}
