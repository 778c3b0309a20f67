// The iCalendar reader and writer against libical itself: the texts of tasks written here are
// the bytes libical writes for the same values, and what is read back is what libical reads,
// for hand-picked texts and for many made at random from the characters that need care.

#include "exchange/exchange_formats.h"
#include "exchange_fixture.h"
#include "store/details_text.h"

#include <ical.h>
#include <memory>
#include <random>

namespace {

struct PropertyFree {
    void operator()(icalproperty* p) const { icalproperty_free(p); }
};
struct ComponentFree {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// libical's content line for a property, folded, CR LF included. Where libical cuts the line
// between its CR and LF (a bare CR in the text, the LF on a line of its own), the rest of the
// line is kept whole instead.
QByteArray libicalLine(icalproperty* property)
{
    const std::unique_ptr<icalproperty, PropertyFree> owned(property);
    char* text = icalproperty_as_ical_string_r(property);
    QByteArray line(text);
    icalmemory_free_buffer(text);
    if (line.endsWith("\r\r\n \n")) {
        line.chop(5);
        line += "\r\n";
    }
    return line;
}

// The content line (folded, CR LF included) that starts with `name` in an export.
QByteArray exportedLine(const QByteArray& ics, const QByteArray& name)
{
    const qsizetype start = ics.indexOf("\r\n" + name) + 2;
    if (start < 2)
        return {};
    qsizetype end = start;
    do
        end = ics.indexOf("\r\n", end) + 2;
    while (end < ics.size() && ics[end] == ' ');
    return ics.mid(start, end - start);
}

QByteArray exportOf(const TaskEntry& task)
{
    return WriteICalendar({task}, {QStringLiteral("u-1")});
}

// Texts that need care: every character the escapes and the folding look at, letters of two
// and three and four bytes in UTF-8, and lengths around the fold.
std::vector<QString> trickyTexts()
{
    std::vector<QString> texts = {
        "",
        "plain",
        "a;b,c\\d",
        "back\\slash at the end\\",
        "line\nbreak\r\nand\rreturn",
        "tab\there, bell\b, feed\f, quote \" and colon :",
        "  spaces around  ",
        QString(73, u'x'),
        QString(74, u'x'),
        QString(75, u'x'),
        QString(200, u'y'),
        QString(72, u'x') + ";" + QString(30, u'z'),
        QString(70, u'x') + QStringLiteral("Łódź — 東京と大阪 😀 and more text after it, ") +
            QString(80, u'w'),
        QString(40, QChar(0x6771)),
    };
    const QString alphabet = QStringLiteral("ab c;:,\\\n\t\"é東") + QString::fromUcs4(U"😀");
    std::mt19937 random(5545);
    for (int i = 0; i < 400; ++i) {
        QString text;
        const int length = int(random() % 220);
        while (text.size() < length) {
            const qsizetype at = qsizetype(random() % alphabet.size());
            // The emoji is two UTF-16 units; take it whole.
            if (alphabet[at].isSurrogate())
                text += QString::fromUcs4(U"😀");
            else
                text += alphabet[at];
        }
        texts.push_back(text);
    }
    return texts;
}

} // namespace

TEST(ICalendarAgainstLibical, TextPropertiesAreWrittenAsLibicalWritesThem)
{
    for (const QString& text : trickyTexts()) {
        TaskEntry task;
        task.created = At(2026, 3, 1, 10, 0);
        task.title = text;
        task.details = text;
        const QByteArray ics = exportOf(task);
        const QByteArray utf8 = text.toUtf8();
        EXPECT_EQ(exportedLine(ics, "SUMMARY:"),
                  libicalLine(icalproperty_new_summary(utf8.constData())))
            << utf8.toStdString();
        if (text.isEmpty())
            continue; // no DESCRIPTION at all
        const QByteArray details = DetailsWithLf(text).toUtf8();
        EXPECT_EQ(exportedLine(ics, "DESCRIPTION:"),
                  libicalLine(icalproperty_new_description(details.constData())))
            << utf8.toStdString();
    }
}

TEST(ICalendarAgainstLibical, DatesAndTheRestAreWrittenAsLibicalWritesThem)
{
    TaskEntry task;
    task.title = "t";
    task.created = At(2026, 7, 10, 18, 0, 5);
    task.completed = At(2026, 7, 11, 8, 15);
    task.deadline = At(2026, 12, 31);
    task.priority = 2;
    const QByteArray ics = exportOf(task);
    icaltimetype created = icaltime_from_timet_with_zone(
        LocalDateTime(task.created).toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
    icaltimetype completed = icaltime_from_timet_with_zone(
        LocalDateTime(task.completed).toSecsSinceEpoch(), 0, icaltimezone_get_utc_timezone());
    EXPECT_EQ(exportedLine(ics, "CREATED:"), libicalLine(icalproperty_new_created(created)));
    EXPECT_EQ(exportedLine(ics, "DTSTAMP:"), libicalLine(icalproperty_new_dtstamp(completed)));
    EXPECT_EQ(exportedLine(ics, "COMPLETED:"), libicalLine(icalproperty_new_completed(completed)));
    EXPECT_EQ(exportedLine(ics, "DUE;"),
              libicalLine(icalproperty_new_due(icaltime_from_day_of_year(365, 2026))));
    EXPECT_EQ(exportedLine(ics, "PRIORITY:"), libicalLine(icalproperty_new_priority(9)));
    EXPECT_EQ(exportedLine(ics, "STATUS:"),
              libicalLine(icalproperty_new_status(ICAL_STATUS_COMPLETED)));
    EXPECT_EQ(exportedLine(ics, "UID:"), libicalLine(icalproperty_new_uid("u-1")));
}

TEST(ICalendarAgainstLibical, TextsAreReadAsLibicalReadsThem)
{
    // Written by libical, and by hand with the escapes other programs use.
    std::vector<QByteArray> values;
    for (const QString& text : trickyTexts()) {
        char* line =
            icalproperty_as_ical_string_r(std::unique_ptr<icalproperty, PropertyFree>(
                                              icalproperty_new_summary(text.toUtf8().constData()))
                                              .get());
        values.push_back(QByteArray(line).mid(8)); // after "SUMMARY:"
        icalmemory_free_buffer(line);
    }
    for (const char* value :
         {"a\\Nb\\nc\\r\r\n", "\\t\\T\\b\\f\\\"\\:\\x done\r\n", "trailing\\\r\n",
          "  both ends  \r\n", "comma\\, semicolon\\; backslash\\\\\r\n"})
        values.push_back(value);
    for (const QByteArray& value : values) {
        const QByteArray ics = "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:" + value +
                               "DESCRIPTION:" + value + "END:VTODO\r\nEND:VCALENDAR\r\n";
        const std::unique_ptr<icalcomponent, ComponentFree> parsed(
            icalparser_parse_string(ics.constData()));
        icalcomponent* todo = icalcomponent_get_first_component(parsed.get(), ICAL_VTODO_COMPONENT);
        ASSERT_NE(todo, nullptr) << value.toStdString();
        const QString summary = QString::fromUtf8(icalcomponent_get_summary(todo));
        const SourceTasks read = ReadICalendar(ics, "s");
        ASSERT_EQ(read.tasks.size(), 1u);
        // The list keeps a title on one line; the details as the list writes line breaks.
        TaskEntry expected;
        expected.title = summary;
        expected.details = DetailsWithCrLf(summary);
        QStringList notes;
        FitTexts(expected, notes);
        EXPECT_EQ(read.tasks[0].task.title, expected.title) << value.toStdString();
        EXPECT_EQ(read.tasks[0].task.details, expected.details) << value.toStdString();
    }
}

TEST(ICalendarAgainstLibical, TheFirstCategoryIsTheFirstValueOfTheList)
{
    // As RFC 5545 splits a list: at commas that are not escaped. libical 3.0 reads some of these
    // otherwise (A\,B,C as one category, an escaped backslash before a comma as an escaped comma).
    struct Case {
        const char* value;
        const char* first;
    };
    const Case cases[] = {
        {"Home", "Home"},         {"Home,Work", "Home"},
        {" Home , Work", "Home"}, {"Home\\,Garden,Weekly", "Home,Garden"},
        {"A\\,B,C", "A,B"},       {"A\\\\,B", "A\\"},
        {",Work", "Work"},        {",,", ""},
        {"R\\;D", "R;D"},         {"trailing\\", "trailing"},
    };
    for (const Case& c : cases) {
        const QByteArray ics = QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nSUMMARY:t\r\n"
                                          "CATEGORIES:") +
                               c.value + "\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
        const SourceTasks read = ReadICalendar(ics, "s");
        ASSERT_EQ(read.tasks.size(), 1u);
        EXPECT_EQ(read.tasks[0].task.category, QString::fromUtf8(c.first)) << c.value;
    }
}

TEST(ICalendarAgainstLibical, NoFoldCutsALineBreakInTwo)
{
    // libical cut a line whose last piece held 73 octets between its CR and LF.
    for (int length = 60; length < 240; ++length) {
        TaskEntry task;
        task.created = At(2026, 3, 1, 10, 0);
        task.title = QString(length, u'x');
        task.details = QString(length, u'y');
        const QByteArray ics = exportOf(task);
        // Every CR starts a line break and every LF ends one.
        EXPECT_EQ(ics.count('\r'), ics.count("\r\n")) << length;
        EXPECT_EQ(ics.count('\n'), ics.count("\r\n")) << length;
        const SourceTasks read = ReadICalendar(ics, "s");
        ASSERT_EQ(read.tasks.size(), 1u);
        TaskEntry expected = task;
        QStringList notes;
        FitTexts(expected, notes); // the list's limit on a title's length
        EXPECT_EQ(read.tasks[0].task.title, expected.title);
        EXPECT_EQ(read.tasks[0].task.details, expected.details);
    }
}

TEST(ICalendarAgainstLibical, TimesAreTakenInTheZoneTheirCalendarDefines)
{
    // A zone no system knows, ten hours east of UTC: defined in the first calendar only.
    const QByteArray zone = "BEGIN:VTIMEZONE\r\nTZID:Custom/Plus10\r\nBEGIN:STANDARD\r\n"
                            "DTSTART:19700101T000000\r\nTZOFFSETFROM:+1000\r\nTZOFFSETTO:+1000\r\n"
                            "END:STANDARD\r\nEND:VTIMEZONE\r\n";
    const QByteArray todo = "BEGIN:VTODO\r\nSUMMARY:t\r\n"
                            "CREATED;TZID=Custom/Plus10:20260301T100000\r\n"
                            "DUE;TZID=\"Custom/Plus10\":20260320T050000\r\nEND:VTODO\r\n";
    const QByteArray ics = "BEGIN:VCALENDAR\r\n" + zone + todo + "END:VCALENDAR\r\n" +
                           "BEGIN:VCALENDAR\r\n" + todo + "END:VCALENDAR\r\n";
    const SourceTasks read = ReadICalendar(ics, "s");
    ASSERT_EQ(read.tasks.size(), 2u);
    // 10:00 there is midnight in UTC, 01:00 in Berlin; 05:00 on the 20th is the 19th here.
    EXPECT_EQ(read.tasks[0].task.created, At(2026, 3, 1, 1, 0));
    EXPECT_EQ(read.tasks[0].task.deadline, At(2026, 3, 19));
    // The second calendar does not define the zone: its times are the wall-clock times.
    EXPECT_EQ(read.tasks[1].task.created, At(2026, 3, 1, 10, 0));
    EXPECT_EQ(read.tasks[1].task.deadline, At(2026, 3, 20));
}

TEST(ICalendarAgainstLibical, AZoneWhoseRulesRepeatMoreOftenThanYearlyIsPassedOver)
{
    // libical would work out such a zone's offsets hour by hour since 1970.
    const QByteArray ics =
        "BEGIN:VCALENDAR\r\nBEGIN:VTIMEZONE\r\nTZID:Custom/Hourly\r\nBEGIN:STANDARD\r\n"
        "DTSTART:19700101T000000\r\nRRULE:FREQ=HOURLY\r\nTZOFFSETFROM:+1000\r\n"
        "TZOFFSETTO:+1000\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VTODO\r\nSUMMARY:t\r\nDUE;TZID=Custom/Hourly:20260320T050000\r\nEND:VTODO\r\n"
        "END:VCALENDAR\r\n";
    const SourceTasks read = ReadICalendar(ics, "s");
    ASSERT_EQ(read.tasks.size(), 1u);
    EXPECT_EQ(read.tasks[0].task.deadline, At(2026, 3, 20)); // the wall-clock time
}
