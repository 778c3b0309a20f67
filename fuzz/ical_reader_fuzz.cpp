// The iCalendar reader over any text: it reads tasks or names the line it cannot read, and what
// it reads, written out again, reads back as the same number of tasks with the same texts.

#include "exchange/exchange.h"
#include "exchange/exchange_formats.h"
#include "fuzz_support.h"

namespace {

// What the format keeps of a text: no carriage returns, backspaces or form feeds (the writer
// leaves them out, as libical does), and no spaces at its ends: those written as they are, not
// line breaks, which are written as \n.
QString kept(QString text)
{
    text.remove(u'\r');
    text.remove(u'\b');
    text.remove(u'\f');
    const auto trimmed = [](QChar c) { return c.isSpace() && c != u'\n'; };
    while (!text.isEmpty() && trimmed(text.back()))
        text.chop(1);
    qsizetype start = 0;
    while (start < text.size() && trimmed(text[start]))
        ++start;
    return text.mid(start);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using fuzz::check;
    SourceTasks read;
    try {
        read = ReadSource(fuzz::bytesOf(data, size), ExchangeFormat::ICalendar, "fuzz");
    } catch (const ExchangeError& e) {
        check(e.message().startsWith(QStringLiteral("fuzz line ")), "an error names its line",
              e.message());
        check(!e.message().contains(u'\n'), "an error is one line", e.message());
        return 0;
    }
    std::vector<TaskEntry> tasks;
    std::vector<QString> uids;
    for (const SourceTask& t : read.tasks) {
        tasks.push_back(t.task);
        uids.push_back(t.uid);
    }
    const QByteArray written = WriteICalendar(tasks, uids);
    const SourceTasks again = ReadSource(written, ExchangeFormat::ICalendar, "again");
    check(again.tasks.size() == tasks.size(), "an export reads back whole",
          QString::fromUtf8(written));
    for (size_t i = 0; i < tasks.size(); ++i) {
        check(again.tasks[i].task.title == kept(tasks[i].title), "a title comes back",
              tasks[i].title);
        check(again.tasks[i].task.category == kept(tasks[i].category), "a category comes back",
              tasks[i].category);
        check(again.tasks[i].uid == kept(uids[i]), "a UID comes back", uids[i]);
    }
    return 0;
}
