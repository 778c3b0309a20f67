/*
 * Builds the HTML page of one task tab from the table. It walks the records in the chosen sort
 * order and skips those of the other tab or not matching the query. When the order groups, it
 * writes group headings, and it writes each task as two table rows: values, then details. Fixed
 * markup is prepared once per page by RowPieces and ButtonCells, and dates once per day by
 * DateTexts, so a row is mostly appends. The result lists each shown task's record index, id and
 * first table row, plus counts, and with a writer the text goes out in pieces.
 */
#include "view/task_page.h"

#include "shared/datetime.h"
#include "store/task_table.h"
#include "view/html_text.h"
#include "view/match_marks.h"
#include "view/task_query.h"
#include "view/view_error.h"

#include <QHash>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace {
const QStringView crlf(u"\r\n");

enum class Grouping { None, Category, Deadline, Priority };

// Only three sort modes group rows; every other mode gives Grouping::None.
Grouping groupingOf(TSortMode mode)
{
    switch (mode) {
    case smCaDePrTiCr:
        return Grouping::Category;
    case smDePrTiCr:
        return Grouping::Deadline;
    case smPrDeTiCr:
        return Grouping::Priority;
    default:
        return Grouping::None;
    }
}

bool needsEscaping(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'&' || u == u'<' || u == u'>' || u == u'"')
            return true;
    }
    return false;
}

// Text without & < > " is appended as is, skipping the escaping pass.
void appendText(QString& out, const QString& text)
{
    if (needsEscaping(text))
        AppendEscapedHtml(out, text);
    else
        out += text;
}

// Dates repeat a lot on one page (a day's deadlines sit together), so each day is formatted once,
// and so is its deadline group label.
class DateTexts {
public:
    const QString& of(double value) { return entry(value).date; }
    const QString& deadlineLabel(double value)
    {
        Entry& e = entry(value);
        if (e.label.isNull())
            e.label = QStringLiteral("Deadline: ") + e.date;
        return e.label;
    }

private:
    struct Entry {
        QString date;
        QString label;
    };
    Entry& entry(double value)
    {
        // Keyed by the calendar day the formatter shows (the fraction cut towards zero); values
        // no day can hold share one entry.
        const double whole = DateOf(value);
        // The cast could overflow beyond 1e15, so such values, and NaN, which fails the
        // comparison, all map to the lowest qint64.
        const qint64 day = std::abs(whole) < 1e15 ? static_cast<qint64>(whole)
                                                  : std::numeric_limits<qint64>::min();
        auto it = FTexts.find(day);
        if (it == FTexts.end())
            it = FTexts.insert(day, Entry{FormatShortDate(value), QString()});
        return it.value();
    }
    QHash<qint64, Entry> FTexts;
};

// A new group starts when this key differs from the previous row's, so all tasks the order places
// together must give equal keys. A deadline on today's date gives "Deadline: Today" and not its
// date label.
QString groupKey(Grouping grouping, const QString& category, double deadline, qint64 priority,
                 double today, DateTexts& dates)
{
    switch (grouping) {
    case Grouping::Category:
        return category;
    case Grouping::Deadline:
        if (DateOf(deadline) == today)
            return QStringLiteral("Deadline: Today");
        if (deadline == NullDate)
            return QStringLiteral("No Deadline");
        return dates.deadlineLabel(deadline);
    case Grouping::Priority:
        switch (priority) {
        case 0:
            return QStringLiteral("High Priority");
        case 1:
            return QStringLiteral("Normal Priority");
        case 2:
            return QStringLiteral("Low Priority");
        default:
            // A priority other than 0, 1 or 2 aborts the whole page with a ViewError.
            throw ViewError(QStringLiteral("Unknown priority level: %1").arg(priority));
        }
    // The caller never asks for a key without grouping; this only ends the switch.
    case Grouping::None:
        break;
    }
    return {};
}

// Only category keys are escaped here; the other keys come from fixed words and formatted dates
// and are appended as they are.
void appendGroupRow(QString& out, Grouping grouping, const QString& key)
{
    out += QStringView(u"<tr><td class=\"group\" colspan=\"5\">");
    if (grouping == Grouping::Category) {
        if (key.isEmpty()) {
            out += QStringView(u"No category");
        } else {
            out += QStringView(u"Category: ");
            appendText(out, key);
        }
    } else {
        out += key;
    }
    out += QStringView(u"</td></tr>");
    out += crlf;
}

QStringView rowOpen(bool alternate)
{
    return alternate ? QStringView(u"<tr class=\"alternate\">\r\n") : QStringView(u"<tr>\r\n");
}
const QStringView detailsOpen(u"<td class=\"details\" colspan=\"5\">");
const QStringView detailsClose(u"</td>\r\n</tr>\r\n");

