#include "exchange/ical_scan.h"

#include "exchange/exchange_task.h"

#include <algorithm>
#include <utility>

namespace ical {

namespace {

// The content lines of the text, unfolded, not yet split.
struct RawLine {
    int line = 0;
    QStringView text;
    QString unfolded;
};

std::vector<RawLine> rawLines(const QString& text, const QString& source)
{
    std::vector<RawLine> lines;
    lines.reserve(text.size() / 32);
    int number = 0;
    qsizetype start = 0;
    const QStringView all(text);
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        ++number;
        QStringView line = all.mid(start, end - start);
        // Exports of libical (and of this program before) could cut a line between its CR and
        // LF, leaving a CR at the end of the line before.
        while (line.endsWith(u'\r'))
            line.chop(1);
        start = end + 1;
        if (line.contains(QChar(0)))
            throw SourceError(source, number, QStringLiteral("a NUL character"));
        if (line.isEmpty())
            continue;
        if (line.front() == u' ' || line.front() == u'\t') {
            if (lines.empty())
                throw SourceError(source, number,
                                  QStringLiteral("a continued line with nothing to continue"));
            RawLine& previous = lines.back();
            if (previous.unfolded.isEmpty())
                previous.unfolded = previous.text.toString();
            previous.unfolded += line.mid(1);
            previous.text = previous.unfolded;
        } else {
            lines.push_back({number, line, {}});
        }
    }
    return lines;
}

// Splits "NAME;PARAMS:VALUE" (a colon inside a quoted parameter value does not count).
bool splitLine(QStringView line, ContentLine& out)
{
    bool quoted = false;
    qsizetype nameEnd = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u';' && nameEnd < 0)
            nameEnd = i;
        else if (!quoted && c == u':') {
            if (nameEnd < 0)
                nameEnd = i;
            out.name = line.left(nameEnd);
            out.params = line.mid(nameEnd, i - nameEnd);
            out.value = line.mid(i + 1);
            return !out.name.isEmpty() &&
                   std::all_of(out.name.begin(), out.name.end(), [](QChar n) {
                       return (n >= u'A' && n <= u'Z') || (n >= u'a' && n <= u'z') ||
                              (n >= u'0' && n <= u'9') || n == u'-';
                   });
        }
    }
    return false;
}

bool isCheckedDate(QStringView name)
{
    for (const char* n : {"DUE", "DTSTART", "CREATED", "DTSTAMP", "COMPLETED", "LAST-MODIFIED"})
        if (NameIs(name, n))
            return true;
    return false;
}

bool allDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// YYYYMMDD, YYYYMMDDTHHMMSS or YYYYMMDDTHHMMSSZ.
bool isDateValue(QStringView v)
{
    if (v.size() == 8)
        return allDigits(v);
    if (v.size() != 15 && !(v.size() == 16 && v.back() == u'Z'))
        return false;
    return allDigits(v.left(8)) && v[8] == u'T' && allDigits(v.mid(9, 6));
}

} // namespace

