/*
 * Tests that fill a task table from short task lists, build a task page with a given sort mode and
 * view filter, and compare its HTML text with fixture files or check parts of it. The TaskPageTest
 * fixture fixes the short date format, a "today" value, the action image paths and the style
 * sheet, then either builds plainly (build) or with a parsed query (find). The table is shared and
 * refilled by each build, so one test can build several pages in turn and then read the table
 * back. Beyond the text, tests check the page's counts (shown, completed, matched, tasks on the
 * tab), its per-row record indexes and ids, the error for an unknown priority, how the mode number
 * is masked, dates before the epoch and the exact button cells.
 */
#include "qstring_printer.h"
#include "task_table_builder.h"
#include "view/task_page.h"
#include "view/task_query.h"
#include "view/view_error.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

namespace {
// One style sheet text is passed to every page built here, so pages from different tests differ
// only in their tasks, mode, filter and query.
const QString styleSheet = QStringLiteral("STYLE");

class TaskPageTest : public ::testing::Test {
protected:
    // The fixtures' dates, such as 27/12/1899 below, are written in this day-first format, so it
    // must be set before any page is built.
    void SetUp() override { SetShortDateFormat(QStringLiteral("dd/MM/yyyy")); }
    // Undone after each test so the format set in SetUp is not left behind for other suites.
    void TearDown() override { SetShortDateFormat(QString()); }

    // Deadline groups and overdue alerts are worked out against this value rather than the clock,
    // which keeps the fixtures stable; whole numbers count days and the fraction is the time of
    // day.
    const double today = Day(2026, 3, 15);
    // ButtonCellsTable builds its expected links from these same paths, so the page and the
    // expectation agree on the image locations.
    const ActionImagePaths images = SetActionImagePaths(QStringLiteral("/qm"));

    // Refills the shared table on each call; printing is passed straight through, and
    // CreatedOrderForPrinting checks that a printed page carries no "act:" links.
    TaskPage build(const std::vector<TaskSpec>& tasks, int mode, TTaskViewFilter filter,
                   bool printing = false)
    {
        FillTaskTable(table, tasks);
        // No PageQuery is passed here, so the page is unfiltered and its text can match the plain
        // fixtures.
        return BuildTaskPage(table, mode, filter, printing, images, styleSheet, today);
    }

    // keepCreatedFrom is passed with the query: in TasksCreatedSinceTheFilterChanged a task
    // created at 10:00 stays shown with 9:00 but not with 11:00.
    TaskPage find(const std::vector<TaskSpec>& tasks, int mode, TTaskViewFilter filter,
                  const QString& query, double keepCreatedFrom = NullDate)
    {
        FillTaskTable(table, tasks);
        const TaskQuery parsed = TaskQuery::Parse(query);
        // PageQuery holds the address of parsed, which stays alive here because the page is built
        // before this method returns.
        return BuildTaskPage(table, mode, filter, false, images, styleSheet, today,
                             PageQuery{&parsed, keepCreatedFrom});
    }