// The fixed markup between a row's values, each piece made once per page: a row is written in
// a few appends instead of dozens.
struct RowPieces {
    // Indexes date[]: picks the markup that goes before the date text, or that stands for it.
    enum Date { NoDate, Due, Later, Completed };
    QString title[2];       // by alternate: the row up to the title
    QString category[2];    // by whether the category is empty: from the title to the category
    QString date[4];        // from the category to the date
    QString priority;       // from the date to the priority (a due date's mark closed before)
    QString printedTail[2]; // by alternate: from the priority to the details, when printing

    // A row is appended as the title piece, the title, the category piece, the category, the date
    // piece, the date, the priority piece and the priority name, followed by the buttons or the
    // printed tail.
    RowPieces()
    {
        for (int alternate = 0; alternate < 2; ++alternate) {
            title[alternate] =
                join({rowOpen(alternate), u"<td class=\"tasktitle\">", caption(u"&nbsp;")});
            printedTail[alternate] =
                join({u"</td>\r\n<td></td>\r\n</tr>\r\n", rowOpen(alternate), detailsOpen});
        }
        const QStringView categoryOpen(u"</td>\r\n<td class=\"category\">");
        category[0] = join({categoryOpen, caption(u"Category:")});
        category[1] = join({categoryOpen, caption(u"No&nbsp;category")});
        const QStringView deadlineOpen(u"</td>\r\n<td class=\"deadline\">");
        date[NoDate] = join({deadlineOpen, caption(u"No&nbsp;deadline")});
        // Due opens an alert span that the row loop closes right after the date.
        date[Due] = join({deadlineOpen, caption(u"Deadline:"), u" <span class=\"alert\">"});
        date[Later] = join({deadlineOpen, caption(u"Deadline:")});
        date[Completed] = join({u"</td>\r\n<td class=\"completed\">", caption(u"Completed:")});
        priority = join({u"</td>\r\n<td class=\"priority\">", caption(u"Priority:")});
    }

private:
    static QString caption(QStringView text)
    {
        QString out;
        AppendSmallCaption(out, text);
        return out;
    }
    static QString join(std::initializer_list<QStringView> parts)
    {
        QString out;
        for (QStringView part : parts)
            out += part;
        return out;
    }
};

// The cell of a row's buttons is the same on every row but for the record index in its links,
// so its text is made once per shading, in pieces that go between the indexes. A page shows
// the tasks of one tab, so the view says whether its rows are completed.
class ButtonCells {
public:
    // Each cell's text starts by closing the cell before it and ends by opening the row of
    // the details.
    ButtonCells(const ActionImagePaths& images, bool completedView)
        : FImages(images), FCompletedView(completedView)
    {
    }

    // Writes the first piece, then the record index before each later piece. Example: four buttons
    // give five pieces and four copies of the number. Each shading's pieces are made on its first
    // row.
    void append(QString& out, bool alternate, int recIndex)
    {
        std::vector<QString>& pieces = FPieces[alternate];
        if (pieces.empty())
            make(pieces, alternate);
        char16_t digits[12];
        const QStringView number = DecimalDigits(recIndex, digits);
        out += pieces.front();
        for (size_t i = 1; i < pieces.size(); ++i) {
            out += number;
            out += pieces[i];
        }
    }

private:
    // Each button ends the current piece right after the link head, where the number goes, and
    // starts the next piece with the link tail. On the uncompleted tab the buttons are Edit, Done,
    // DoAgain and More, giving five pieces. On the completed tab Edit is left out and Undo takes
    // Done's place, giving four.
    void make(std::vector<QString>& pieces, bool alternate) const
    {
        QString piece = QStringLiteral("</td>\r\n<td width=\"96\" align=\"right\">\r\n");
        piece +=
            alternate
                ? QStringView(u"<table border=\"0\" cellspacing=\"0\" class=\"alternate\"><tr>")
                : QStringView(u"<table border=\"0\" cellspacing=\"0\"><tr>");
        const auto button = [&](TActionKind kind) {
            piece += QStringView(u"<td class=\"action\">");
            AppendActionLinkHead(piece, kind);
            pieces.push_back(std::move(piece));
            piece = QString();
            AppendActionLinkTail(piece, kind, FImages);
            piece += QStringView(u"</td>");
        };
        if (!FCompletedView)
            button(TActionKind::Edit);
        button(FCompletedView ? TActionKind::Undo : TActionKind::Done);
        button(TActionKind::DoAgain);
        button(TActionKind::More);
        piece += QStringView(u"</tr></table>\r\n</td>\r\n</tr>\r\n");
        piece += rowOpen(alternate);
        piece += detailsOpen;
        pieces.push_back(std::move(piece));
    }

