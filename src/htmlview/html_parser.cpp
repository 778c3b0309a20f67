/*
 * Turns an HTML string into a Dom in one forward pass, repairing malformed markup roughly the way
 * browsers do. run scans text up to each '<', and markup sorts what follows into start tags, end
 * tags, comments, doctype and processing instructions, flushing the pending text first. startTag
 * reads the name and attributes into FAttrs, and insertElement then places the element using
 * FStack, the open elements with the root at index 0. Strings stay views into the Dom's copy of
 * the source unless they needed decoding or lower-casing, in which case Dom::keep stores the copy.
 * Cells get implicit rows and close one another, and content found directly in a table or row is
 * moved before the table.
 */
#include "htmlview/html_parser.h"

#include "htmlview/entities.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace htmlview {

namespace {

// Bit n set means ASCII character n is in the set; each character used here is below 64, so one
// 64-bit word holds a whole set.
constexpr uint64_t SpaceBits =
    (1ull << ' ') | (1ull << '\n') | (1ull << '\r') | (1ull << '\t') | (1ull << '\f');
// What ends a tag name, and what ends an attribute's name.
constexpr uint64_t TagNameEndBits = SpaceBits | (1ull << '/') | (1ull << '>');
constexpr uint64_t AttrNameEndBits = TagNameEndBits | (1ull << '=');
constexpr uint64_t SpaceOrSlashBits = SpaceBits | (1ull << '/');

// Characters of 64 and above are never members, so letters and non-ASCII text fail on the first
// comparison.
inline bool inSet(char16_t c, uint64_t bits)
{
    return c < 64 && ((bits >> c) & 1);
}
inline bool isSpace(char16_t c)
{
    return inSet(c, SpaceBits);
}
// For each ASCII character of a name: 0 where the name ends, 0xFF for NUL (a name holding one
// is no known name), else the character lower-cased.
struct NameChars {
    // Indexed by character code; readPacked looks up only codes below 128 and handles the rest
    // itself.
    uint8_t map[128] = {};
    constexpr explicit NameChars(uint64_t ends)
    {
        for (int c = 0; c < 128; ++c) {
            // 0xFF for NUL is the only entry with bit 0x80 set, which is how readPacked recognises
            // it after the fact.
            if (c < 64 && ((ends >> c) & 1))
                map[c] = 0;
            else if (c == 0)
                map[c] = 0xFF;
            else
                map[c] = uint8_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
    }
};
// Tag names end at space, '/' or '>'; attribute names also end at '=', so "<a href=x>" reads "a"
// and then "href".
constexpr NameChars kTagNameChars(TagNameEndBits);
constexpr NameChars kAttrNameChars(AttrNameEndBits);

inline bool isAsciiLetter(char16_t c)
{
    // Setting bit 0x20 folds upper case onto lower: 'A' (0x41) becomes 'a' (0x61), so one range
    // test covers both.
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline char16_t lower(char16_t c)
{
    return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c;
}

// Elements that go into the head when they appear before the body exists.
bool isHeadContent(Tag t)
{
    return t == Tag::Style || t == Tag::Script || t == Tag::Title || t == Tag::Meta ||
           t == Tag::Link;
}
// End tags and paragraph closing never search past these on the stack, so a stray "</b>" inside a
// cell cannot close a <b> opened outside the table.
bool isScopeBoundary(Tag t)
{
    return t == Tag::Td || t == Tag::Th || t == Tag::Table || t == Tag::Html;
}
bool closesParagraph(Tag t)
{
    return t == Tag::P || t == Tag::Div || t == Tag::Center || t == Tag::Hr || t == Tag::Header;
}

class Parser {
public:
    Parser(Dom& dom, const QString& src)
        : FDom(dom), FSrc(src), FData(reinterpret_cast<const char16_t*>(src.constData())),
          FSize(src.size())
    {
        // Index 0 is the root and is never popped: every loop that closes elements stops at index
        // 1, and ensureBody trims back to it.
        FStack.reserve(64);
        FStack.push_back(dom.root());
    }

    void run()
    {
        // textStart moves only after consumed markup, so a literal '<' stays part of the
        // surrounding text.
        qsizetype textStart = 0;
        qsizetype i = 0;
        FTextAmpersand = false;
        while (i < FSize) {
            if (FData[i] != u'<') {
                // Whether the text holds a character reference is noted on the way.
                i = findEither(i, u'<', u'&');
                if (i < FSize && FData[i] == u'&') {
                    FTextAmpersand = true;
                    // After an '&' only the next '<' matters; passing '<' twice makes findEither a
                    // one-character search.
                    i = findEither(i + 1, u'<', u'<');
                }
                if (i >= FSize)
                    break;
            }
            qsizetype used = markup(i, textStart);
            // markup returns 0 for a '<' not followed by a letter, '/', '!' or '?', or for one at
            // the very end; textStart and FTextAmpersand keep their values, so the text around it
            // is later flushed as one node.
            if (used == 0) {
                ++i; // a literal '<'
                continue;
            }
            i += used;
            textStart = i;
            // Reset only after markup, because markup has already flushed the text the flag
            // described.
            FTextAmpersand = false;
        }
        // Flushes text after the last markup, or the whole input when it holds none.
        flushText(textStart, FSize);
    }

private:
    // The first place at or after `from` holding `a` or `b`; FSize when none. Eight characters
    // a step where the processor allows: texts, paths and addresses are long.
    qsizetype findEither(qsizetype from, char16_t a, char16_t b) const
    {
        qsizetype k = from;
#ifdef __SSE2__
        const __m128i va = _mm_set1_epi16(short(a));
        const __m128i vb = _mm_set1_epi16(short(b));
        // Unaligned loads of eight UTF-16 units while a full block remains; the scalar loop below
        // handles the tail.
        for (; k + 8 <= FSize; k += 8) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(FData + k));
            const int mask =
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb)));
            // Each 16-bit lane sets two mask bits, so the lowest set bit halved is the lane: a
            // match in lane 3 sets bits 6 and 7, ctz gives 6, and 6 >> 1 = 3.
            if (mask != 0)
                return k + (__builtin_ctz(unsigned(mask)) >> 1);
        }
