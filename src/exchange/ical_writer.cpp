// iCalendar (RFC 5545) out: one VTODO per task. The text is written here as libical writes it
// (its escapes, its folding of long lines), since building libical's tree of every property and
// having it print the tree took longer than a person should wait for a long list; a test holds
// the two to the same bytes.

#include "exchange/exchange_formats.h"
#include "shared/datetime.h"
#include "shared/todo_global.h"
#include "store/details_text.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

bool writable(double stored)
{
    return stored != NullDate && InIsoRange(stored);
}

void appendNumber(std::string& out, int value, int digits)
{
    char text[12];
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(text, size_t(digits));
}

void appendDate(std::string& out, QDate d)
{
    appendNumber(out, d.year(), 4);
    appendNumber(out, d.month(), 2);
    appendNumber(out, d.day(), 2);
}

// A stored date-time in UTC, as a DATE-TIME value: 20260105T083015Z.
std::string utcValue(double stored)
{
    const QDateTime utc = LocalDateTime(stored).toUTC();
    const QTime t = utc.time();
    std::string out;
    appendDate(out, utc.date());
    out += 'T';
    appendNumber(out, t.hour(), 2);
    appendNumber(out, t.minute(), 2);
    appendNumber(out, t.second(), 2);
    out += 'Z';
    return out;
}

// A TEXT value in UTF-8, escaped as libical escapes it: backslash, semicolon and comma get a
// backslash, a line break becomes \n, and carriage returns, backspaces and form feeds are left
// out.
void appendEscaped(std::string& out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case u'\\':
            case u';':
            case u',':
                out += '\\';
                out += char(c);
                break;
            case u'\n':
                out += "\\n";
                break;
            case u'\r':
            case u'\b':
            case u'\f':
                break;
            default:
                out += char(c);
            }
            continue;
        }
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text[++i].unicode());
        else if (QChar::isSurrogate(c))
            code = 0xFFFD; // what QString::toUtf8 makes of half a pair
        char bytes[4];
        int n;
        if (code < 0x800) {
            bytes[0] = char(0xC0 | (code >> 6));
            n = 1;
        } else if (code < 0x10000) {
            bytes[0] = char(0xE0 | (code >> 12));
            bytes[1] = char(0x80 | ((code >> 6) & 0x3F));
            n = 2;
        } else {
            bytes[0] = char(0xF0 | (code >> 18));
            bytes[1] = char(0x80 | ((code >> 12) & 0x3F));
            bytes[2] = char(0x80 | ((code >> 6) & 0x3F));
            n = 3;
        }
        bytes[n] = char(0x80 | (code & 0x3F));
        out.append(bytes, size_t(n) + 1);
    }
}

// Folds the content line that starts at `start` of `out` and runs to its end (its CR LF
// included) where libical folds: a line of 75 octets or more is cut after the last semicolon,
// colon or space among its first 74 octets, else before the last character that starts within
// its first 75; and so on for the rest. Unlike libical, never between its CR and LF.
void foldLikeLibical(std::string& out, size_t start)
{
    if (out.size() - start < 75)
        return;
    const std::string line = out.substr(start);
    out.resize(start);
    const char* s = line.data();
    size_t from = 0;
    size_t left = line.size();
    bool first = true;
    while (left > 0) {
        size_t next = 0;
        if (left < 75) {
            next = from + left;
        } else {
            for (size_t p = from + 73; p > from && next == 0; --p)
                if (s[p] == ';' || s[p] == ':' || s[p] == ' ')
                    next = p + 1;
            for (size_t p = from + 74; p > from && next == 0; --p) {
                const auto c = static_cast<unsigned char>(s[p]);
                if ((c & 0x80) == 0 || (c & 0xC0) == 0xC0)
                    next = p;
            }
            if (next == 0)
                next = from + 74;
            // libical would cut between the CR and the LF here, which leaves a bare CR in the
            // text and a line of its own for the LF; the rest fits on the line as it is.
            if (next == line.size() - 1)
                next = line.size();
        }
        if (!first)
            out += "\r\n ";
        first = false;
        out.append(s + from, next - from);
        left -= next - from;
        from = next;
    }
}

void appendProperty(std::string& out, const char* name, std::string_view value)
{
    const size_t start = out.size();
    out += name;
    out += ':';
    out += value;
    out += "\r\n";
    foldLikeLibical(out, start);
}

void appendText(std::string& out, const char* name, QStringView text)
{
    const size_t start = out.size();
    out += name;
    out += ':';
    appendEscaped(out, text);
    out += "\r\n";
    foldLikeLibical(out, start);
}

// CATEGORIES folded into lines of at most 75 octets, never inside a character's UTF-8 sequence:
// how this program has always written them (libical would have split the value at its commas).
void appendCategories(std::string& out, QStringView category)
{
    std::string line = "CATEGORIES:";
    appendEscaped(line, category);
    size_t length = 0;
    for (size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const size_t size = std::min(bytes, line.size() - i);
        if (length + size > 75) {
            out += "\r\n ";
            length = 1;
        }
        out.append(line, i, size);
        length += size;
        i += size;
    }
    out += "\r\n";
}

} // namespace

QByteArray WriteICalendar(const std::vector<TaskEntry>& tasks, const std::vector<QString>& uids)
{
    std::string out;
    out.reserve(tasks.size() * 260 + 128);
    out += "BEGIN:VCALENDAR\r\n";
    appendProperty(out, "VERSION", "2.0");
    appendProperty(out, "PRODID", "-//Quillmark//Quillmark " QM_VERSION "//EN");
    for (size_t i = 0; i < tasks.size(); ++i) {
        const TaskEntry& task = tasks[i];
        out += "BEGIN:VTODO\r\n";
        appendText(out, "UID", uids[i]);
        // No store keeps when a task last changed; its creation or completion, whichever is
        // later, makes exports of an unchanged list the same.
        const bool completed = writable(task.completed);
        const double stamp = completed ? std::max(task.created, task.completed) : task.created;
        const std::string created = writable(task.created) ? utcValue(task.created) : std::string();
        const std::string done = completed ? utcValue(task.completed) : std::string();
        if (writable(stamp))
            appendProperty(out, "DTSTAMP", completed && stamp == task.completed ? done : created);
        if (!created.empty())
            appendProperty(out, "CREATED", created);
        appendText(out, "SUMMARY", task.title);
        if (!task.category.isEmpty())
            appendCategories(out, task.category);
        if (!task.details.isEmpty())
            appendText(out, "DESCRIPTION", DetailsWithLf(task.details));
        if (writable(task.deadline)) {
            out += "DUE;VALUE=DATE:";
            appendDate(out, DecodeDate(task.deadline));
            out += "\r\n";
        }
        static constexpr const char* priorities[] = {"1", "5", "9"};
        appendProperty(out, "PRIORITY",
                       task.priority >= 0 && task.priority <= 2 ? priorities[task.priority] : "0");
        appendProperty(out, "STATUS", completed ? "COMPLETED" : "NEEDS-ACTION");
        if (completed)
            appendProperty(out, "COMPLETED", done);
        out += "END:VTODO\r\n";
    }
    out += "END:VCALENDAR\r\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}
