/*
 * Maps an image source to an index into a growing entry list, reading each path's file at most
 * once. indexOf checks a ring of recent lookups first, then the hash, and only then loads. Entries
 * are never removed, so an index stays valid.
 */
#include "htmlview/image_cache.h"

#include <QImageReader>
#include <QUrl>

namespace htmlview {

int ImageCache::indexOf(QStringView source)
{
    source = source.trimmed();
    for (const Recent& r : FRecent) {
        // Unused slots keep index -1 and are skipped.
        if (r.index >= 0 && r.path == source)
            return r.index;
    }
    QString path = source.toString();
    int found = FIndex.value(path, -1);
    if (found < 0)
        found = load(path);
    FRecent[FNextRecent] = {path, found};
    FNextRecent = (FNextRecent + 1) % RecentCount;
    return found;
}

int ImageCache::load(const QString& path)
{
    QString file = path;
    // A file: URL becomes a local path; other text is read as a path.
    if (file.startsWith(u"file:", Qt::CaseInsensitive))
        file = QUrl(file).toLocalFile();
    Entry e;
    if (!file.isEmpty()) {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        e.image = reader.read();
    }
    e.size = e.image.isNull() ? QSize(PlaceholderSize, PlaceholderSize) : e.image.size();
    int index = int(FEntries.size());
    FEntries.push_back(std::move(e));
    FIndex.insert(path, index);
    return index;
}

} // namespace htmlview