#endif
        for (; k < FSize; ++k) {
            if (FData[k] == a || FData[k] == b)
                return k;
        }
        return FSize;
    }

    QStringView view(qsizetype from, qsizetype to) const
    {
        return QStringView(FSrc).mid(from, to - from);
    }

    // Handles markup starting at i; returns the characters consumed, 0 when '<' is text.
    qsizetype markup(qsizetype i, qsizetype textStart)
    {
        qsizetype j = i + 1;
        // A '<' as the last character is text.
        if (j >= FSize)
            return 0;
        char16_t c = FData[j];
        if (isAsciiLetter(c)) {
            flushText(textStart, i);
            return startTag(i);
        }
        if (c == u'/') {
            // "</" not followed by a letter, such as "</ >" or "</3", is dropped through the next
            // '>' without closing anything.
            if (j + 1 < FSize && isAsciiLetter(FData[j + 1])) {
                flushText(textStart, i);
                return endTag(i);
            }
            flushText(textStart, i);
            return skipTo(i, u'>');
        }
        if (c == u'!') {
            flushText(textStart, i);
            // "<!-->" and "<!--->" end at once; any other comment runs to the first "-->", and one
            // never closed swallows the rest of the input.
            if (j + 2 < FSize && FData[j + 1] == u'-' && FData[j + 2] == u'-') {
                qsizetype k = j + 3;
                if (k < FSize && FData[k] == u'>')
                    return k + 1 - i;
                if (k + 1 < FSize && FData[k] == u'-' && FData[k + 1] == u'>')
                    return k + 2 - i;
                qsizetype end = FSrc.indexOf(QLatin1StringView("-->"), k);
                return end < 0 ? FSize - i : end + 3 - i;
            }
            // A doctype counts only before the first start tag; all other "<!" markup, doctype or
            // not, is skipped to the next '>'.
            if (!FSeenElement && startsWithDoctype(j + 1))
                FDom.setQuirksMode(false);
            return skipTo(i, u'>');
        }
        if (c == u'?') {
            flushText(textStart, i);
            return skipTo(i, u'>');
        }
        return 0;
    }

    bool startsWithDoctype(qsizetype k) const
    {
        static constexpr char16_t word[] = u"doctype";
        for (qsizetype m = 0; m < 7; ++m) {
            if (k + m >= FSize || lower(FData[k + m]) != word[m])
                return false;
        }
        return true;
    }

    // Returns the length from i through the first `stop` inclusive, or to the end of input when
    // none follows.
    qsizetype skipTo(qsizetype i, char16_t stop)
    {
        for (qsizetype k = i; k < FSize; ++k) {
            if (FData[k] == stop)
                return k + 1 - i;
        }
        return FSize - i;
    }

    // The source's characters from..to lower-cased into `buf`; empty when longer than any name
    // the tree knows.
    QStringView lowerShortName(qsizetype from, qsizetype to, char16_t (&buf)[16]) const
    {
        const qsizetype len = to - from;
        // Sixteen leaves room for the eleven-letter names the packed lookup cannot hold; longer
        // names get an empty view.
        if (len >= 16)
            return {};
        for (qsizetype m = 0; m < len; ++m)
            buf[m] = lower(FData[from + m]);
        return QStringView(buf, len);
    }

    // Reads a name from k to the first character `chars` ends it at; returns its end, and in
    // `key` the name lower-cased and packed (dom.h), 0 when it cannot be.
    qsizetype readPacked(qsizetype k, const NameChars& chars, uint64_t& key) const
    {
        const qsizetype start = k;
        uint64_t packed = 0;
        // Collects the OR of every mapped byte; only NUL's 0xFF and the 0x80 set for non-ASCII
        // have the high bit, so one test at the end rejects both.
        unsigned poison = 0;
        for (; k < FSize; ++k) {
            const char16_t c = FData[k];
            if (c >= 0x80) {
                // Non-ASCII characters do not end the name; they only make its key unusable.
                poison = 0x80;
                continue;
            }
            const uint8_t m = chars.map[c];
            if (m == 0)
                break;
            poison |= m;
            packed = packed << 8 | m;
        }
        // Names over eight characters have shifted their first bytes out, so the length check
        // zeroes their key as well. Example: "TD" packs 't' then 'd' into 0x7464.
        key = (poison & 0x80) == 0 && k - start <= 8 ? packed : 0;
        return k;
    }

    // Reads a tag name at k, lower-cased; returns its end.
    qsizetype readName(qsizetype k, Tag& tag, QStringView& unknownName)
    {
        const qsizetype start = k;
        uint64_t key;
        k = readPacked(k, kTagNameChars, key);
        tag = tagFromPackedName(key);
        if (tag == Tag::Unknown)
            unknownName = FDom.keep(view(start, k).toString().toLower());
        return k;
    }

    qsizetype startTag(qsizetype i)
    {
        Tag tag;
        QStringView unknownName;
        qsizetype k = readName(i + 1, tag, unknownName);
        // Set before any early return, so even a start tag cut off by the end of input keeps a
        // later doctype from leaving quirks mode.
        FSeenElement = true;
        // FAttrs is reused for each tag; newElement and mergeAttributes read it after this loop.
        FAttrs.clear();
        // Attributes.
        for (;;) {
            // Slashes between attributes are skipped like spaces, so "<br/>" or "<img src=x />"
            // gains nothing from its slash.
            while (k < FSize && inSet(FData[k], SpaceOrSlashBits))
                ++k;
            if (k >= FSize)
                return FSize - i; // a tag cut off by the end of input is dropped
            if (FData[k] == u'>') {
                ++k;
                break;
            }
            const qsizetype nameStart = k;
            uint64_t key = 0;
            if (FData[k] != u'=') {
                k = readPacked(k, kAttrNameChars, key);
            } else {
                ++k; // the first character may be anything, even '='
                while (k < FSize && !inSet(FData[k], AttrNameEndBits))
                    ++k;
            }
            const qsizetype nameEnd = k;
            while (k < FSize && isSpace(FData[k]))
                ++k;
            QStringView value;
            bool ampersand = false;
            if (k < FSize && FData[k] == u'=') {
                ++k;
                while (k < FSize && isSpace(FData[k]))
                    ++k;
                if (k >= FSize)
                    return FSize - i;
                // For a quoted value the first '&' is sought together with the quote, and after
                // one is found only the closing quote is needed; an unclosed quote drops the whole
                // tag.
                if (FData[k] == u'"' || FData[k] == u'\'') {
                    char16_t q = FData[k];
                    qsizetype vs = ++k;
                    k = findEither(k, q, u'&');
                    ampersand = k < FSize && FData[k] == u'&';
                    if (ampersand)
                        k = findEither(k + 1, q, q);
                    if (k >= FSize)
                        return FSize - i;
                    value = view(vs, k);
                    ++k;
                } else {
                    qsizetype vs = k;
                    // An unquoted value ends only at space or '>', so "<a href=x/>" gives the
                    // value "x/".
                    while (k < FSize && !isSpace(FData[k]) && FData[k] != u'>')
                        ++k;
                    value = view(vs, k);
                    ampersand = mayHoldEntity(value);
                }
            }
            Attr a;
            // Names of up to eight characters use the packed key; longer ones, such as the
            // eleven-letter cellspacing and cellpadding, go through the string lookup.
            if (nameEnd - nameStart <= 8) {
                a = attrFromPackedName(key);
            } else {
                char16_t nb[16];
                a = attrFromName(lowerShortName(nameStart, nameEnd, nb));
            }
            // Unknown attributes are discarded before any decoding, so their values cost nothing.
            if (a != Attr::Unknown) {
                if (ampersand) {
                    QString decoded;
                    decodeEntities(value, decoded);
                    // keep stores the decoded copy in the Dom, so the view outlives this local
                    // string.
                    value = FDom.keep(std::move(decoded));
                }
                FAttrs.push_back({a, 0, value});
            }
        }
        // The content of style, script and title is not parsed as markup: it runs to the matching
        // end tag and becomes one text node, entity-decoded only for title.
        if (tag == Tag::Style || tag == Tag::Script || tag == Tag::Title) {
            insertElement(tag, unknownName);
            qsizetype end = findRawTextEnd(k, tag);
            // An empty element such as "<style></style>" gets no text node.
            if (end > k) {
                QStringView raw = view(k, end);
                if (tag == Tag::Title && mayHoldEntity(raw)) {
                    QString decoded;
                    decodeEntities(raw, decoded);
                    raw = FDom.keep(std::move(decoded));
                }
                uint32_t t = FDom.createNode(Tag::Text, raw);
                // FRawParent is the element insertElement just made, in the head or at the current
                // place in the body.
                FDom.appendChild(FRawParent, t);
            }
            // With no end tag the content ran to the end of input, which is consumed.
            if (end >= FSize)
                return FSize - i;
            // end is the position of "</", so the skipped span plus end - i counts from i through
            // the end tag's '>'.
            return skipTo(end, u'>') + end - i;
        }
        insertElement(tag, unknownName);
        return k - i;
    }

    qsizetype findRawTextEnd(qsizetype k, Tag tag)
    {
        const char* name = tag == Tag::Style ? "style" : tag == Tag::Script ? "script" : "title";
        qsizetype nameLen = qsizetype(strlen(name));
        // Matches "</" and the name case-insensitively, then needs space, '>', '/' or end of
        // input, so "</SCRIPT >" closes a script but "</scripts>" does not.
        for (qsizetype p = k; p + 1 < FSize; ++p) {
            if (FData[p] != u'<' || FData[p + 1] != u'/')
                continue;
            qsizetype q = p + 2;
            qsizetype m = 0;
            while (m < nameLen && q + m < FSize && lower(FData[q + m]) == char16_t(name[m]))
                ++m;
            if (m != nameLen)
                continue;
            q += m;
            if (q >= FSize || isSpace(FData[q]) || FData[q] == u'>' || FData[q] == u'/')
                return p;
        }
        return FSize;
    }

    qsizetype endTag(qsizetype i)
    {
        Tag tag;
        QStringView unknownName;
        qsizetype k = readName(i + 2, tag, unknownName);
        // The end tag is consumed through its '>' whether or not it closes anything.
        qsizetype used = skipTo(k, u'>') + k - i;
        switch (tag) {
        // These end tags are ignored: the body stays open to the end, and table sections are never
        // on the stack.
        case Tag::Html:
        case Tag::Head:
        case Tag::Body:
        case Tag::Tbody:
        case Tag::Thead:
        case Tag::Tfoot:
            return used;
        case Tag::Br:
            // "</br>" is treated as a <br> start tag with no attributes.
            FAttrs.clear();
            insertElement(Tag::Br, {});
            return used;
        case Tag::Td:
        case Tag::Th:
        case Tag::Tr:
        case Tag::Table: {
            // Closes the nearest matching element and all above it, </td> and </th> closing either
            // kind of cell; a different table met on the way ends the search with nothing closed.
            for (size_t s = FStack.size(); s-- > 1;) {
                Tag t = FDom.node(FStack[s]).tag;
                if (t == tag || (tag == Tag::Td && t == Tag::Th) ||
                    (tag == Tag::Th && t == Tag::Td)) {
                    FStack.resize(s);
                    return used;
                }
                if (t == Tag::Table)
                    return used; // not within this table
                if (tag != Tag::Table && tag != Tag::Tr && (t == Tag::Td || t == Tag::Th))
                    return used;
            }
            return used;
        }
        default:
            break;
        }
        // Other end tags close the nearest element with the same tag, or with the same lower-cased
        // name when unknown, plus everything opened after it: "<p><b>x</p>" closes b and p. A td,
        // th, table or html element met first stops the search.
        for (size_t s = FStack.size(); s-- > 1;) {
            const Node& n = FDom.node(FStack[s]);
            if (n.tag == tag && (tag != Tag::Unknown || n.text == unknownName)) {
                FStack.resize(s);
                return used;
            }
            if (isScopeBoundary(n.tag))
                return used;
        }
        return used;
    }

    uint32_t current() const
    {
        return FStack.back();
    }
    Tag currentTag() const
    {
        return FDom.node(FStack.back()).tag;
    }
    bool inTableNotCell() const
    {
        Tag t = currentTag();
        // True when the current element is a table or row, where only cells and rows belong.
        return t == Tag::Table || t == Tag::Tr;
    }

    void ensureBody()
    {
        if (FBody != NoNode)
            return;
        FBody = FDom.createNode(Tag::Body);
        FDom.appendChild(FDom.root(), FBody);
        // The stack holds only the root here, as nothing is pushed before the body exists; the
        // resize states it.
        FStack.resize(1);
        FStack.push_back(FBody);
    }

    uint32_t ensureHead()
    {
        if (FHead == NoNode) {
            FHead = FDom.createNode(Tag::Head);
            FDom.appendChild(FDom.root(), FHead);
        }
        return FHead;
    }

    uint32_t newElement(Tag tag, QStringView unknownName)
    {
        uint32_t n = FDom.createNode(tag, unknownName);
        // Attributes are added straight after createNode because addAttribute accepts only the
        // newest node.
        for (const Attribute& a : FAttrs)
            FDom.addAttribute(n, a.name, a.value);
        return n;
    }

    // Appends `n` at the current place, moving it before the table when the current place is
    // a table outside its cells.
    void place(uint32_t n)
    {
        if (inTableNotCell()) {
            uint32_t table = NoNode;
            // The search includes index 0, since a table or row is current.
            for (size_t s = FStack.size(); s-- > 0;) {
                if (FDom.node(FStack[s]).tag == Tag::Table) {
                    table = FStack[s];
                    break;
                }
            }
            // Without a table on the stack or with a parentless table, the node falls through to
            // the current table or row.
            if (table != NoNode && FDom.node(table).parent != NoNode) {
                // Remember what went last before this table, so that a long run of moved
                // content does not search the parent's children again each time.
                if (table == FFosterTable && FFosterPrev != NoNode)
                    FDom.insertAfter(FDom.node(table).parent, n, FFosterPrev);
                else
                    FDom.insertBefore(FDom.node(table).parent, n, table);
                FFosterTable = table;
                // Later nodes moved before the same table go after this one, keeping them in
                // source order.
                FFosterPrev = n;
                return;
            }
        }
        FDom.appendChild(current(), n);
    }

    void push(uint32_t n, Tag tag)
    {
        // Void elements take no children; past MaxTreeDepth elements are placed but not opened, so
        // deeper content lands in the deepest open element and depth stays bounded.
        if (isVoidTag(tag) || FStack.size() >= size_t(MaxTreeDepth))
            return;
        FStack.push_back(n);
    }

    // Finds the nearest table-structure element on the stack, closing nothing.
    size_t nearestTablePart() const
    {
        for (size_t s = FStack.size(); s-- > 1;) {
            Tag t = FDom.node(FStack[s]).tag;
            if (t == Tag::Td || t == Tag::Th || t == Tag::Tr || t == Tag::Table)
                return s;
        }
        // 0 means none: index 0 is the root, which the search never reaches.
        return 0;
    }

    void insertElement(Tag tag, QStringView unknownName)
    {
        FRawParent = NoNode;
        switch (tag) {
        case Tag::Html:
            // Attributes of any <html> tag go onto the root; no element is created.
            FDom.mergeAttributes(FDom.root(), FAttrs);
            return;
        case Tag::Head:
        // No elements for head or table sections: head content finds the head itself, and rows go
        // straight into the table.
        case Tag::Tbody:
        case Tag::Thead:
        case Tag::Tfoot:
            return;
        case Tag::Body:
            if (FBody != NoNode) {
                FDom.mergeAttributes(FBody, FAttrs);
                return;
            }
            FBody = newElement(Tag::Body, {});
            FDom.appendChild(FDom.root(), FBody);
            // An explicit <body> made before any content resets the stack to root and body.
            FStack.resize(1);
            FStack.push_back(FBody);
            return;
        default:
            break;
        }
        // Before the body exists, head content goes into the head and is not pushed; after that it
        // stays where it appears.
        if (isHeadContent(tag) && FBody == NoNode) {
            uint32_t n = newElement(tag, unknownName);
            FDom.appendChild(ensureHead(), n);
            FRawParent = n;
            return;
        }
        ensureBody();
        if (tag == Tag::Td || tag == Tag::Th) {
            for (;;) {
                // Example: "<table><td>a<td>b" makes a row for the first cell; the second finds
                // the open cell, closes it, retries, finds the row, and joins it.
                size_t s = nearestTablePart();
                if (s == 0)
                    return; // a cell outside any table is ignored
                Tag t = FDom.node(FStack[s]).tag;
                if (t == Tag::Td || t == Tag::Th) {
                    FStack.resize(s);
                    continue;
                }
                if (t == Tag::Table) {
                    FStack.resize(s + 1);
                    // A cell directly in a table gets a new row without attributes.
                    uint32_t tr = FDom.createNode(Tag::Tr);
                    FDom.appendChild(FStack[s], tr);
                    push(tr, Tag::Tr);
                } else {
                    FStack.resize(s + 1);
                }
                uint32_t cell = newElement(tag, {});
                FDom.appendChild(current(), cell);
                push(cell, tag);
                return;
            }
        }
        if (tag == Tag::Tr) {
            // Cells and rows are closed until the nearest table; a row with no table open is
            // dropped.
            for (;;) {
                size_t s = nearestTablePart();
                if (s == 0)
                    return;
                Tag t = FDom.node(FStack[s]).tag;
                if (t != Tag::Table) {
                    FStack.resize(s);
                    continue;
                }
                FStack.resize(s + 1);
                uint32_t tr = newElement(Tag::Tr, {});
                FDom.appendChild(current(), tr);
                push(tr, Tag::Tr);
                return;
            }
        }
        if (tag == Tag::Table && inTableNotCell()) {
            // A table directly in a table ends the first one.
            for (size_t s = FStack.size(); s-- > 1;) {
                if (FDom.node(FStack[s]).tag == Tag::Table) {
                    // Dropping the open table and all inside it lets the new table go where the
                    // first one was opened.
                    FStack.resize(s);
                    break;
                }
            }
        }
        // "<p>a<div>" closes the paragraph so the div becomes its sibling; a cell or table stops
        // the search.
        if (closesParagraph(tag)) {
            for (size_t s = FStack.size(); s-- > 1;) {
                Tag t = FDom.node(FStack[s]).tag;
                if (t == Tag::P) {
                    FStack.resize(s);
                    break;
                }
                if (isScopeBoundary(t))
                    break;
            }
        }
        uint32_t n = newElement(tag, unknownName);
        if (isHeadContent(tag))
            FDom.appendChild(current(), n); // style and script stay inside tables
        else
            place(n);
        FRawParent = n;
        // Raw-text elements are not pushed, because startTag consumes their content and end tag
        // itself.
        if (tag != Tag::Style && tag != Tag::Script && tag != Tag::Title)
            push(n, tag);
    }

    void flushText(qsizetype from, qsizetype to)
    {
        if (to <= from)
            return;
        QStringView text = view(from, to);
        bool allSpace = true;
        for (QChar c : text) {
            if (!isSpace(c.unicode())) {
                allSpace = false;
                break;
            }
        }
        // Whitespace-only text is dropped before the body exists and directly in a table or row;
        // any other text creates the body.
        if (allSpace) {
            if (FBody == NoNode || inTableNotCell())
                return;
        } else {
            ensureBody();
        }
        // The flag covers the whole range, since a literal '<' inside the text does not reset it.
        if (FTextAmpersand) {
            QString decoded;
            decodeEntities(text, decoded);
            text = FDom.keep(std::move(decoded));
        }
        uint32_t t = FDom.createNode(Tag::Text, text);
        // Whitespace stays where it is; other text may be moved before the table by place.
        if (allSpace)
            FDom.appendChild(current(), t);
        else
            place(t);
    }

    Dom& FDom;
    // The Dom's own source, so every view taken from it lives as long as the Dom.
    const QString& FSrc;
    const char16_t* FData;
    qsizetype FSize;
    // Open elements, innermost last; index 0 is always the root.
    std::vector<uint32_t> FStack;
    // Known attributes of the tag being read, with values already decoded.
    std::vector<Attribute> FAttrs;
    uint32_t FBody = NoNode;
    uint32_t FHead = NoNode;
    // Where a raw-text element's content goes; insertElement resets it for each element.
    uint32_t FRawParent = NoNode;
    // The table content was last moved before, and (FFosterPrev) the last node moved there.
    uint32_t FFosterTable = NoNode;
    // Any start tag seen; a doctype after one is ignored.
    bool FSeenElement = false;
    bool FTextAmpersand = false; // the text since the last markup holds an '&'

    uint32_t FFosterPrev = NoNode;
};

} // namespace

std::unique_ptr<Dom> parseHtml(const QString& html)
{
    auto dom = std::make_unique<Dom>();
    dom->setSource(html);
    // Parsing works on the Dom's copy, so views into it stay valid after the caller's string is
    // gone.
    const QString& s = dom->source();
    // A generous estimate saves regrowing: reserved pages that are never touched cost nothing.
    dom->reserve(size_t(s.size()) / 8 + 16, size_t(s.size()) / 16 + 16);
    Parser parser(*dom, s);
    parser.run();
    return dom;
}

} // namespace htmlview
