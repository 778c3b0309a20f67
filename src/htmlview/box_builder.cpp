/*
 * Turns a styled DOM into the box tree that layout reads. Block, flow, table, row and cell boxes
 * are linked by index as child lists, and one flat array holds the inline items (words, line
 * breaks, images), of which each flow box covers the range [itemBegin, itemEnd). Builder walks the
 * DOM depth first: blocks and tables close the open flow and nest a new container, while inline
 * content goes into a flow made at its first item. Whitespace is carried as a pending space to the
 * next item, and hyphenated words are split into pieces a line may break between.
 */
#include "htmlview/box_tree.h"
#include "htmlview/image_cache.h"
#include "htmlview/text_measurer.h"

#include <algorithm>

namespace htmlview {

// Measures the style's font once and caches its id in the style itself; a negative fontId means
// not yet resolved, so every text node sharing a style reuses the first lookup.
int fontOf(const ComputedStyle* style, TextMeasurer& measurer)
{
    if (style->fontId < 0)
        style->fontId =
            measurer.fontId(style->families, style->fontSize, style->bold, style->italic);
    return style->fontId;
}

namespace {

constexpr uint64_t SpaceBits =
    (1ull << ' ') | (1ull << '\n') | (1ull << '\r') | (1ull << '\t') | (1ull << '\f');

inline bool isSpace(char16_t c)
{
    // The c <= ' ' test comes first so the shift stays below 64: a tab (9) tests bit 9, which is
    // set, while 'A' fails at once.
    return c <= u' ' && ((SpaceBits >> c) & 1);
}

inline bool isHyphen(char16_t c)
{
    return c == u'-' || c == 0x2010 || c == 0x2013; // hyphen-minus, hyphen, en dash
}

// Whether a line may break between a hyphen and the character after it, as browsers break
// "well-known": not before closing or separating punctuation, and not inside a number's
// leading minus sign ("-5").
bool breaksAfterHyphen(char16_t next, bool hyphenStartsWord)
{
    // A hyphen that starts its word and is followed by a digit, as in "-5", reads as a minus sign
    // and stays attached.
    if (hyphenStartsWord && next >= u'0' && next <= u'9')
        return false;
    switch (next) {
    case u')':
    case u']':
    case u'}':
    case u'.':
    case u',':
    case u':':
    case u';':
    case u'!':
    case u'?':
    case u'/':
    case u'$':
    case 0x00AB:
    case 0x00BB:
    case 0x2010:
    case 0x2013:
        return false;
    default:
        return true;
    }
}

// Returns the value clamped to [lo, hi], or `fallback` when nothing can be read. Up to nine ASCII
// digits, which cannot overflow an int, are summed in place; anything else goes through toInt on
// the trimmed text, then through its leading digits: " 12 " gives 12, "3px" gives 3, "-4" gives
// lo, "px" gives the fallback.
int intAttribute(QStringView v, int fallback, int lo, int hi)
{
    // Most cells have no colspan, and the rest a few plain digits: no number parser for those.
    if (v.isEmpty())
        return fallback;
    if (v.size() <= 9) {
        int n = 0;
        qsizetype i = 0;
        for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i)
            n = n * 10 + (v[i].unicode() - u'0');
        if (i == v.size())
            return std::clamp(n, lo, hi);
    }
    bool ok = false;
    int n = v.trimmed().toInt(&ok);
    if (!ok) {
        // "3px" and the like: read the leading digits
        qsizetype i = 0;
        v = v.trimmed();
        while (i < v.size() && v[i].isDigit())
            ++i;
        n = v.left(i).toInt(&ok);
        if (!ok)
            return fallback;
    }
    return std::clamp(n, lo, hi);
}

class Builder {
public:
    Builder(const Dom& dom, const StyleResolver& styles, TextMeasurer& m, ImageCache& images,
            BoxTree& t)
        : FDom(dom), FStyles(styles), FM(m), FImages(images), FT(t)
    {
    }

    void build()
    {
        FT.boxes.reserve(FDom.nodeCount() + 4);
        FT.items.reserve(FDom.nodeCount() + 4);
        const ComputedStyle* rootStyle = FStyles.style(FDom.root());
        uint32_t root = newBox(Box::Block, rootStyle);
        buildContainer(FDom.root(), root, Sep::None);
        uint32_t body = FDom.find(Tag::Body);
        if (body != NoNode && FStyles.style(body) && qAlpha(FStyles.style(body)->background) > 0)
            FT.canvas = FStyles.style(body)->background;
        else if (qAlpha(rootStyle->background) > 0)
            FT.canvas = rootStyle->background;
        else
            FT.canvas = 0xFFFFFFFF;
    }

private:
    // What inline ancestors hand down to their items: the index in FT.links of the enclosing link,
    // -1 for none, and the background of the innermost inline element that has one.
    struct InlineContext {
        int32_t link = -1;
        QRgb background = 0;
    };

