/*
 * Turns query text into a list of terms and tests tasks against them. QueryReader walks the text
 * once, left to right, and yields one Term per word, phrase or prefix filter, folding text needles
 * with the query's SearchFolding. Matches runs the terms in order and stops at the first one whose
 * result equals its negation. TaskTexts folds a task's title, category and details only when a
 * term first needs them. Only after a full match, and only when marks are asked for, are the
 * matched stretches of the non-negated text and category terms gathered and merged. Copies of a
 * TaskQuery share one folding object through the shared_ptr.
 */
#include "view/task_query.h"

#include "shared/datetime.h"

#include <QDate>
#include <algorithm>
#include <optional>

namespace {

enum class TermKind { Text, Category, Priority, Due, Done };

// What a due: or done: term asks of its date.
enum class DateTest { Overdue, Today, Tomorrow, Week, Recent, None, On, Before, After };

// Listed in the "Unknown filter" message, so it has to stay in step with the names readTerm
// accepts.
const QString KnownFilters =
    QStringLiteral("category: (c:), priority: (p:), due: and done:; put other text with a colon "
                   "in quotes to find it");

// Any of these quote marks opens or closes a phrase, so mixed pairs such as "milk” still read as
// one phrase.
bool isQuote(QChar c)
{
    switch (c.unicode()) {
    case u'"':
    case 0x201C: // “
    case 0x201D: // ”
    case 0x201E: // „
        return true;
    default:
        return false;
    }
}

// Only ASCII letters can form a filter name, so a word like "é:x" is searched as text rather than
// rejected as an unknown filter.
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

QString quoted(const QString& text)
{
    return QStringLiteral("\u201C%1\u201D").arg(text);
}

} // namespace

// Which fields count depends on kind; the others keep their defaults and are never read.
struct TaskQuery::Term {
    TermKind kind = TermKind::Text;
    bool negated = false;
    QString needle;      // Text and Category: folded
    qint64 priority = 1; // Priority
    DateTest test = DateTest::Today;
    double day = 0; // On, Before, After
};

namespace {

using Term = TaskQuery::Term;

// Reads the query text from left to right.
class QueryReader {
public:
    QueryReader(const QString& text, const SearchFolding& folding) : FText(text), FFolding(folding)
    {
    }

    std::vector<Term> terms()
    {
        std::vector<Term> terms;
        while (skipSpaces()) {
            bool negated = false;
            if (FText[FAt] == u'-') {
                negated = true;
                ++FAt;
                // A dash followed by a space or the end adds nothing, so " - " parses to an empty
                // query.
                if (atSpaceOrEnd())
                    continue; // a lone dash, as while typing one
            }
            std::optional<Term> term = readTerm();
            // An empty phrase such as "" yields no term, and any dash in front of it is dropped
            // with it.
            if (!term)
                continue;
            term->negated = negated;
            terms.push_back(std::move(*term));
        }
        return terms;
    }

private:
    bool skipSpaces()
    {
        while (FAt < FText.size() && FText[FAt].isSpace())
            ++FAt;
        return FAt < FText.size();
    }

    bool atSpaceOrEnd() const { return FAt >= FText.size() || FText[FAt].isSpace(); }

    // A quoted stretch, starting at the opening quote; an unclosed quote runs to the end.
    QString readQuoted()
    {
        // Starts after the opening quote; the closing quote, when there is one, is consumed but
        // not returned.
        const qsizetype start = ++FAt;
        while (FAt < FText.size() && !isQuote(FText[FAt]))
            ++FAt;
        const QString text = FText.mid(start, FAt - start);
        if (FAt < FText.size())
            ++FAt;
        return text;
    }

    QString readWord()
    {
        const qsizetype start = FAt;
        while (!atSpaceOrEnd())
            ++FAt;
        return FText.mid(start, FAt - start);
    }

    std::optional<Term> textTerm(const QString& text) const
    {
        if (text.isEmpty())
            return std::nullopt;
        Term term;
        term.kind = TermKind::Text;
        term.needle = FFolding.fold(text);
        return term;
    }

