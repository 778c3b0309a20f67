#pragma once
// The structure of an iCalendar text: its content lines, unfolded, each split into name,
// parameters and value, with the line it starts on; and the components directly inside each
// VCALENDAR. The scan checks what the readers rely on (BEGIN and END in pairs, NAME:VALUE lines,
// the form of the dates and priorities of tasks) and names the line of what is wrong.

#include <QString>
#include <QStringView>
#include <vector>

namespace ical {

struct ContentLine {
    int line = 0;
    QStringView name;
    QStringView params; // ";P=V;Q=W", or empty
    QStringView value;
    QString unfolded; // where the line was folded: the text the views above point into
};

// A component directly inside a VCALENDAR: its kind, and its content lines [first, end).
struct ScannedItem {
    QString kind; // upper case
    int line = 0;
    int calendar = 0; // which VCALENDAR of the file holds it, from 0
    size_t first = 0;
    size_t end = 0;
};

struct Scan {
    QString text; // what the lines point into
    std::vector<ContentLine> lines;
    std::vector<ScannedItem> items;
};

// Raises ExchangeError "SOURCE line N: why" for a text that is not iCalendar.
Scan ScanICalendar(QString text, const QString& sourceName);

// Whether a property or parameter name is `word` (names are case-insensitive).
inline bool NameIs(QStringView name, const char* word)
{
    const QLatin1String w(word);
    return name.size() == w.size() && name.compare(w, Qt::CaseInsensitive) == 0;
}

// The value of parameter `name` in `params`, its quotes taken off; empty when absent.
QStringView ParameterValue(QStringView params, const char* name);

// A TEXT value with its escapes undone (\n, \N, \; \, \\ and the few others libical also takes).
QString UnescapedText(QStringView value);

// The first value of a list (CATEGORIES) that is not empty, split at commas that are not
// escaped, unescaped and trimmed.
QString FirstListValue(QStringView value);

} // namespace ical