    uint32_t newBox(Box::Kind kind, const ComputedStyle* style)
    {
        Box b;
        b.kind = kind;
        b.style = style;
        FT.boxes.push_back(b);
        return uint32_t(FT.boxes.size() - 1);
    }

    void append(uint32_t parent, uint32_t child)
    {
        Box& p = FT.boxes[parent];
        if (p.lastChild == NoBox)
            p.firstChild = child;
        else
            FT.boxes[p.lastChild].nextSibling = child;
        p.lastChild = child;
    }

    // The per-container state is saved and restored around the recursion; without that, a nested
    // block or cell would leave the outer container pointing at the inner flow or carrying its
    // pending space. `firstSep` becomes the separator of the first item inside: Newline for blocks
    // and first cells, Tab for later cells.
    void buildContainer(uint32_t node, uint32_t box, Sep firstSep)
    {
        uint32_t savedContainer = FContainer, savedFlow = FFlow;
        bool savedPending = FPendingSpace, savedAfterImage = FAfterImage;
        Hyphen savedHyphen = FHyphen;
        float savedSpace = FPendingSpaceWidth;
        Sep savedSep = FNextSep;
        FContainer = box;
        FFlow = NoBox;
        FPendingSpace = false;
        FAfterImage = false;
        FHyphen = Hyphen::None;
        FNextSep = firstSep;
        children(node, InlineContext{});
        closeFlow();
        FHyphen = savedHyphen;
        FContainer = savedContainer;
        FFlow = savedFlow;
        FPendingSpace = savedPending;
        FPendingSpaceWidth = savedSpace;
        FAfterImage = savedAfterImage;
        FNextSep = savedSep;
    }

    void children(uint32_t node, const InlineContext& ctx)
    {
        for (uint32_t c = FDom.node(node).firstChild; c != NoNode; c = FDom.node(c).nextSibling) {
            if (FDom.node(c).tag == Tag::Text)
                addText(c, ctx);
            else
                element(c, ctx);
        }
    }

    void element(uint32_t node, const InlineContext& ctx)
    {
        const ComputedStyle* s = FStyles.style(node);
        if (!s || s->display == Display::None)
            return;
        Tag tag = FDom.node(node).tag;
        // Br, Img and Table are chosen by tag before display is read, so any display other than
        // none builds them the same way.
        if (tag == Tag::Br) {
            addBreak(s, ctx);
            return;
        }
        if (tag == Tag::Img) {
            addImage(node, s, ctx);
            return;
        }
        if (tag == Tag::Table) {
            closeFlow();
            uint32_t t = buildTable(node, s);
            append(FContainer, t);
            FNextSep = Sep::Newline;
            return;
        }
        // Any display other than inline makes a block: the open flow is closed so its items stay
        // before the block, and the next inline item gets a Newline separator.
        if (s->display != Display::Inline) {
            closeFlow();
            uint32_t b = newBox(Box::Block, s);
            append(FContainer, b);
            buildContainer(node, b, Sep::Newline);
            FNextSep = Sep::Newline;
            return;
        }
        InlineContext inner = ctx;
        // An anchor with href adds its trimmed target to FT.links and its items carry that index;
        // an anchor without href keeps the enclosing link.
        if (tag == Tag::A && FDom.hasAttribute(node, Attr::Href)) {
            FT.links.push_back(FDom.attribute(node, Attr::Href).trimmed());
            inner.link = int32_t(FT.links.size() - 1);
        }
        if (qAlpha(s->background) > 0)
            inner.background = s->background;
        children(node, inner);
    }

    // The flow is made only when the first inline item is pushed, so a container holding only
    // blocks has none; it takes the container's style and starts its range at the current end of
    // FT.items.
    void ensureFlow()
    {
        if (FFlow != NoBox)
            return;
        FFlow = newBox(Box::Flow, FT.boxes[FContainer].style);
        FT.boxes[FFlow].itemBegin = uint32_t(FT.items.size());
        append(FContainer, FFlow);
    }

    // Clearing the space, image and hyphen state here means whitespace or a hyphen before a block
    // never affects the first item after it.
    void closeFlow()
    {
        if (FFlow != NoBox)
            FT.boxes[FFlow].itemEnd = uint32_t(FT.items.size());
        FFlow = NoBox;
        FPendingSpace = false;
        FAfterImage = false;
        FHyphen = Hyphen::None;
    }