    std::optional<Term> readTerm()
    {
        if (isQuote(FText[FAt]))
            return textTerm(readQuoted());
        qsizetype end = FAt;
        while (end < FText.size() && isAsciiLetter(FText[end]))
            ++end;
        // A web address (a scheme, a colon and two slashes) is text to find, not a filter.
        if (end == FAt || end >= FText.size() || FText[end] != u':' ||
            QStringView(FText).mid(end + 1, 2) == u"//")
            return textTerm(readWord());
        const QString name = FText.mid(FAt, end - FAt).toLower();
        // Keeps the colon, e.g. "p:", so error messages show the prefix as it was typed.
        const QString typed = FText.mid(FAt, end - FAt + 1);
        FAt = end + 1;
        // The value may be empty when the colon is followed by a space or the end; each term
        // builder decides what that means.
        const QString value = FAt < FText.size() && isQuote(FText[FAt]) ? readQuoted() : readWord();
        if (name == QLatin1String("category") || name == QLatin1String("c"))
            return categoryTerm(value);
        if (name == QLatin1String("priority") || name == QLatin1String("p"))
            return priorityTerm(typed, value);
        if (name == QLatin1String("due"))
            return dateTerm(TermKind::Due, typed, value);
        if (name == QLatin1String("done"))
            return dateTerm(TermKind::Done, typed, value);
        // An unknown name makes the whole query unreadable; no partial list of terms is returned.
        throw QueryError(QStringLiteral("Unknown filter %1. The filters are %2.")
                             .arg(quoted(typed), KnownFilters));
    }

    Term categoryTerm(const QString& value) const
    {
        Term term;
        term.kind = TermKind::Category;
        // An empty value makes a term that matches tasks with no category.
        term.needle = FFolding.fold(value); // empty: no category
        return term;
    }

    static Term priorityTerm(const QString& typed, const QString& value)
    {
        const QString v = value.toLower();
        Term term;
        term.kind = TermKind::Priority;
        if (v == QLatin1String("high") || v == QLatin1String("h"))
            term.priority = 0;
        else if (v == QLatin1String("normal") || v == QLatin1String("n"))
            term.priority = 1;
        else if (v == QLatin1String("low") || v == QLatin1String("l"))
            term.priority = 2;
        else if (v.isEmpty())
            throw QueryError(
                QStringLiteral("%1 needs a priority: high, normal or low (or h, n, l).")
                    .arg(quoted(typed)));
        else
            throw QueryError(
                QStringLiteral("%1 is not a priority. Use high, normal or low (or h, n, l).")
                    .arg(quoted(typed + value)));
        return term;
    }

    static double readDate(const QString& text)
    {
        const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
        // Besides parsing, the text must be exactly ten characters long.
        if (!date.isValid() || text.size() != 10)
            throw QueryError(
                QStringLiteral(
                    "%1 is not a date. Write dates as YYYY-MM-DD, for example 2026-03-31.")
                    .arg(quoted(text)));
        return EncodeDateTime(date);
    }

    static Term dateTerm(TermKind kind, const QString& typed, const QString& value)
    {
        const bool due = kind == TermKind::Due;
        const QString words = due ? QStringLiteral("overdue, today, tomorrow, week, none")
                                  : QStringLiteral("today, week");
        const QString forms =
            QStringLiteral("%1, a date as YYYY-MM-DD, or <YYYY-MM-DD or >YYYY-MM-DD for before "
                           "or after it")
                .arg(words);
        // Checked first, because the branches below read value.front().
        if (value.isEmpty())
            throw QueryError(QStringLiteral("%1 needs %2.").arg(quoted(typed), forms));
        Term term;
        term.kind = kind;
        const QString v = value.toLower();
        if (v == QLatin1String("today")) {
            term.test = DateTest::Today;
        } else if (v == QLatin1String("week")) {
            // "week" looks forward for due (today and the six days after) and backward for done
            // (today and the six days before).
            term.test = due ? DateTest::Week : DateTest::Recent;
        } else if (due && v == QLatin1String("overdue")) {
            term.test = DateTest::Overdue;
        } else if (due && v == QLatin1String("tomorrow")) {
            term.test = DateTest::Tomorrow;
        } else if (due && v == QLatin1String("none")) {
            term.test = DateTest::None;
        } else if (value == QLatin1String("<") || value == QLatin1String(">")) {
            throw QueryError(QStringLiteral("%1 needs a date after it, written as YYYY-MM-DD.")
                                 .arg(quoted(typed + value)));
        } else if (value.front() == u'<' || value.front() == u'>') {
            term.test = value.front() == u'<' ? DateTest::Before : DateTest::After;
            term.day = readDate(value.mid(1));
        } else if (value.front().isDigit()) {
            term.test = DateTest::On;
            term.day = readDate(value);
        } else {
            throw QueryError(QStringLiteral("%1 is not understood. After %2 write %3.")
                                 .arg(quoted(typed + value), quoted(typed), forms));
        }
        return term;
    }