    // Held by reference: the ActionImagePaths passed in must outlive this object.
    const ActionImagePaths& FImages;
    const bool FCompletedView;
    std::vector<QString> FPieces[2]; // by alternate
};

void appendMessageRow(QString& out, QStringView message)
{
    out += QStringView(u"<tr><td>");
    out += message;
    out += QStringView(u"</td></tr>");
    out += crlf;
}
} // namespace

// Only the low seven bits choose the mode. Example: 0x83 gives mode 3, and any mode at or past
// SortModeCount falls back to DefaultSortMode.
TSortMode EffectiveSortMode(int sortMode)
{
    const int mode = sortMode & 0x7F;
    if (mode >= SortModeCount)
        return DefaultSortMode;
    return static_cast<TSortMode>(mode);
}

// An empty query turns filtering off, so every task of the tab is shown.
TaskPage BuildTaskPage(TaskTable& table, int sortMode, TTaskViewFilter filter, bool printing,
                       const ActionImagePaths& images, const QString& styleSheet, double today)
{
    return BuildTaskPage(table, sortMode, filter, printing, images, styleSheet, today, {});
}

namespace {

// A table that is not open gives an empty page. buffer lends its memory for the text. When write
// is set, it receives the text in pieces and the returned page's text ends up empty.
TaskPage buildPage(TaskTable& table, int sortMode, TTaskViewFilter filter, bool printing,
                   const ActionImagePaths& images, const QString& styleSheet, double today,
                   const PageQuery& query, QString buffer, const PageWriter& write)
{
    TaskPage page;
    if (!table.Active())
        return page;
    buffer.truncate(0); // keeps the memory
    page.text = std::move(buffer);

    const TSortMode mode = EffectiveSortMode(sortMode);
    const Grouping grouping = groupingOf(mode);
    const bool completedView = filter == tvfCompleted;

    const int fTitle = table.FieldIndex(TaskField::Title);
    const int fCategory = table.FieldIndex(TaskField::Category);
    const int fCompleteBy = table.FieldIndex(TaskField::CompleteBy);
    const int fPriority = table.FieldIndex(TaskField::Priority);
    const int fCompleted = table.FieldIndex(TaskField::Completed);
    const int fDetails = table.FieldIndex(TaskField::Details);
    const bool filtering = query.query && !query.query->isEmpty();
    // Created is read only to keep tasks that fail the query but were created at or after
    // keepCreatedFrom.
    const int fCreated = filtering ? table.FieldIndex(TaskField::Created) : -1;

    QString& out = page.text;
    // An estimate per task: printed rows have no buttons, while screen rows carry up to four image
    // paths.
    const qsizetype perTask = printing ? 700 : 1300 + 4 * images.ImgEditTask.size();
    // Written out in pieces of this many characters when a writer takes them.
    constexpr qsizetype PieceSize = 1 << 16;
    // With a writer, only about one piece plus one row is held at a time, so the reserve doesn't
    // grow with the record count.
    out.reserve(styleSheet.size() + 400 +
                (write ? PieceSize + perTask : table.RecordCount() * perTask));

    out += QStringView(u"<html>\r\n<header>\r\n<style type=\"text/css\" media=\"screen\"><!--\r\n");
    out += styleSheet;
    out += crlf;
    out += QStringView(u"--></style>\r\n</header>\r\n<body>\r\n"
                       "<table cellspacing=\"0\" style=\"border: 1px solid black; margin: "
                       "3px\">\r\n");

    // recIndex counts records from First in the order set here, and the links carry that position.
    table.SetIndexName(SortModeName(mode));
    page.rows.reserve(size_t(table.RecordCount()));

    DateTexts dates;
    ButtonCells buttons(images, completedView);
    const RowPieces pieces;
    bool alternate = false;
    bool haveGroup = false;
    QString lastKey;
    int shown = 0;
    int completedTasks = 0;
    int tabTasks = 0;
    int matched = 0;
    int recIndex = 0;
    TaskValues values;
    TaskMarks marks;
    int rowsWritten = 0; // rows of the page's table so far

    for (table.First(); !table.Eof(); table.Next()) {
        ++recIndex; // walking the current order from its first record
        const double completed = table.AsDateTime(fCompleted);
        const bool isCompleted = completed != NullDate;
        if (isCompleted)
            ++completedTasks;
        // Completed tasks are counted on every tab before the tab check skips rows.
        if (isCompleted != completedView)
            continue;
        ++tabTasks;

        const QString category = table.AsString(fCategory);
        const double deadline = table.AsDateTime(fCompleteBy);
        const qint64 priority = table.AsInteger(fPriority);
        if (filtering) {
            values = {table.AsString(fTitle),
                      category,
                      table.AsString(fDetails),
                      deadline,
                      priority,
                      completed};
            // A task that fails the query is still shown, without marks, when it was created at or
            // after keepCreatedFrom or its id is in keepRecords. Such a task is not counted in
            // matched.
            if (query.query->Matches(values, today, &marks))
                ++matched;
            else if (table.AsDateTime(fCreated) >= query.keepCreatedFrom ||
                     (query.keepRecords && query.keepRecords->contains(table.RecordId())))
                marks.clear();
            else
                continue;
        }

        // haveGroup makes the first row get a heading even when its key is empty.
        if (grouping != Grouping::None) {
            QString key = groupKey(grouping, category, deadline, priority, today, dates);
            if (!haveGroup || key != lastKey) {
                appendGroupRow(out, grouping, key);
                ++rowsWritten;
                lastKey = std::move(key);
                haveGroup = true;
            }
        }
        ++shown;
        // The row number is the task's first row in the page's table; a task takes two rows, and a
        // group heading takes one.
        page.rows.push_back(TaskPageRow{recIndex, table.RecordId(), rowsWritten});
        rowsWritten += 2;

        out += pieces.title[alternate];
        if (filtering && !marks.title.empty())
            AppendMarkedText(out, values.title, marks.title);
        else
            appendText(out, filtering ? values.title : table.AsString(fTitle));
        out += pieces.category[category.isEmpty()];
        if (!category.isEmpty()) {
            if (filtering && !marks.category.empty())
                AppendMarkedText(out, category, marks.category);
            else
                appendText(out, category);
        }

        // Due covers any deadline before tomorrow begins. Example: with today 45000, deadlines of
        // 44998.5 and 45000.9 are due, while 45001 is later.
        const RowPieces::Date date = completedView          ? RowPieces::Completed
                                     : deadline == NullDate ? RowPieces::NoDate
                                     : deadline < today + 1 ? RowPieces::Due
                                                            : RowPieces::Later;
        out += pieces.date[date];
        if (date == RowPieces::Completed)
            out += dates.of(completed);
        else if (date != RowPieces::NoDate)
            out += dates.of(deadline);
        if (date == RowPieces::Due)
            out += QStringView(u"</span>");
        out += pieces.priority;
        out += PriorityName(priority);

        if (printing)
            out += pieces.printedTail[alternate];
        else
            buttons.append(out, alternate, recIndex);

        if (filtering && !marks.details.empty())
            out += MarkHtml(DetailsToHtml(values.details), values.details, marks.details);
        else
            out += DetailsToHtml(filtering ? values.details : table.AsString(fDetails));
        out += detailsClose;

        alternate = !alternate;
        // A piece is handed over only after a whole task, so it can pass PieceSize by up to one
        // row.
        if (write && out.size() >= PieceSize) {
            write(out);
            out.resize(0); // keeps its room
        }
    }

    // The message depends on why nothing is shown: an empty table, no match in a tab that has
    // tasks, or an empty tab.
    if (shown == 0) {
        if (table.RecordCount() == 0)
            appendMessageRow(out, QStringView(u"Your to-do list is empty. Click the \"New "
                                              "Task\" button above to create a task."));
        else if (filtering && tabTasks > 0)
            appendMessageRow(out,
                             QString(QStringLiteral("No tasks match \u201C") +
                                     EscapeHtml(query.query->text()) + QStringLiteral("\u201D.")));
        else if (!completedView)
            appendMessageRow(out, QStringView(u"There are no uncompleted tasks. Click \"New "
                                              "Task\" above to create one."));
        else
            appendMessageRow(
                out, QStringView(u"There are no completed tasks. Click the \"Uncompleted\" tab "
                                 "below to view uncompleted tasks or mark one as completed."));
    }
    out += QStringView(u"</table>\r\n</body></html>\r\n");
    if (write) {
        write(out);
        // The last piece goes to the writer too, so the returned text is empty.
        out = QString();
    }

    page.FRecsShown = shown;
    page.FCompletedTasks = completedTasks;
    page.tabTasks = tabTasks;
    // Without a query, every task of the tab counts as matched.
    page.matched = filtering ? matched : tabTasks;
    return page;
}

} // namespace

TaskPage BuildTaskPage(TaskTable& table, int sortMode, TTaskViewFilter filter, bool printing,
                       const ActionImagePaths& images, const QString& styleSheet, double today,
                       const PageQuery& query, QString buffer)
{
    // No writer: the whole page comes back in text, built in buffer's memory.
    return buildPage(table, sortMode, filter, printing, images, styleSheet, today, query,
                     std::move(buffer), {});
}

TaskPage BuildTaskPage(TaskTable& table, int sortMode, TTaskViewFilter filter, bool printing,
                       const ActionImagePaths& images, const QString& styleSheet, double today,
                       const PageQuery& query, const PageWriter& write)
{
    return buildPage(table, sortMode, filter, printing, images, styleSheet, today, query, {},
                     write);
}