    // The item's separator is the forced one when set, else Space when a space is pending, else
    // None. The returned reference is invalidated by the next push, since FT.items may reallocate.
    InlineItem& push(InlineItem::Kind kind, const ComputedStyle* s, const InlineContext& ctx)
    {
        ensureFlow();
        InlineItem it;
        it.kind = kind;
        it.style = s;
        it.link = ctx.link;
        it.background = ctx.background;
        it.hasSpace = FPendingSpace;
        it.spaceWidth = FPendingSpace ? FPendingSpaceWidth : 0;
        it.sep = FNextSep != Sep::None ? FNextSep : (FPendingSpace ? Sep::Space : Sep::None);
        FT.items.push_back(it);
        FPendingSpace = false;
        FNextSep = Sep::None;
        return FT.items.back();
    }

    void addText(uint32_t node, const InlineContext& ctx)
    {
        const ComputedStyle* s = FStyles.style(node);
        if (!s)
            return;
        QStringView text = FDom.node(node).text;
        const char16_t* d = reinterpret_cast<const char16_t*>(text.data());
        const qsizetype n = text.size();
        int font = -1;
        qsizetype i = 0;
        while (i < n) {
            if (isSpace(d[i])) {
                while (i < n && isSpace(d[i]))
                    ++i;
                // A flow exists only after an item was pushed, so whitespace at a container's
                // start is dropped, and a space already pending is not replaced. FSpaceBreaks is
                // false under nowrap.
                if (FFlow != NoBox && !FPendingSpace) {
                    if (font < 0)
                        font = fontOf(s, FM);
                    FPendingSpace = true;
                    FPendingSpaceWidth = FM.metrics(font).spaceWidth;
                    FSpaceBreaks = !s->nowrap;
                }
                continue;
            }
            qsizetype start = i;
            bool dashes = false; // '-' or one of the dashes: hyphens may be inside
            // Only characters up to '-' need the space test. The flag covers U+2010 to U+2013,
            // more than isHyphen does, and only decides whether the split loop below runs.
            for (; i < n; ++i) {
                const char16_t c = d[i];
                if (c <= u'-') {
                    if (isSpace(c))
                        break;
                    dashes |= c == u'-';
                } else if (c >= 0x2010) {
                    dashes |= c <= 0x2013;
                }
            }
            if (font < 0)
                font = fontOf(s, FM);
            qsizetype piece = start;
            // Example: "well-known" gives "well-" and then "known" with startsWord false; "-5"
            // stays whole, and p + 1 < i keeps a trailing hyphen on its word.
            if (dashes && !s->nowrap) {
                // A word with hyphens inside is kept as pieces a line may break between.
                for (qsizetype p = start; p + 1 < i; ++p) {
                    if (isHyphen(d[p]) && breaksAfterHyphen(d[p + 1], p == start)) {
                        addWord(s, ctx, font, text.mid(piece, p + 1 - piece), piece == start);
                        piece = p + 1;
                    }
                }
            }
            addWord(s, ctx, font, text.mid(piece, i - piece), piece == start);
        }
    }

    // `startsWord`: no piece of the same word comes before it.
    void addWord(const ComputedStyle* s, const InlineContext& ctx, int font, QStringView word,
                 bool startsWord)
    {
        // Both flags are read before push, which clears FPendingSpace and may create the flow.
        const bool spaceBreaks = FPendingSpace && FSpaceBreaks;
        // A break is allowed before a piece split off inside a word, or before a word that
        // directly follows a hyphen ending the previous text node, with no space between, wrapping
        // on, and the hyphen rule passing for its first character.
        const bool afterHyphen =
            !startsWord || (FHyphen != Hyphen::None && !FPendingSpace && !s->nowrap &&
                            breaksAfterHyphen(word[0].unicode(), FHyphen == Hyphen::StartsWord));
        // A hyphen ending this text may let the line break before the next text node's word;
        // a lone one after a space or at the start may be a minus sign.
        Hyphen ending = Hyphen::None;
        if (isHyphen(word.back().unicode())) {
            // A one-character "-" word counts as a possible minus sign after a space, at the start
            // of the flow, or after a non-word item; FT.items.back() is reached only when the flow
            // has items.
            const bool alone =
                startsWord && word.size() == 1 &&
                (FPendingSpace || FFlow == NoBox || FT.boxes[FFlow].itemBegin == FT.items.size() ||
                 FT.items.back().kind != InlineItem::Word);
            ending = alone ? Hyphen::StartsWord : Hyphen::EndsWord;
        }
        InlineItem& it = push(InlineItem::Word, s, ctx);
        it.text = word;
        it.width = FM.advance(font, it.text);
        it.breakBefore = spaceBreaks || FAfterImage || afterHyphen;
        FAfterImage = false;
        FHyphen = ending;
    }

    void addBreak(const ComputedStyle* s, const InlineContext& ctx)
    {
        FPendingSpace = false; // so the break carries no space before it
        push(InlineItem::Break, s, ctx);
        FNextSep = Sep::Newline;
        FAfterImage = false;
        FHyphen = Hyphen::None;
    }