    const QString& FText;
    const SearchFolding& FFolding;
    qsizetype FAt = 0;
};

// None holds only when there is no date. Every other test fails when there is no date, so
// -due:none keeps just the tasks that have a deadline. With today = T, Week holds for days T to
// T+6 and Recent for T-6 to T.
bool dateHolds(DateTest test, double value, double day, double today)
{
    if (test == DateTest::None)
        return value == NullDate;
    if (value == NullDate)
        return false;
    const double d = DateOf(value);
    switch (test) {
    case DateTest::Overdue:
        return d < today;
    case DateTest::Today:
        return d == today;
    case DateTest::Tomorrow:
        return d == today + 1;
    case DateTest::Week:
        return d >= today && d <= today + 6;
    case DateTest::Recent:
        return d >= today - 6 && d <= today;
    case DateTest::On:
        return d == day;
    case DateTest::Before:
        return d < day;
    case DateTest::After:
        return d > day;
    case DateTest::None:
        break;
    }
    return false;
}

// The task's three texts, folded on first use.
class TaskTexts {
public:
    // Holds references, so the task and the folding must outlive it; each SearchText is built at
    // most once.
    TaskTexts(const TaskValues& task, const SearchFolding& folding) : FTask(task), FFolding(folding)
    {
    }
    const SearchText& title() { return get(FTitle, FTask.title); }
    const SearchText& category() { return get(FCategory, FTask.category); }
    const SearchText& details() { return get(FDetails, FTask.details); }

private:
    const SearchText& get(std::optional<SearchText>& slot, const QString& text)
    {
        if (!slot)
            slot.emplace(text, FFolding);
        return *slot;
    }
    const TaskValues& FTask;
    const SearchFolding& FFolding;
    std::optional<SearchText> FTitle, FCategory, FDetails;
};

} // namespace

// No terms, so every task matches; the folding uses the default locale.
TaskQuery::TaskQuery() : FFolding(std::make_shared<SearchFolding>())
{
}
TaskQuery::~TaskQuery() = default;
TaskQuery::TaskQuery(const TaskQuery&) = default;
TaskQuery& TaskQuery::operator=(const TaskQuery&) = default;

// The folding is created before any reading because the reader folds needles with it. The reader
// keeps a reference to query.FText, which lives for the whole reading.
TaskQuery TaskQuery::Parse(const QString& text, const QLocale& locale)
{
    TaskQuery query;
    query.FFolding = std::make_shared<SearchFolding>(locale);
    query.FText = text.trimmed();
    query.FTerms = QueryReader(query.FText, *query.FFolding).terms();
    return query;
}

// A negated done: term holds for every uncompleted task, because a task with no completion date
// fails the date test; so only non-negated terms count here.
bool TaskQuery::needsCompleted() const
{
    return std::any_of(FTerms.begin(), FTerms.end(),
                       [](const Term& t) { return t.kind == TermKind::Done && !t.negated; });
}

bool TaskQuery::isEmpty() const
{
    return FTerms.empty();
}

// A term fails the task when its result equals its negation. For example, -c:err on a task in
// "Errands" holds (true) and is negated (true), so the task is rejected.
bool TaskQuery::Matches(const TaskValues& task, double today, TaskMarks* marks) const
{
    TaskTexts texts(task, *FFolding);
    for (const Term& term : FTerms) {
        bool holds = false;
        switch (term.kind) {
        case TermKind::Text:
            holds = texts.title().contains(term.needle) || texts.category().contains(term.needle) ||
                    texts.details().contains(term.needle);
            break;
        case TermKind::Category:
            // The no-category test looks at the raw category; a name is matched as a prefix of the
            // folded category.
            holds = term.needle.isEmpty() ? task.category.isEmpty()
                                          : texts.category().startsWith(term.needle);
            break;
        case TermKind::Priority:
            holds = task.priority == term.priority;
            break;
        case TermKind::Due:
            holds = dateHolds(term.test, task.deadline, term.day, today);
            break;
        case TermKind::Done:
            holds = dateHolds(term.test, task.completed, term.day, today);
            break;
        }
        if (holds == term.negated)
            return false;
    }
    // Without marks the texts a term did not need are never folded.
    if (!marks)
        return true;

    // Cleared only on a match, so a non-matching task leaves the caller's marks untouched.
    marks->clear();
    for (const Term& term : FTerms) {
        // Negated terms and priority or date filters mark nothing; only positive text and category
        // terms point at words.
        if (term.negated)
            continue;
        if (term.kind == TermKind::Text) {
            texts.title().findAll(term.needle, marks->title);
            texts.category().findAll(term.needle, marks->category);
            texts.details().findAll(term.needle, marks->details);
        } else if (term.kind == TermKind::Category && !term.needle.isEmpty()) {
            // Marks the stretch of the original category that the folded prefix covers.
            marks->category.push_back(texts.category().original(0, term.needle.size()));
        }
    }
    // Overlapping finds from different terms are merged here, giving the merged, ordered ranges
    // that TaskMarks promises.
    MergeRanges(marks->title);
    MergeRanges(marks->category);
    MergeRanges(marks->details);
    return true;
}