    // Kept as a member so a test can read the table after a build, as PageSelectsTheOrderOfTheMode
    // and the record id tests do.
    TaskTable table;
};

QString expectedPage(const char* name)
{
    // Fixtures are found under the test data folder given at build time, not beside the program.
    QFile file(QStringLiteral(QM_TEST_DATA_DIR "/view/") + QLatin1String(name));
    // A missing fixture is recorded as a failure but the test goes on; reading the unopened file
    // gives empty text, so the comparison then fails too.
    if (!file.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing fixture " << name;
    return QString::fromUtf8(file.readAll());
}

// Compares line by line first so that a failure names the first differing line.
void expectSamePage(const QString& actual, const QString& expected)
{
    // Both texts are split on CRLF, the line end the pages use.
    const QStringList a = actual.split(QStringLiteral("\r\n"));
    const QStringList e = expected.split(QStringLiteral("\r\n"));
    // Only lines both texts have are compared, and only the first difference is reported; when one
    // text is the other plus extra lines, no line is named here.
    for (qsizetype i = 0; i < std::min(a.size(), e.size()); ++i)
        if (a[i] != e[i]) {
            ADD_FAILURE() << "line " << i + 1 << "\n  actual:   " << a[i].toStdString()
                          << "\n  expected: " << e[i].toStdString();
            break;
        }
    // The full comparison still catches what the loop cannot name, such as extra lines at the end.
    EXPECT_EQ(actual, expected);
}

// Six tasks with deadlines from yesterday to tomorrow plus one without any; one is completed, and
// the details hold CRLF, a link with "&" and markup characters to escape.
std::vector<TaskSpec> deadlineTasks(double today)
{
    // Every task is made 20 days before today, one day apart, so the creation order is fixed.
    const double created = today - 20;
    return {
        {"Someday", "", created + 1, NullDate, 2, NullDate, ""},
        {"Dentist", "Health", created + 2, today + 1, 1, NullDate,
         "Bring card\r\nhttp://clinic.example/x?a=1&b=2"},
        {"Water plants", "Home", created + 3, today, 2, NullDate, ""},
        {"Old report", "Work", created + 4, today, 0, At(2026, 3, 14, 10, 0), "done"},
        {"Call Ann", "", created + 5, today, 1, NullDate, "Ask about <the> party & cake"},
        {"Pay rent", "Home", created + 6, today - 1, 0, NullDate, "Due yesterday"},
    };
}

TEST_F(TaskPageTest, DeadlineGroupsAroundToday)
{
    const TaskPage page = build(deadlineTasks(today), smDePrTiCr, tvfUncompleted);
    expectSamePage(page.text, expectedPage("deadline_groups.html"));
    // Six tasks with one completed: the uncompleted view shows 5, while FCompletedTasks still
    // counts the completed one.
    EXPECT_EQ(page.FRecsShown, 5);
    EXPECT_EQ(page.FCompletedTasks, 1);
}

// Titles and categories carry markup, quotes and "&", one title even a whole act: link; the
// fixture holds them as escaped text.
TEST_F(TaskPageTest, CategoryGroupsEscapeUserText)
{
    const double c = Day(2026, 3, 1);
    const TaskPage page = build(
        {
            {"<a href=\"act:done/1\">x</a>", "Work", c + 1, NullDate, 2, NullDate, ""},
            {"Report", "Work", c + 2, Day(2026, 3, 16), 1, NullDate, "Draft <v2> & send"},
            {"<b>Buy & \"sell\"", "R&D <lab>", c + 3, Day(2026, 3, 20), 0, NullDate,
             "\"quoted\" stays"},
            {"Plain task", "", c + 4, NullDate, 1, NullDate, ""},
        },
        smCaDePrTiCr, tvfUncompleted);
    expectSamePage(page.text, expectedPage("category_groups.html"));
    EXPECT_EQ(page.FRecsShown, 4);
}

// With smPrDeTiCr the priority grouping comes first, so "Second" and "First" share priority 0
// though their deadlines differ.
TEST_F(TaskPageTest, PriorityGroups)
{
    const double c = Day(2026, 3, 1);
    const TaskPage page = build(
        {
            {"Third", "Garden", c, Day(2026, 3, 17), 2, NullDate, ""},
            {"Second", "", c + 1, NullDate, 0, NullDate, ""},
            {"First", "", c + 2, today, 0, NullDate, ""},
        },
        smPrDeTiCr, tvfUncompleted);
    expectSamePage(page.text, expectedPage("priority_groups.html"));
    EXPECT_EQ(page.FRecsShown, 3);
}

// Priority 3 has no known level, but title order needs no priority groups, so it shows as the
// number; "Zed" is completed, leaving 2 shown.
TEST_F(TaskPageTest, TitleOrderHasNoGroupsAndShowsUnknownPriorityAsNumber)
{
    const double c = Day(2026, 3, 1);
    const TaskPage page = build(
        {
            {"Zed", "Misc", c, NullDate, 1, At(2026, 3, 2, 8, 0), ""},
            {"Beta", "Misc", c + 1, Day(2026, 3, 10), 0, NullDate, ""},
            {"Alpha", "Misc", c + 2, NullDate, 3, NullDate, "Line one\r\nLine two"},
        },
        smTiDePrCr, tvfUncompleted);
    expectSamePage(page.text, expectedPage("title_order.html"));
    EXPECT_EQ(page.FRecsShown, 2);
    EXPECT_EQ(page.FCompletedTasks, 1);
}

TEST_F(TaskPageTest, CreatedOrderForPrinting)
{
    const TaskPage page = build(
        {
            {"Older", "", At(2026, 3, 1, 9, 0), NullDate, 2, NullDate, "Made on the first"},
            {"Newer", "", At(2026, 3, 5, 9, 0), Day(2026, 4, 30), 1, NullDate, "Made on the fifth"},
        },
        smCreated, tvfUncompleted, true);
    expectSamePage(page.text, expectedPage("created_order_printing.html"));
    // A printed page has no action links at all, checked beside the fixture so the rule holds if
    // the fixture is regenerated.
    EXPECT_FALSE(page.text.contains(QStringLiteral("act:")));
    EXPECT_EQ(page.FRecsShown, 2);
}

TEST_F(TaskPageTest, CompletedView)
{
    const double c = Day(2026, 2, 1);
    const TaskPage page = build(
        {
            {"Done early", "Home", c, Day(2026, 2, 20), 1, At(2026, 3, 1, 9, 0),
             "Took https://example.org/report"},
            {"Open task", "Work", c + 1, today, 0, NullDate, ""},
            {"Done late", "Work", c + 2, NullDate, 0, At(2026, 3, 14, 18, 30), ""},
        },
        smCompletedDesc, tvfCompleted);
    // The uncompleted task takes record index 1 but is not shown.
    expectSamePage(page.text, expectedPage("completed_view.html"));
    // Two of the three tasks are completed; only those are shown, and both count as completed.
    EXPECT_EQ(page.FRecsShown, 2);
    EXPECT_EQ(page.FCompletedTasks, 2);
}

TEST_F(TaskPageTest, MessageRows)
{
    const double c = Day(2026, 3, 1);
    // Two completed tasks, so the uncompleted view has nothing to show but still counts 2
    // completed.
    const std::vector<TaskSpec> onlyCompleted = {{"Finished", "", c, NullDate, 1, c + 1, ""},
                                                 {"Finished too", "", c, NullDate, 1, c + 2, ""}};
    const std::vector<TaskSpec> onlyOpen = {{"Open", "", c, NullDate, 1, NullDate, ""}};
    struct Case {
        const char* name;
        std::vector<TaskSpec> tasks;
        TTaskViewFilter filter;
        const char* fixture;
        int completed;
    };
    // An empty list gives the same message in both views, while a list holding only tasks of the
    // other view gets its own message.
    const Case cases[] = {
        {"empty list, uncompleted view", {}, tvfUncompleted, "message_empty.html", 0},
        {"empty list, completed view", {}, tvfCompleted, "message_empty.html", 0},
        {"only completed tasks", onlyCompleted, tvfUncompleted, "message_no_uncompleted.html", 2},
        {"no completed tasks", onlyOpen, tvfCompleted, "message_no_completed.html", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Each filter is paired with a mode that suits it: the completed order for the completed
        // view and deadline grouping for the rest.
        const TaskPage page =
            build(k.tasks, k.filter == tvfCompleted ? smCompletedDesc : smDePrTiCr, k.filter);
        expectSamePage(page.text, expectedPage(k.fixture));
        // A message page never counts a shown task.
        EXPECT_EQ(page.FRecsShown, 0);
        EXPECT_EQ(page.FCompletedTasks, k.completed);
    }
}

TEST_F(TaskPageTest, UnknownPriorityFailsOnlyWhenGroupingByPriority)
{
    const double c = Day(2026, 3, 1);
    const std::vector<TaskSpec> tasks = {
        {"Fine", "", c, NullDate, 0, NullDate, ""},
        {"Odd", "", c + 1, NullDate, 7, NullDate, ""},
    };
    try {
        // Priority 7 has no group, so grouping by priority throws a ViewError with the level in
        // its message.
        build(tasks, smPrDeTiCr, tvfUncompleted);
        // Reached only when the build did not throw.
        ADD_FAILURE() << "no error";
    } catch (const ViewError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unknown priority level: 7"));
    }
    // A completed task is skipped before its group is worked out.
    EXPECT_NO_THROW(build({{"Odd", "", c, NullDate, 7, c + 1, ""}}, smPrDeTiCr, tvfUncompleted));
    // Every other order shows the unknown priority as its plain number in the row's priority cell.
    for (int mode : {smCaDePrTiCr, smDePrTiCr, smCreated, smTiDePrCr}) {
        const TaskPage page = build(tasks, mode, tvfUncompleted);
        EXPECT_TRUE(page.text.contains(
            QStringLiteral("<span style=\"font-size:smaller\">Priority:<br></span>7</td>")))
            << mode;
    }
}

// A stored mode is masked before use, and any masked value outside the enumeration falls back to
// the deadline order.
TEST_F(TaskPageTest, StoredModeOutsideTheEnumerationUsesTheDefaultOrder)
{
    const std::vector<TaskSpec> tasks = deadlineTasks(today);
    const QString deadlinePage = build(tasks, smDePrTiCr, tvfUncompleted).text;
    const QString titlePage = build(tasks, smTiDePrCr, tvfUncompleted).text;
    // Guards the test: if the two orders gave the same text, the comparisons below would prove
    // nothing.
    ASSERT_NE(deadlinePage, titlePage);
    // Only the low 7 bits count: 130 is mode 2, 133 is mode 5.
    EXPECT_EQ(build(tasks, 130, tvfUncompleted).text, deadlinePage);
    EXPECT_EQ(build(tasks, 133, tvfUncompleted).text, titlePage);
    // 6 and 127 are out of range as they are; 255 masks to 127, and -1 in two's complement masks
    // to 127 as well.
    for (int mode : {6, 127, 255, -1})
        EXPECT_EQ(build(tasks, mode, tvfUncompleted).text, deadlinePage) << mode;
}

// Each value is checked in three places: the completed cell, the deadline group heading and the
// overdue alert.
TEST_F(TaskPageTest, DatesBeforeTheEpochCutTheirFractionTowardsZero)
{
    // Before 30/12/1899 the fraction is still the time of day: -3.5 is noon of day -3, the day
    // the "today" test takes it for, not the day before.
    struct Case {
        double value;
        const char* date;
    };
    // Truncation towards zero: -3.99 becomes day -3, 27/12/1899, where rounding down would give
    // -4; -4.25 becomes -4, 26/12/1899; -0.5 becomes 0, 30/12/1899.
    const Case cases[] = {
        {1.75, "31/12/1899"}, {0.5, "30/12/1899"},  {-0.5, "30/12/1899"},  {-1.0, "29/12/1899"},
        {-3.0, "27/12/1899"}, {-3.5, "27/12/1899"}, {-3.99, "27/12/1899"}, {-4.25, "26/12/1899"},
    };
    for (const Case& c : cases) {
        const QString date = QString::fromLatin1(c.date);
        // Created at 0; only the completion date changes between cases.
        const TaskPage done =
            build({{"Done", "", 0, NullDate, 1, c.value, ""}}, smCompletedDesc, tvfCompleted);
        EXPECT_TRUE(done.text.contains("Completed:<br></span>" + date + "</td>")) << c.value;
        const TaskPage due =
            build({{"Due", "", 0, c.value, 1, NullDate, ""}}, smDePrTiCr, tvfUncompleted);
        EXPECT_TRUE(due.text.contains("<td class=\"group\" colspan=\"5\">Deadline: " + date))
            << c.value;
        // Every value lies far before today, so the deadline is always shown as an alert.
        EXPECT_TRUE(due.text.contains("<span class=\"alert\">" + date + "</span>")) << c.value;
    }
}

TEST_F(TaskPageTest, NoOpenListGivesAnEmptyPage)
{
    TaskTable closed;
    // The table here was never filled, so the page has no text and every count is zero.
    const TaskPage page =
        BuildTaskPage(closed, smDePrTiCr, tvfUncompleted, false, images, styleSheet, today);
    EXPECT_TRUE(page.text.isEmpty());
    EXPECT_EQ(page.FRecsShown, 0);
    EXPECT_EQ(page.FCompletedTasks, 0);
}

TEST_F(TaskPageTest, PageSelectsTheOrderOfTheMode)
{
    // Building a page switches the table to the index named after the mode, and it stays selected
    // afterwards.
    build(deadlineTasks(today), smCaDePrTiCr, tvfUncompleted);
    EXPECT_EQ(table.IndexName(), QStringLiteral("smCaDePrTiCr"));
    build(deadlineTasks(today), smCompletedDesc, tvfCompleted);
    EXPECT_EQ(table.IndexName(), QStringLiteral("smCompletedDesc"));
}
// A list for the filter: matches in titles, categories and details (one inside a link), tasks in
// groups that lose all their tasks, and a completed task that matches but is on the other tab.
std::vector<TaskSpec> filterTasks(double today)
{
    // Against "milk", three uncompleted tasks match (a title with a link in its details, a
    // category, details with markup), two match nothing, and the matching completed task sits on
    // the other tab.
    const double c = Day(2026, 3, 1);
    return {
        {"Buy milk", "Home", c + 1, today, 1, NullDate,
         "Oat milk & more from https://shop.example/milk?x=1&y=2.\r\nSoon"},
        {"Fix sink", "Home", c + 2, NullDate, 0, NullDate, "Call the plumber"},
        {"Run", "Milkman & co", c + 3, today + 2, 2, NullDate, ""},
        {"Report", "Work", c + 4, today + 1, 1, NullDate, "Not <milk>"},
        {"Tax", "Taxes", c + 5, NullDate, 1, NullDate, ""},
        {"Old milk", "Home", c + 6, NullDate, 1, At(2026, 3, 2, 9, 0), "milk"},
    };
}

TEST_F(TaskPageTest, FilteredPageKeepsGroupsWithMatchesShadesShownRowsAndMarksMatches)
{
    // The upper case query still finds "milk", "Milkman" and "<milk>", so the match ignores case.
    const TaskPage page = find(filterTasks(today), smCaDePrTiCr, tvfUncompleted, "MILK");
    expectSamePage(page.text, expectedPage("filtered_category_groups.html"));
    EXPECT_EQ(page.FRecsShown, 3);
    EXPECT_EQ(page.matched, 3);
    // matched counts the hits, tabTasks the uncompleted tasks, and the completed task is still
    // counted apart.
    EXPECT_EQ(page.tabTasks, 5);
    EXPECT_EQ(page.FCompletedTasks, 1);
}

TEST_F(TaskPageTest, FilterThatMatchesNothingSaysSoWithTheQueryEscaped)
{
    // The query's markup must come out escaped in the no-match message.
    const TaskPage page = find(filterTasks(today), smDePrTiCr, tvfUncompleted, "<b> & \"x\" -c:");
    expectSamePage(page.text, expectedPage("filtered_no_match.html"));
    EXPECT_EQ(page.FRecsShown, 0);
    EXPECT_EQ(page.matched, 0);
    EXPECT_EQ(page.tabTasks, 5);
    // A view without tasks keeps its own message, and an empty list its own.
    EXPECT_EQ(
        find({{"Open", "", today, NullDate, 1, NullDate, ""}}, smCompletedDesc, tvfCompleted, "x")
            .text,
        expectedPage("message_no_completed.html"));
    // With no tasks the query is never mentioned: the empty-list message wins.
    EXPECT_EQ(find({}, smDePrTiCr, tvfUncompleted, "x").text, expectedPage("message_empty.html"));
}

TEST_F(TaskPageTest, QueryWithoutTermsGivesTheUnfilteredPageExactly)
{
    const double c = Day(2026, 3, 1);
    const std::vector<TaskSpec> completedTasks = {
        {"Done early", "Home", c, Day(2026, 2, 20), 1, At(2026, 3, 1, 9, 0),
         "Took https://example.org/report"},
        {"Open task", "Work", c + 1, today, 0, NullDate, ""},
        {"Done late", "Work", c + 2, NullDate, 0, At(2026, 3, 14, 18, 30), ""}};
    struct Case {
        const char* name;
        std::vector<TaskSpec> tasks;
        int mode;
        TTaskViewFilter filter;
        const char* fixture;
    };
    const Case cases[] = {
        {"deadline groups", deadlineTasks(today), smDePrTiCr, tvfUncompleted,
         "deadline_groups.html"},
        {"completed view", completedTasks, smCompletedDesc, tvfCompleted, "completed_view.html"},
        {"empty list", {}, smDePrTiCr, tvfUncompleted, "message_empty.html"},
        {"no completed tasks",
         {{"Open", "", c, NullDate, 1, NullDate, ""}},
         smCompletedDesc,
         tvfCompleted,
         "message_no_completed.html"},
    };
    // The window hands in the memory of its last page, a filtered one among them.
    const QString lastPage = find(deadlineTasks(today), smDePrTiCr, tvfUncompleted, "e").text;
    for (const Case& k : cases) {
        // Empty text, blanks, a lone minus and empty quotes all parse to a query without terms.
        for (const char* text : {"", "   ", "-", "\"\""}) {
            SCOPED_TRACE(std::string(k.name) + ", query " + text);
            FillTaskTable(table, k.tasks);
            const TaskQuery query = TaskQuery::Parse(QString::fromLatin1(text));
            const TaskPage page = BuildTaskPage(table, k.mode, k.filter, false, images, styleSheet,
                                                today, PageQuery{&query, NullDate}, lastPage);
            expectSamePage(page.text, expectedPage(k.fixture));
            // With no terms every task on the tab counts as matched.
            EXPECT_EQ(page.matched, page.tabTasks);
        }
    }
    // A default-constructed query, without parsing, must also give the unfiltered page.
    const TaskQuery none;
    FillTaskTable(table, deadlineTasks(today));
    const TaskPage page = BuildTaskPage(table, smDePrTiCr, tvfUncompleted, false, images,
                                        styleSheet, today, PageQuery{&none, NullDate});
    expectSamePage(page.text, expectedPage("deadline_groups.html"));
    // Five uncompleted tasks in deadlineTasks, all counted as matched.
    EXPECT_EQ(page.matched, 5);
    EXPECT_EQ(page.tabTasks, 5);
}

TEST_F(TaskPageTest, TasksCreatedSinceTheFilterChangedStayShown)
{
    std::vector<TaskSpec> tasks = filterTasks(today);
    // Created at 10:00 today and matching nothing in the query.
    tasks.push_back({"New task", "", At(2026, 3, 15, 10, 0), NullDate, 1, NullDate, ""});
    const TaskPage kept = find(tasks, smTiDePrCr, tvfUncompleted, "milk", At(2026, 3, 15, 9, 0));
    // Three matches plus the new task, kept because it was created after 9:00.
    EXPECT_EQ(kept.FRecsShown, 4);
    EXPECT_EQ(kept.matched, 3);
    EXPECT_TRUE(kept.text.contains(QStringLiteral("New task")));
    const TaskPage later = find(tasks, smTiDePrCr, tvfUncompleted, "milk", At(2026, 3, 15, 11, 0));
    // With an 11:00 starting point the new task is older, so only the three matches remain.
    EXPECT_EQ(later.FRecsShown, 3);
    EXPECT_FALSE(later.text.contains(QStringLiteral("New task")));
}

TEST_F(TaskPageTest, FilterWorksOnTheCompletedView)
{
    // Only the completed task matches both the completion date limit and the word.
    const TaskPage page =
        find(filterTasks(today), smCompletedDesc, tvfCompleted, "done:<2026-03-03 milk");
    EXPECT_EQ(page.FRecsShown, 1);
    // A matched word is wrapped in a match span inside its cell.
    EXPECT_TRUE(page.text.contains(QStringLiteral("<span class=\"match\">milk</span></td>")));
    EXPECT_TRUE(page.text.contains(QStringLiteral("act:undo/6")));
}

// The outer table's rows of a page, each with what it holds up to the next one: a row line
// starts a line, the action buttons' own small table sits inside a line of its row.
QStringList OuterRows(const QString& text)
{
    QStringList rows;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        // A line starting "<tr" opens a row; other lines join the last row, except "</table>"
        // lines, and lines before the first row are dropped. The buttons' inner table starts its
        // line with "<table", so its "<tr>" opens no row.
        if (line.startsWith(QLatin1String("<tr")))
            rows.append(line);
        else if (!rows.isEmpty() && !line.startsWith(QLatin1String("</table>")))
            rows.last() += line;
    }
    return rows;
}

TEST_F(TaskPageTest, RowsSayWhereEachShownTaskIsAndTheTextStaysAsItWas)
{
    const double c = Day(2026, 3, 1);
    const std::vector<TaskSpec> completedTasks = {
        {"Done early", "Home", c - 28, Day(2026, 2, 20), 1, At(2026, 3, 1, 9, 0),
         "Took https://example.org/report"},
        {"Open task", "Work", c - 27, today, 0, NullDate, ""},
        {"Done late", "Work", c - 26, NullDate, 0, At(2026, 3, 14, 18, 30), ""}};
    const std::vector<TaskSpec> categoryTasks = {
        {"Report", "Work", c + 2, Day(2026, 3, 16), 1, NullDate, "Draft <v2> & send"},
        {"Plain task", "", c + 4, NullDate, 1, NullDate, ""},
        {"Paint", "Home", c + 3, Day(2026, 3, 20), 0, NullDate, ""}};
    struct Case {
        const char* name;
        std::vector<TaskSpec> tasks;
        int mode;
        TTaskViewFilter filter;
        const char* query;   // nullptr: no filter
        const char* fixture; // the page's text, byte for byte, where there is one
        int shown;
    };
    const Case cases[] = {
        {"groups by deadline", deadlineTasks(today), smDePrTiCr, tvfUncompleted, nullptr,
         "deadline_groups.html", 5},
        {"completed view", completedTasks, smCompletedDesc, tvfCompleted, nullptr,
         "completed_view.html", 2},
        {"groups by category", categoryTasks, smCaDePrTiCr, tvfUncompleted, nullptr, nullptr, 3},
        {"no groups", categoryTasks, smTiDePrCr, tvfUncompleted, nullptr, nullptr, 3},
        {"filtered", deadlineTasks(today), smDePrTiCr, tvfUncompleted, "plants", nullptr, 1},
        {"empty list", {}, smDePrTiCr, tvfUncompleted, nullptr, "message_empty.html", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TaskPage page = k.query ? find(k.tasks, k.mode, k.filter, QLatin1String(k.query))
                                      : build(k.tasks, k.mode, k.filter);
        if (k.fixture)
            expectSamePage(page.text, expectedPage(k.fixture));
        ASSERT_EQ(int(page.rows.size()), k.shown);
        EXPECT_EQ(page.FRecsShown, k.shown);
        const QStringList rows = OuterRows(page.text);
        std::vector<quint64> ids;
        for (const TaskPageRow& row : page.rows) {
            // firstRow indexes the outer rows of the page text; the row after it must exist too.
            ASSERT_GE(row.firstRow, 0);
            ASSERT_LT(row.firstRow + 1, rows.size());
            const QString links = QStringLiteral("act:doagain/%1\"").arg(row.recIndex);
            // The task's own row carries the do-again link with its record index.
            EXPECT_TRUE(rows[row.firstRow].contains(links)) << rows[row.firstRow].toStdString();
            // The row after a task row holds its details and has no action links.
            EXPECT_FALSE(rows[row.firstRow + 1].contains(QLatin1String("act:")))
                << "the details row follows: " << rows[row.firstRow + 1].toStdString();
            // Moves the table to the row's record so its id can be read there and compared.
            table.SetRecNo(row.recIndex);
            EXPECT_EQ(table.RecordId(), row.recordId);
            EXPECT_NE(row.recordId, 0u);
            ids.push_back(row.recordId);
        }
        std::sort(ids.begin(), ids.end());
        // Once the ids are sorted, any duplicate would sit next to its twin, and adjacent_find
        // would find it.
        EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "ids are distinct";
    }
}

TEST_F(TaskPageTest, ATaskKeepsItsRecordIdInEveryOrder)
{
    FillTaskTable(table, deadlineTasks(today));
    std::map<QString, quint64> idOf;
    // smCompletedDesc is tried with the uncompleted filter too; each order must still show the
    // same five tasks.
    for (const int mode : {smDePrTiCr, smTiDePrCr, smCaDePrTiCr, smCreated, smCompletedDesc}) {
        SCOPED_TRACE(mode);
        const TaskPage page =
            BuildTaskPage(table, mode, tvfUncompleted, false, images, styleSheet, today);
        ASSERT_EQ(page.rows.size(), 5u);
        for (const TaskPageRow& row : page.rows) {
            table.SetRecNo(row.recIndex);
            const QString title = table.AsString(TaskField::Title);
            // emplace keeps the first id seen for a title, so each later order is compared with
            // it.
            const auto [known, added] = idOf.emplace(title, row.recordId);
            EXPECT_EQ(known->second, row.recordId) << title.toStdString();
        }
    }
    // Five titles, each given one id across all orders.
    EXPECT_EQ(idOf.size(), 5u);
}

TEST_F(TaskPageTest, ButtonCellsTable)
{
    // Each row's buttons carry its own record index, with one, two and three digits, and the
    // row's shading, on both tabs and with a query that hides some rows.
    std::vector<TaskSpec> tasks;
    // 130 tasks give record indexes of one, two and three digits; every third is completed, and
    // every fourth has an "e" in its title for the query.
    for (int i = 0; i < 130; ++i) {
        const bool done = i % 3 == 0;
        tasks.push_back({QStringLiteral("Task %1%2").arg(i).arg(i % 4 == 0 ? "e" : ""), "",
                         today - 200 + i, today + i % 7, i % 3, done ? today - 1 : NullDate, ""});
    }
    struct Case {
        TTaskViewFilter filter;
        int mode;
        QString query;
    };
    const Case cases[] = {{tvfUncompleted, smDePrTiCr, QString()},
                          {tvfCompleted, smCompletedDesc, QString()},
                          {tvfUncompleted, smTiDePrCr, QStringLiteral("e")},
                          {tvfCompleted, smCompletedDesc, QStringLiteral("e")}};
    for (const Case& c : cases) {
        const TaskPage page = c.query.isEmpty() ? build(tasks, c.mode, c.filter)
                                                : find(tasks, c.mode, c.filter, c.query);
        // Enough rows that both shadings and many record indexes are exercised.
        ASSERT_GT(page.rows.size(), 10u);
        qsizetype from = 0;
        for (size_t r = 0; r < page.rows.size(); ++r) {
            const int rec = page.rows[r].recIndex;
            // The expected button cell, text for text, including its CRLF line ends.
            QString cell = QStringLiteral("<td width=\"96\" align=\"right\">\r\n<table "
                                          "border=\"0\" cellspacing=\"0\"");
            // Odd rows are shaded: row 0 is plain, row 1 gets the alternate class, and so on.
            cell += r % 2 ? QStringLiteral(" class=\"alternate\"><tr>") : QStringLiteral("><tr>");
            std::vector<TActionKind> kinds;
            // Uncompleted rows offer edit and done, completed rows undo; both then offer do again
            // and more.
            if (c.filter == tvfUncompleted)
                kinds = {TActionKind::Edit, TActionKind::Done};
            else
                kinds = {TActionKind::Undo};
            kinds.push_back(TActionKind::DoAgain);
            kinds.push_back(TActionKind::More);
            for (TActionKind kind : kinds)
                cell += QStringLiteral("<td class=\"action\">") + ActionLink(kind, rec, images) +
                        QStringLiteral("</td>");
            cell += QStringLiteral("</tr></table>\r\n</td>\r\n</tr>\r\n");
            // The search starts after the last match, so the cells must come in the same order as
            // page.rows.
            const qsizetype at = page.text.indexOf(cell, from);
            ASSERT_GE(at, 0) << "row " << r << " record " << rec;
            from = at + cell.size();
        }
        // One button cell per shown row, so no row has a second or missing cell.
        EXPECT_EQ(page.text.count(QStringLiteral("<td width=\"96\"")), qsizetype(page.rows.size()));
    }
}

} // namespace