    void addImage(uint32_t node, const ComputedStyle* s, const InlineContext& ctx)
    {
        int index = FImages.indexOf(FDom.attribute(node, Attr::Src));
        QSize natural = FImages.entry(index).size;
        float w = float(natural.width()), h = float(natural.height());
        // Only pixel lengths count. With one side set, the other keeps the natural ratio: a
        // 200x100 image with width 50px gets height 100 * 50 / 200 = 25; a zero natural side
        // leaves the other unscaled.
        bool wSet = s->width.unit == Length::Px, hSet = s->height.unit == Length::Px;
        if (wSet && hSet) {
            w = s->width.value;
            h = s->height.value;
        } else if (wSet) {
            h = natural.width() > 0 ? h * s->width.value / float(natural.width()) : h;
            w = s->width.value;
        } else if (hSet) {
            w = natural.height() > 0 ? w * s->height.value / float(natural.height()) : w;
            h = s->height.value;
        }
        w = std::clamp(w, 0.0f, 100000.0f);
        h = std::clamp(h, 0.0f, 100000.0f);
        // Read before push adds the image: it may start a new line only when its flow already
        // holds an item.
        bool breaks = FFlow != NoBox && FT.boxes[FFlow].itemBegin < FT.items.size();
        InlineItem& it = push(InlineItem::Image, s, ctx);
        it.image = index;
        it.width = w + s->border[1] + s->border[3];
        it.height = h + s->border[0] + s->border[2];
        it.breakBefore = breaks;
        FAfterImage = true;
        FHyphen = Hyphen::None;
    }

    uint32_t buildTable(uint32_t node, const ComputedStyle* s)
    {
        uint32_t t = newBox(Box::Table, s);
        // Cellspacing defaults to 2 and is clamped to 0..1000; an unreadable value also gives 2.
        FT.boxes[t].spacing =
            float(FDom.hasAttribute(node, Attr::Cellspacing)
                      ? intAttribute(FDom.attribute(node, Attr::Cellspacing), 2, 0, 1000)
                      : 2);
        int columns = 0;
        for (uint32_t r = FDom.node(node).firstChild; r != NoNode; r = FDom.node(r).nextSibling) {
            if (FDom.node(r).tag != Tag::Tr)
                continue;
            const ComputedStyle* rs = FStyles.style(r);
            if (!rs || rs->display == Display::None)
                continue;
            uint32_t row = newBox(Box::Row, rs);
            append(t, row);
            int cols = 0;
            for (uint32_t c = FDom.node(r).firstChild; c != NoNode; c = FDom.node(c).nextSibling) {
                Tag tag = FDom.node(c).tag;
                if (tag != Tag::Td && tag != Tag::Th)
                    continue;
                const ComputedStyle* cs = FStyles.style(c);
                if (!cs || cs->display == Display::None)
                    continue;
                if (cols >= MaxColumns)
                    break;
                uint32_t cell = newBox(Box::Cell, cs);
                // The span is clamped to 1..MaxColumns, then cut to the columns left in the row:
                // at cols 998, a colspan of 5 becomes 2.
                int span = intAttribute(FDom.attribute(c, Attr::Colspan), 1, 1, MaxColumns);
                if (span < 1)
                    span = 1;
                span = std::min(span, MaxColumns - cols);
                FT.boxes[cell].colspan = span;
                append(row, cell);
                buildContainer(c, cell, cols == 0 ? Sep::Newline : Sep::Tab);
                cols += span;
            }
            columns = std::max(columns, cols);
        }
        FT.boxes[t].columns = columns;
        return t;
    }

    static constexpr int MaxColumns = 1000;

    const Dom& FDom;
    const StyleResolver& FStyles;
    TextMeasurer& FM;
    ImageCache& FImages;
    BoxTree& FT;
    uint32_t FContainer = NoBox;
    uint32_t FFlow = NoBox;
    bool FPendingSpace = false;
    bool FSpaceBreaks = true;
    bool FAfterImage = false;
    enum class Hyphen : uint8_t { None, EndsWord, StartsWord };
    Hyphen FHyphen = Hyphen::None; // the last word ended with a hyphen
    float FPendingSpaceWidth = 0;
    // A separator forced on the next item over any pending space: Newline after blocks, tables and
    // Br, and Tab at later cells.
    Sep FNextSep = Sep::None;
};

} // namespace

// The tree keeps pointers to the measurer and the image cache, so it must not outlive them.
BoxTree buildBoxTree(const Dom& dom, const StyleResolver& styles, TextMeasurer& measurer,
                     ImageCache& images)
{
    BoxTree t;
    t.measurer = &measurer;
    t.images = &images;
    t.quirks = dom.quirksMode();
    Builder(dom, styles, measurer, images, t).build();
    return t;
}

} // namespace htmlview
