// Tolerant parsing: awkward markup gives the tree a browser would build, never a crash.

#include "htmlview/html_parser.h"
#include "test_app.h"

#include <QString>
#include <gtest/gtest.h>

using namespace htmlview;

namespace {

// Scans every node index from 0 up to nodeCount() rather than walking the tree, so it counts
// matching nodes wherever they sit, including ones under style or script elements.
int countTag(const Dom& dom, Tag tag)
{
    int n = 0;
    for (uint32_t i = 0; i < dom.nodeCount(); ++i)
        n += dom.node(i).tag == tag ? 1 : 0;
    return n;
}

// For each node, climbs the parent links until NoNode and counts the steps, then keeps the largest
// count. A node without a parent counts 0 and its child counts 1. The cost is nodes times depth,
// which stays small only because the parser bounds the depth.
int depth(const Dom& dom)
{
    int deepest = 0;
    for (uint32_t i = 0; i < dom.nodeCount(); ++i) {
        int d = 0;
        for (uint32_t p = dom.node(i).parent; p != NoNode; p = dom.node(p).parent)
            ++d;
        deepest = std::max(deepest, d);
    }
    return deepest;
}

// Text of the body as shown: without style and script text.
QString bodyText(const Dom& dom)
{
    // Text nodes are joined in node-index order, which is taken here as the order they appear on
    // the page. Text under a title element is left out as well as style and script text.
    QString out;
    for (uint32_t i = 0; i < dom.nodeCount(); ++i) {
        const Node& n = dom.node(i);
        if (n.tag != Tag::Text)
            continue;
        Tag parent = dom.node(n.parent).tag;
        if (parent == Tag::Style || parent == Tag::Script || parent == Tag::Title)
            continue;
        out += n.text;
    }
    return out;
}

TEST(HtmlParser, AwkwardMarkupTable)
{
    // One row per kind of awkward markup. The expected body text shows where content ends up, and
    // the tag count shows which elements were made, merged or dropped.
    struct Case {
        const char* name;
        QString html;
        QString text; // text content of the body
        // Tag::Unknown here means no element is counted, and the tagCount of that row is not
        // checked.
        Tag tag;      // a tag to count
        int tagCount;
    };
    // Worked readings: in "entities", &bogus; stays as written, &#0; becomes U+FFFD, and a final
    // &amp without its semicolon still becomes &. In "text outside cells moves before the table",
    // "lost" comes before "c" in the body text.
    const Case cases[] = {
        {"unclosed inline", u"<b>bold<i>both"_qs, u"boldboth"_qs, Tag::I, 1},
        {"stray end tags", u"a</b></table></td>b"_qs, u"ab"_qs, Tag::Table, 0},
        {"lone lt", u"a < b <"_qs, u"a < b <"_qs, Tag::Unknown, 0},
        {"lt before digit", u"x <3 y"_qs, u"x <3 y"_qs, Tag::Unknown, 0},
        {"unterminated comment", u"a<!-- b <b>c</b>"_qs, u"a"_qs, Tag::B, 0},
        {"empty comment", u"a<!---->b<!-->c"_qs, u"abc"_qs, Tag::Unknown, 0},
        {"doctype", u"<!DOCTYPE html><p>x"_qs, u"x"_qs, Tag::P, 1},
        {"unquoted attributes", u"<table><tr><td colspan=5 class=group>g</td></tr></table>"_qs,
         u"g"_qs, Tag::Td, 1},
        {"entities", u"&amp;&lt;&gt;&quot;&nbsp;&#65;&#x42;&bogus;&#0;&amp"_qs,
         QStringLiteral("&<>\"\u00A0AB&bogus;\uFFFD&"), Tag::Unknown, 0},
        {"huge numeric entity", u"&#99999999999;x"_qs, QStringLiteral("\uFFFDx"), Tag::Unknown, 0},
        {"tag cut off at the end", u"a<b class='x"_qs, u"a"_qs, Tag::B, 0},
        {"end br is a br", u"a</br>b"_qs, u"ab"_qs, Tag::Br, 1},
        {"p closes p", u"<p>one<p>two<p>three"_qs, u"onetwothree"_qs, Tag::P, 3},
        {"cell outside a table", u"<td>x</td>"_qs, u"x"_qs, Tag::Td, 0},
        {"cell without row", u"<table><td>a<td>b</table>"_qs, u"ab"_qs, Tag::Tr, 1},
        {"next cell closes cell", u"<table><tr><td>a<b>x<td>b</table>after"_qs, u"axbafter"_qs,
         Tag::Td, 2},
        {"text outside cells moves before the table", u"<table>lost<tr><td>c</td></tr></table>"_qs,
         u"lostc"_qs, Tag::Table, 1},
        {"style inside header",
         u"<html><header><style><!-- td{color:red} --></style></header><body>x"_qs, u"x"_qs,
         Tag::Style, 1},
        {"script text is not markup", u"<script>if (a<b) { x = '</p>'; }</script>y"_qs, u"y"_qs,
         Tag::P, 0},
        {"uppercase tags", u"<TABLE><TR><TD>X</TD></TR></TABLE>"_qs, u"X"_qs, Tag::Table, 1},
        {"tag name junk", u"<a\u0000b>t</a\u0000b>"_qs, u"t"_qs, Tag::Unknown, 1},
        {"nul and surrogates", QStringLiteral("a\u0000b") + QChar(0xD800) + u"c"_qs,
         QStringLiteral("a\u0000b") + QChar(0xD800) + u"c"_qs, Tag::Unknown, 0},
    };
    for (const Case& c : cases) {
        // Adds the case name to every failure reported inside this loop iteration.
        SCOPED_TRACE(c.name);
        auto dom = parseHtml(c.html);
        EXPECT_EQ(bodyText(*dom), c.text);
        if (c.tag != Tag::Unknown) {
            EXPECT_EQ(countTag(*dom, c.tag), c.tagCount);
        }
    }
}

// tagFromName and attrFromName compare exactly and are case-sensitive, so "TABLE" is unknown here.
// The near misses are one character longer or shorter, differ at the first or last character, or
// hold a NUL or a non-ASCII character.
TEST(HtmlParser, NamesTable)
{
    // Known names, and names that differ from one only at an edge; the parser lower-cases
    // before asking.
    struct TagCase {
        QString name;
        Tag tag;
    };
    // The _qs literals keep an embedded \0 as a character, so "t\0" is two characters long and
    // must not match "t" or "td".
    const TagCase tags[] = {
        {u"a"_qs, Tag::A},
        {u"b"_qs, Tag::B},
        {u"i"_qs, Tag::I},
        {u"u"_qs, Tag::U},
        {u"p"_qs, Tag::P},
        {u"tr"_qs, Tag::Tr},
        {u"td"_qs, Tag::Td},
        {u"th"_qs, Tag::Th},
        {u"br"_qs, Tag::Br},
        {u"em"_qs, Tag::Em},
        {u"hr"_qs, Tag::Hr},
        {u"img"_qs, Tag::Img},
        {u"div"_qs, Tag::Div},
        {u"html"_qs, Tag::Html},
        {u"head"_qs, Tag::Head},
        {u"body"_qs, Tag::Body},
        {u"span"_qs, Tag::Span},
        {u"font"_qs, Tag::Font},
        {u"meta"_qs, Tag::Meta},
        {u"link"_qs, Tag::Link},
        {u"table"_qs, Tag::Table},
        {u"tbody"_qs, Tag::Tbody},
        {u"thead"_qs, Tag::Thead},
        {u"tfoot"_qs, Tag::Tfoot},
        {u"style"_qs, Tag::Style},
        {u"title"_qs, Tag::Title},
        {u"header"_qs, Tag::Header},
        {u"strong"_qs, Tag::Strong},
        {u"center"_qs, Tag::Center},
        {u"script"_qs, Tag::Script},
        {u""_qs, Tag::Unknown},
        {u"t"_qs, Tag::Unknown},
        {u"tablex"_qs, Tag::Unknown},
        {u"xtable"_qs, Tag::Unknown},
        {u"tabl"_qs, Tag::Unknown},
        {u"TABLE"_qs, Tag::Unknown},
        {u"headers"_qs, Tag::Unknown},
        {u"strongest"_qs, Tag::Unknown},
        {u"t\0"_qs, Tag::Unknown},
        {u"\0td"_qs, Tag::Unknown},
        {u"t\u0164"_qs, Tag::Unknown},
        {u"\u0174d"_qs, Tag::Unknown},
    };
    for (const TagCase& c : tags)
        EXPECT_EQ(tagFromName(c.name), c.tag) << c.name.toStdString();

    struct AttrCase {
        QString name;
        Attr attr;
    };
    // "cellspacinG" differs from a known name only in the case of its last letter, and
    // "celllpadding" only by one extra letter in the middle.
    const AttrCase attrs[] = {
        {u"id"_qs, Attr::Id},
        {u"src"_qs, Attr::Src},
        {u"href"_qs, Attr::Href},
        {u"face"_qs, Attr::Face},
        {u"class"_qs, Attr::Class},
        {u"style"_qs, Attr::Style},
        {u"width"_qs, Attr::Width},
        {u"align"_qs, Attr::Align},
        {u"color"_qs, Attr::Color},
        {u"media"_qs, Attr::Media},
        {u"height"_qs, Attr::Height},
        {u"valign"_qs, Attr::Valign},
        {u"border"_qs, Attr::Border},
        {u"colspan"_qs, Attr::Colspan},
        {u"bgcolor"_qs, Attr::Bgcolor},
        {u"cellspacing"_qs, Attr::Cellspacing},
        {u"cellpadding"_qs, Attr::Cellpadding},
        {u""_qs, Attr::Unknown},
        {u"i"_qs, Attr::Unknown},
        {u"ids"_qs, Attr::Unknown},
        {u"cellspacinG"_qs, Attr::Unknown},
        {u"cellspacings"_qs, Attr::Unknown},
        {u"cellspacin"_qs, Attr::Unknown},
        {u"callspacing"_qs, Attr::Unknown},
        {u"celllpadding"_qs, Attr::Unknown},
        {u"xellpadding"_qs, Attr::Unknown},
        {u"rowspan"_qs, Attr::Unknown},
        {u"id\0"_qs, Attr::Unknown},
        {u"cla\u00DFs"_qs, Attr::Unknown},
    };
    for (const AttrCase& c : attrs)
        EXPECT_EQ(attrFromName(c.name), c.attr) << c.name.toStdString();
}

TEST(HtmlParser, LongAndShortRunsTable)
{
    // Text runs and quoted values of every length around where the search changes its method,
    // the markup after them found and nothing lost; a quote that never closes drops the tag.
    const int lengths[] = {0, 1, 30, 31, 32, 33, 34, 63, 64, 65, 200};
    // For n = 0 the quoted values and text runs are empty, so the b element must still be found,
    // with empty class and id values.
    for (int n : lengths) {
        const QString run(n, u'x');
        // The page is <p>, run, <b class="run" id='run'>, run, </b>, run, <i>end</i>. The body
        // text is therefore the run three times followed by "end".
        const QString html = u"<p>"_qs + run + u"<b class=\""_qs + run + u"\" id='"_qs + run +
                             u"'>"_qs + run + u"</b>"_qs + run + u"<i>end</i>"_qs;
        auto dom = parseHtml(html);
        const uint32_t b = dom->find(Tag::B);
        ASSERT_NE(b, NoNode) << n;
        EXPECT_EQ(dom->attribute(b, Attr::Class), run) << n;
        EXPECT_EQ(dom->attribute(b, Attr::Id), run) << n;
        EXPECT_EQ(dom->textContent(b), run) << n;
        EXPECT_EQ(dom->textContent(dom->find(Tag::Body)), run + run + run + u"end"_qs) << n;
        EXPECT_NE(dom->find(Tag::I), NoNode) << n;

        // The class value's quote never closes, so the rest of the input is taken into the
        // unfinished tag. No b element is made, and only "a" is left as body text.
        auto open = parseHtml(u"<p>a<b class=\""_qs + run + u">c"_qs);
        EXPECT_EQ(open->find(Tag::B), NoNode) << n;
        EXPECT_EQ(open->textContent(open->find(Tag::Body)), u"a"_qs) << n;
    }
}

TEST(HtmlParser, EqualValuesShareAtomsTable)
{
    // Styling compares atoms instead of text: equal values must share one, and values that
    // differ anywhere (in a whole step of four characters or in the rest) must not.
    const QString values[] = {
        u""_qs,          u"a"_qs,         u"ab"_qs,        u"abc"_qs,
        u"abcd"_qs,      u"abce"_qs,      u"abcde"_qs,     u"abcdf"_qs,
        u"bbcde"_qs,     u"abcdefgh"_qs,  u"abcdefgi"_qs,  u"abcdefghi"_qs,
        u"Abcdefghi"_qs, u"alternate"_qs, u"alternatf"_qs, u"\u00e9t\u00e9"_qs};
    // Every value is paired with every value, itself included, as two adjacent spans. That gives
    // 16 × 16 pairs and 512 spans.
    QString html;
    for (const QString& a : values) {
        for (const QString& b : values)
            html +=
                u"<span class=\""_qs + a + u"\"></span><span class=\""_qs + b + u"\"></span>"_qs;
    }
    auto dom = parseHtml(html);
    std::vector<uint32_t> spans;
    for (uint32_t i = 0; i < dom->nodeCount(); ++i) {
        if (dom->node(i).tag == Tag::Span)
            spans.push_back(i);
    }
    ASSERT_EQ(spans.size(), std::size(values) * std::size(values) * 2);
    // Spans k and k+1 are one pair. Their atoms must be equal exactly when their values are equal.
    // For example, "abcdefgh" and "abcdefgi" differ only in the last character of a four-character
    // step and must get different atoms.
    for (size_t k = 0; k < spans.size(); k += 2) {
        const Attribute& x = *dom->attributesBegin(spans[k]);
        const Attribute& y = *dom->attributesBegin(spans[k + 1]);
        EXPECT_EQ(x.atom == y.atom, x.value == y.value)
            << x.value.toString().toStdString() << " " << y.value.toString().toStdString();
    }
    // An attribute without a value, or with an empty one written either way, is one value.
    auto empty = parseHtml(u"<span class></span><span class=\"\"></span><span class=></span>"_qs);
    std::vector<uint32_t> atoms;
    for (uint32_t i = 0; i < empty->nodeCount(); ++i) {
        if (empty->node(i).tag == Tag::Span)
            atoms.push_back(empty->attributesBegin(i)->atom);
    }
    // The empty() guard keeps atoms[0] from being read on an empty vector. The next line then
    // reports a wrong count on its own.
    EXPECT_EQ(atoms, std::vector<uint32_t>(3, atoms.empty() ? 0 : atoms[0]));
    EXPECT_EQ(atoms.size(), 3u);
}

TEST(HtmlParser, ReferencesAnywhereInRunsTable)
{
    // A character reference at every place in a run of text or a quoted value, in the middle of
    // a step of the search or at its edges, is decoded; so is one after a literal '<', and a
    // run without one is left as written.
    for (int before = 0; before <= 20; ++before) {
        // Run lengths of 7, 8 and 9 after the reference place it just before, at and after an
        // eight-character boundary of the search.
        for (int after : {0, 1, 7, 8, 9}) {
            const QString head(before, u'x'), tail(after, u'y');
            const QString raw = head + u"&amp;"_qs + tail;
            const QString decoded = head + u"&"_qs + tail;
            // Worked case, before = 2 and after = 1: raw is "xx&amp;y" and decoded is "xx&y". The
            // id value holds no reference and must stay "xxy". The text "a < " is a literal '<'
            // followed by a space, and the final "&lt" without its semicolon must still decode to
            // '<'.
            auto dom = parseHtml(u"<p title=x>"_qs + raw + u"<b class=\""_qs + raw + u"\" id='"_qs +
                                 head + tail + u"'>"_qs + raw + u"</b>a < "_qs + raw + u"<i>"_qs +
                                 head + u"&lt"_qs);
            const uint32_t b = dom->find(Tag::B);
            ASSERT_NE(b, NoNode);
            EXPECT_EQ(dom->attribute(b, Attr::Class), decoded) << before << " " << after;
            EXPECT_EQ(dom->attribute(b, Attr::Id), head + tail) << before << " " << after;
            EXPECT_EQ(dom->textContent(dom->find(Tag::Body)),
                      decoded + decoded + u"a < "_qs + decoded + head + u"<"_qs)
                << before << " " << after;
        }
    }
}

TEST(HtmlParser, NamesInMarkupTable)
{
    // Names as the parser reads them from markup: any letter case, ended by a space, '/', '>'
    // or (attributes) '='; a NUL or a character beyond ASCII makes them unknown.
    struct Case {
        QString html;
        Tag tag;       // the element looked for
        bool present;  // whether the element is found
        Attr attr;     // an attribute looked for on it (Unknown: none)
        QString value; // its value; empty: absent
    };
    // In "<i =class=z>" the = before the name keeps class from being read, so the value is absent.
    // In "<a href=x/>" the slash stays in the unquoted value, while in "<img/src=a.png>" a slash
    // ends the tag name.
    const Case cases[] = {
        {u"<B CLASS=\"x\">t</B>"_qs, Tag::B, true, Attr::Class, u"x"_qs},
        {u"<sPaN cLaSs = 'y'>t</span>"_qs, Tag::Span, true, Attr::Class, u"y"_qs},
        {u"<table CellSpacing=3><tr><td>t</td></tr></table>"_qs, Tag::Table, true,
         Attr::Cellspacing, u"3"_qs},
        {u"<table cellpadding=4 ><tr><td>t</td></tr></table>"_qs, Tag::Table, true,
         Attr::Cellpadding, u"4"_qs},
        {u"<img/src=a.png>"_qs, Tag::Img, true, Attr::Src, u"a.png"_qs},
        {u"<a href=x/>t</a>"_qs, Tag::A, true, Attr::Href, u"x/"_qs},
        {u"<i =class=z>t</i>"_qs, Tag::I, true, Attr::Class, QString()},
        {u"<i cl\0ass=z>t</i>"_qs, Tag::I, true, Attr::Class, QString()},
        {u"<i cl\u00E1ss=z>t</i>"_qs, Tag::I, true, Attr::Class, QString()},
        {u"<i classes=z>t</i>"_qs, Tag::I, true, Attr::Class, QString()},
        {u"<u\0>t</u>"_qs, Tag::U, false, Attr::Unknown, QString()},
        {u"<u\u00FC>t</u>"_qs, Tag::U, false, Attr::Unknown, QString()},
        {u"<uu>t</uu>"_qs, Tag::U, false, Attr::Unknown, QString()},
    };
    for (const Case& c : cases) {
        auto dom = parseHtml(c.html);
        // find returns NoNode when no element of that tag exists, so present is compared against
        // that.
        const uint32_t n = dom->find(c.tag);
        EXPECT_EQ(n != NoNode, c.present) << c.html.toStdString();
        // The attribute is checked only on a found element, and only when the case names one.
        if (n != NoNode && c.attr != Attr::Unknown) {
            EXPECT_EQ(dom->attribute(n, c.attr), c.value) << c.html.toStdString();
        }
    }
}

TEST(HtmlParser, AttributesAreReadAndDecoded)
{
    // The href value holds ':' and '/' inside quotes, class is unquoted, and the single-quoted src
    // has &amp; decoded to '&'.
    auto dom = parseHtml(u"<a href=\"act:done/12\" class=button title=x>t</a>"
                         u"<img src='/p/a&amp;b.png' border=\"0\"><td width=96>"_qs);
    uint32_t a = dom->find(Tag::A);
    ASSERT_NE(a, NoNode);
    EXPECT_EQ(dom->attribute(a, Attr::Href), u"act:done/12");
    EXPECT_EQ(dom->attribute(a, Attr::Class), u"button");
    uint32_t img = dom->find(Tag::Img);
    EXPECT_EQ(dom->attribute(img, Attr::Src), u"/p/a&b.png");
    EXPECT_EQ(dom->attribute(img, Attr::Border), u"0");
}

TEST(HtmlParser, SecondBodyTagAddsItsAttributes)
{
    // The page's unknown <header> opens the body before the body tag comes.
    auto dom = parseHtml(
        u"<html><header><style>p{}</style></header><body style=\"margin:10px\">x</body></html>"_qs);
    // The later body tag must not create a second body element. Its attributes are added to the
    // body that is already open.
    EXPECT_EQ(countTag(*dom, Tag::Body), 1);
    EXPECT_EQ(dom->attribute(dom->find(Tag::Body), Attr::Style), u"margin:10px");
}

// 20000 div/span pairs ask for 40000 levels of nesting. The tree must stay within MaxTreeDepth + 2
// levels, and the innermost text must still be kept.
TEST(HtmlParser, DeepNestingIsFlattened)
{
    QString html;
    for (int i = 0; i < 20000; ++i)
        html += u"<div><span>"_qs;
    html += u"end"_qs;
    auto dom = parseHtml(html);
    EXPECT_LE(depth(*dom), MaxTreeDepth + 2);
    EXPECT_EQ(bodyText(*dom), u"end"_qs);

    // Each round opens a table, a row and a cell, so 5000 rounds ask for 15000 nested levels, and
    // these must be bounded too.
    QString tables;
    for (int i = 0; i < 5000; ++i)
        tables += u"<table><tr><td>"_qs;
    auto nested = parseHtml(tables + u"x"_qs);
    EXPECT_LE(depth(*nested), MaxTreeDepth + 2);
}

// 100000 bold runs sit inside the table before any row, so each one is content outside cells and
// moves before the table.
TEST(HtmlParser, MuchContentOutsideCellsStaysInOrder)
{
    // Content between table parts goes before the table, in order, without slowing down.
    QString html = u"<p>first</p><table>"_qs;
    for (int i = 0; i < 100000; ++i)
        html += u"<b>x</b>"_qs;
    html += u"y<tr><td>cell</td></tr></table>"_qs;
    auto dom = parseHtml(html);
    QString text = dom->textContent(dom->find(Tag::Body));
    // The moved runs must follow "first" and precede the cell, in the order written, with the
    // stray "y" last among them.
    EXPECT_TRUE(text.startsWith(u"firstxxx"_qs));
    EXPECT_TRUE(text.endsWith(u"xxycell"_qs)) << text.right(20).toStdString();
}

TEST(HtmlParser, ArbitraryBytesNeverHang)
{
    // Every prefix of a page full of edge cases parses.
    const QString page =
        u"<html><header><style type=\"text/css\"><!-- .a{color:red} --></style></header>"
        u"<body><table cellspacing=\"0\"><tr class=\"alternate\"><td class=\"x\" colspan=\"5\">"
        u"<span style=\"font-size:smaller\">&nbsp;<br></span>T &lt;i&gt;<a href=\"x\">l</a>"
        u"</td></tr></table><!-- c --></body></html>"_qs;
    // Tries every prefix from the empty string to the whole page, so each tag, attribute, entity
    // and comment is also cut at each of its characters. Even the empty prefix must still produce
    // at least one node.
    for (qsizetype n = 0; n <= page.size(); ++n) {
        auto dom = parseHtml(page.left(n));
        ASSERT_GE(dom->nodeCount(), 1u);
    }
}

} // namespace
