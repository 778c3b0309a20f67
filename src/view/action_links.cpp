/*
 * Builds the HTML of a task row's image buttons. Each button is an anchor whose href is an act:
 * word, a slash and the record index, wrapped around an img whose src is one of five theme image
 * paths. A link can be written whole, or as head and tail halves so that callers can reuse the
 * fixed text and insert only the number. DecimalDigits writes that number into a caller's buffer.
 */
#include "view/action_links.h"

#include <QDir>

// Digits go from the end of the 12-slot buffer backwards, and the view covers only the used tail.
// Negating through unsigned keeps INT_MIN exact: its ten digits plus the sign fill 11 slots.
// Example: -305 puts '5', '0', '3' and '-' in slots 11 down to 8, giving a view of length 4.
QStringView DecimalDigits(int value, char16_t (&digits)[12])
{
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    int n = 12;
    // do-while, so zero still writes one digit "0".
    do {
        digits[--n] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[--n] = u'-';
    return QStringView(digits + n, 12 - n);
}

namespace {
// Decimal digits straight into the page, without a temporary string per link.
void appendNumber(QString& out, int value)
{
    char16_t digits[12];
    out += DecimalDigits(value, digits);
}

const QString& imagePath(TActionKind kind, const ActionImagePaths& paths)
{
    switch (kind) {
    case TActionKind::Edit:
        return paths.ImgEditTask;
    case TActionKind::Done:
        return paths.ImgTaskDone;
    case TActionKind::DoAgain:
        return paths.ImgDoTaskAgain;
    case TActionKind::More:
        return paths.ImgMore;
    case TActionKind::Undo:
        return paths.ImgUndoTask;
    }
    // Reached only for a value outside the five kinds; it falls back to the edit image.
    return paths.ImgEditTask;
}
} // namespace

QString ActionImageFileName(TActionKind kind)
{
    switch (kind) {
    case TActionKind::Edit:
        return QStringLiteral("edittask.png");
    case TActionKind::Done:
        return QStringLiteral("taskdone.png");
    case TActionKind::DoAgain:
        return QStringLiteral("dotaskagain.png");
    case TActionKind::More:
        return QStringLiteral("more.png");
    case TActionKind::Undo:
        return QStringLiteral("undotask.png");
    }
    return {};
}

ActionImagePaths SetActionImagePaths(const QString& dataFolder)
{
    // cleanPath drops a trailing separator, so the join has exactly one slash before Theme.
    const QString theme = QDir::cleanPath(dataFolder) + QStringLiteral("/Theme/");
    ActionImagePaths paths;
    paths.ImgEditTask = theme + ActionImageFileName(TActionKind::Edit);
    paths.ImgTaskDone = theme + ActionImageFileName(TActionKind::Done);
    paths.ImgDoTaskAgain = theme + ActionImageFileName(TActionKind::DoAgain);
    paths.ImgMore = theme + ActionImageFileName(TActionKind::More);
    paths.ImgUndoTask = theme + ActionImageFileName(TActionKind::Undo);
    return paths;
}

QLatin1StringView ActionText(TActionKind kind)
{
    switch (kind) {
    case TActionKind::Edit:
        return QLatin1StringView("act:edit");
    case TActionKind::Done:
        return QLatin1StringView("act:done");
    case TActionKind::DoAgain:
        return QLatin1StringView("act:doagain");
    case TActionKind::More:
        return QLatin1StringView("act:menu");
    case TActionKind::Undo:
        return QLatin1StringView("act:undo");
    }
    return {};
}

void AppendActionLinkHead(QString& out, TActionKind kind)
{
    out += QStringView(u"<a href=\"");
    out += ActionText(kind);
    out += QLatin1Char('/');
}

void AppendActionLinkTail(QString& out, TActionKind kind, const ActionImagePaths& paths)
{
    out += QStringView(u"\" class=\"button\"><img src=\"");
    out += imagePath(kind, paths);
    out += QStringView(u"\" border=\"0\"></a>");
}

void AppendActionLink(QString& out, TActionKind kind, int recIndex, const ActionImagePaths& paths)
{
    AppendActionLinkHead(out, kind);
    appendNumber(out, recIndex);
    AppendActionLinkTail(out, kind, paths);
}

QString ActionLink(TActionKind kind, int recIndex, const ActionImagePaths& paths)
{
    QString out;
    // 96 covers the fixed markup, the act word and up to eleven digits; only the image path varies
    // in length.
    out.reserve(96 + imagePath(kind, paths).size());
    AppendActionLink(out, kind, recIndex, paths);
    return out;
}