Scan ScanICalendar(QString text, const QString& source)
{
    Scan result;
    result.text = std::move(text);
    std::vector<RawLine> raw = rawLines(result.text, source);
    if (raw.empty())
        throw SourceError(source, 1, QStringLiteral("no iCalendar data"));
    std::vector<ContentLine>& lines = result.lines;
    lines.resize(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        ContentLine& l = lines[i];
        l.line = raw[i].line;
        // Moving the unfolded text keeps its characters where they are.
        l.unfolded = std::move(raw[i].unfolded);
        const QStringView text = l.unfolded.isNull() ? raw[i].text : QStringView(l.unfolded);
        if (!splitLine(text, l))
            throw SourceError(
                source, l.line,
                QStringLiteral("not an iCalendar line (NAME:VALUE): %1").arg(text.left(60)));
    }
    std::vector<ScannedItem>& items = result.items;
    std::vector<std::pair<QString, int>> open; // the components begun and not yet ended
    int calendars = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ContentLine& l = lines[i];
        if (NameIs(l.name, "BEGIN")) {
            const QString kind = l.value.trimmed().toString().toUpper();
            if (open.empty()) {
                if (kind != QLatin1String("VCALENDAR"))
                    throw SourceError(
                        source, l.line,
                        QStringLiteral("not an iCalendar file: BEGIN:VCALENDAR expected"));
                ++calendars;
            }
            if (open.size() == 1)
                items.push_back({kind, l.line, calendars - 1, i + 1, i + 1});
            open.emplace_back(kind, l.line);
            continue;
        }
        if (NameIs(l.name, "END")) {
            const QString kind = l.value.trimmed().toString().toUpper();
            if (open.empty() || open.back().first != kind)
                throw SourceError(source, l.line,
                                  open.empty()
                                      ? QStringLiteral("END:%1 without its BEGIN").arg(kind)
                                      : QStringLiteral("END:%1 where %2 (begun on line %3) ends")
                                            .arg(kind, open.back().first)
                                            .arg(open.back().second));
            if (open.size() == 2)
                items.back().end = i;
            open.pop_back();
            continue;
        }
        if (open.empty())
            throw SourceError(source, l.line,
                              QStringLiteral("%1 outside BEGIN:VCALENDAR and END:VCALENDAR")
                                  .arg(l.name.toString().toUpper()));
        if (open.size() != 2 || items.back().kind != QLatin1String("VTODO"))
            continue;
        if (isCheckedDate(l.name) && !isDateValue(l.value.trimmed()))
            throw SourceError(source, l.line,
                              QStringLiteral("%1 is not a date or date-time: %2")
                                  .arg(l.name.toString().toUpper(), l.value.left(40)));
        if (NameIs(l.name, "PRIORITY")) {
            bool ok = false;
            const int priority = l.value.trimmed().toInt(&ok);
            if (!ok || priority < 0 || priority > 9)
                throw SourceError(
                    source, l.line,
                    QStringLiteral("PRIORITY must be 0 to 9, not %1").arg(l.value.left(20)));
        }
    }
    if (!open.empty())
        throw SourceError(source, lines.back().line,
                          QStringLiteral("the file ends inside %1 (begun on line %2)")
                              .arg(open.back().first)
                              .arg(open.back().second));
    return result;
}

QStringView ParameterValue(QStringView params, const char* name)
{
    // params is ";NAME=VALUE;NAME="VALUE"..."; a quoted value may hold ; and :.
    qsizetype i = 0;
    while (i < params.size()) {
        if (params[i] != u';') {
            ++i;
            continue;
        }
        const qsizetype nameStart = i + 1;
        const qsizetype equals = params.indexOf(u'=', nameStart);
        if (equals < 0)
            return {};
        const QStringView paramName = params.mid(nameStart, equals - nameStart);
        qsizetype end = equals + 1;
        QStringView value;
        if (end < params.size() && params[end] == u'"') {
            const qsizetype close = params.indexOf(u'"', end + 1);
            const qsizetype stop = close < 0 ? params.size() : close;
            value = params.mid(end + 1, stop - end - 1);
            end = close < 0 ? params.size() : close + 1;
            while (end < params.size() && params[end] != u';')
                ++end;
        } else {
            const qsizetype semicolon = params.indexOf(u';', end);
            const qsizetype stop = semicolon < 0 ? params.size() : semicolon;
            value = params.mid(end, stop - end);
            end = stop;
        }
        if (NameIs(paramName.trimmed(), name))
            return value;
        i = end;
    }
    return {};
}

QString UnescapedText(QStringView value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i == value.size())
            break; // a lone backslash at the end stands for nothing
        switch (value[i].unicode()) {
        case u'n':
        case u'N':
            out += u'\n';
            break;
        case u't':
        case u'T':
            out += u'\t';
            break;
        case u'r':
        case u'R':
            out += u'\r';
            break;
        case u'b':
        case u'B':
            out += u'\b';
            break;
        case u'f':
        case u'F':
            out += u'\f';
            break;
        case u';':
        case u',':
        case u'"':
        case u'\\':
            out += value[i];
            break;
        default:
            out += u' '; // as libical reads an escape it does not know
        }
    }
    return out;
}

QString FirstListValue(QStringView value)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= value.size(); ++i) {
        if (i + 1 < value.size() && value[i] == u'\\') {
            ++i; // the escaped character, a comma or not, stays in the value
            continue;
        }
        if (i == value.size() || value[i] == u',') {
            const QString item = UnescapedText(value.mid(start, i - start)).trimmed();
            if (!item.isEmpty())
                return item;
            start = i + 1;
        }
    }
    return {};
}

} // namespace ical
