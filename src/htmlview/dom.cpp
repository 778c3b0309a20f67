/*
 * Holds an HTML document as flat arrays: nodes linked by index through parent, first and last
 * child and next sibling, and one attribute array in which each node owns a contiguous range. Tag
 * and attribute names reach their enums through compile-time hash tables keyed by the name packed
 * into 64 bits. Attribute values other than href and src are interned as numbered atoms. Only the
 * node whose range ends the array can take new attributes; mergeAttributes moves a node's range to
 * the end.
 */
#include "htmlview/dom.h"

#include <algorithm>
#include <cstring>

namespace htmlview {

namespace {
// 0 when the name is empty, longer than `maxLength` or not ASCII: no known name is.
uint64_t packView(QStringView name, qsizetype maxLength)
{
    // Each ASCII character takes eight bits, so eight fill the key: "td" packs to 0x7464. A NUL or
    // non-ASCII character gives 0, which no table entry holds.
    if (name.isEmpty() || name.size() > maxLength)
        return 0;
    uint64_t key = 0;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u == 0 || u >= 0x80)
            return 0;
        key = key << 8 | u;
    }
    return key;
}

template <typename T> struct Named {
    const char* name;
    T value;
};
// Thirty names in 64 slots; each is at most eight characters, so it packs whole.
constexpr Named<Tag> kTags[] = {
    {"html", Tag::Html},   {"head", Tag::Head},   {"body", Tag::Body},     {"header", Tag::Header},
    {"table", Tag::Table}, {"tbody", Tag::Tbody}, {"thead", Tag::Thead},   {"tfoot", Tag::Tfoot},
    {"tr", Tag::Tr},       {"td", Tag::Td},       {"th", Tag::Th},         {"span", Tag::Span},
    {"br", Tag::Br},       {"a", Tag::A},         {"img", Tag::Img},       {"b", Tag::B},
    {"i", Tag::I},         {"u", Tag::U},         {"strong", Tag::Strong}, {"em", Tag::Em},
    {"font", Tag::Font},   {"p", Tag::P},         {"div", Tag::Div},       {"center", Tag::Center},
    {"hr", Tag::Hr},       {"style", Tag::Style}, {"script", Tag::Script}, {"title", Tag::Title},
    {"meta", Tag::Meta},   {"link", Tag::Link},
};
// Fifteen names in 32 slots; cellspacing and cellpadding are too long to pack and are matched in
// attrFromName.
constexpr Named<Attr> kAttrs[] = {
    {"class", Attr::Class},   {"id", Attr::Id},           {"style", Attr::Style},
    {"href", Attr::Href},     {"src", Attr::Src},         {"width", Attr::Width},
    {"height", Attr::Height}, {"align", Attr::Align},     {"valign", Attr::Valign},
    {"border", Attr::Border}, {"colspan", Attr::Colspan}, {"bgcolor", Attr::Bgcolor},
    {"color", Attr::Color},   {"face", Attr::Face},       {"media", Attr::Media},
};

// A table indexed by a multiplicative hash of the packed name, one name to a slot (checked when
// compiling), so a lookup is one multiplication and one comparison.
template <typename T, size_t Bits> struct NameTable {
    struct Slot {
        uint64_t key = 0;
        T value{};
    };
    Slot entries[size_t(1) << Bits] = {};
    uint64_t multiplier = 0;
    bool oneToASlot = true;

    static constexpr size_t slotOf(uint64_t key, uint64_t multiplier)
    {
        return size_t((key * multiplier) >> (64 - Bits));
    }
    template <size_t N>
    constexpr NameTable(const Named<T> (&names)[N], uint64_t mult) : multiplier(mult)
    {
        for (const Named<T>& n : names) {
            const uint64_t key = packName(n.name);
            Slot& slot = entries[slotOf(key, multiplier)];
            oneToASlot = oneToASlot && slot.key == 0;
            slot = {key, n.value};
        }
    }
    T find(uint64_t key, T none) const
    {
        const Slot& slot = entries[slotOf(key, multiplier)];
        // Empty slots hold key 0, so without the key != 0 test an unpackable name would match one
        // and return a default value instead of `none`.
        return key != 0 && slot.key == key ? slot.value : none;
    }
};

constexpr NameTable<Tag, 6> kTagTable(kTags, 0xa81aa40a2b0b8c13ull);
static_assert(kTagTable.oneToASlot, "two tag names share a slot: choose another multiplier");
constexpr NameTable<Attr, 5> kAttrTable(kAttrs, 0x19999e3fa46d6753ull);
static_assert(kAttrTable.oneToASlot, "two attribute names share a slot: choose another multiplier");
} // namespace

Tag tagFromPackedName(uint64_t key)
{
    return kTagTable.find(key, Tag::Unknown);
}

Attr attrFromPackedName(uint64_t key)
{
    return kAttrTable.find(key, Attr::Unknown);
}

Tag tagFromName(QStringView lowerName)
{
    // Names longer than eight characters, not lower case or not ASCII give Unknown.
    return tagFromPackedName(packView(lowerName, 8));
}

Attr attrFromName(QStringView lowerName)
{
    // The two eleven-letter names share their first three letters: the last eight tell them
    // apart.
    if (lowerName.size() == 11 && lowerName.startsWith(u"cel")) {
        // The remaining eight letters pack whole, so each of the two names takes one comparison.
        const uint64_t rest = packView(lowerName.mid(3), 8);
        if (rest == packName("lspacing"))
            return Attr::Cellspacing;
        if (rest == packName("lpadding"))
            return Attr::Cellpadding;
        return Attr::Unknown;
    }
    return attrFromPackedName(packView(lowerName, 8));
}

bool isVoidTag(Tag tag)
{
    switch (tag) {
    case Tag::Br:
    case Tag::Img:
    case Tag::Hr:
    case Tag::Meta:
    case Tag::Link:
        return true;
    default:
        return false;
    }
}

Dom::Dom()
{
    FNodes.reserve(64);
    createNode(Tag::Html);
}

const Attribute* Dom::findAttribute(uint32_t node, Attr name) const
{
    for (const Attribute* a = attributesBegin(node); a != attributesEnd(node); ++a) {
        if (a->name == name)
            return a;
    }
    return nullptr;
}

QStringView Dom::attribute(uint32_t node, Attr name) const
{
    const Attribute* a = findAttribute(node, name);
    return a ? a->value : QStringView();
}

bool Dom::hasAttribute(uint32_t node, Attr name) const
{
    return findAttribute(node, name) != nullptr;
}

uint32_t Dom::find(Tag tag) const
{
    for (uint32_t i = 0; i < FNodes.size(); ++i) {
        if (FNodes[i].tag == tag)
            return i;
    }
    return NoNode;
}

QString Dom::textContent(uint32_t node) const
{
    QString out;
    // An explicit stack instead of recursion, so a deep tree grows the vector, not the call stack.
    std::vector<uint32_t> stack{node};
    while (!stack.empty()) {
        uint32_t n = stack.back();
        stack.pop_back();
        if (FNodes[n].tag == Tag::Text)
            out += FNodes[n].text;
        std::vector<uint32_t> kids;
        for (uint32_t c = FNodes[n].firstChild; c != NoNode; c = FNodes[c].nextSibling)
            kids.push_back(c);
        // Children are pushed reversed so the first is popped next, giving text in document order:
        // for <b>x</b>y the result is "xy".
        stack.insert(stack.end(), kids.rbegin(), kids.rend());
    }
    return out;
}

void Dom::reserve(size_t nodes, size_t attributes)
{
    FNodes.reserve(nodes);
    FAttrs.reserve(attributes);
}

QStringView Dom::keep(QString text)
{
    FKept.push_back(std::move(text));
    return QStringView(FKept.back());
}

uint32_t Dom::createNode(Tag tag, QStringView text)
{
    Node n;
    n.tag = tag;
    n.text = text;
    // A new node's attribute range starts empty at the end of the attribute array, the only place
    // addAttribute can extend it.
    n.attrBegin = uint32_t(FAttrs.size());
    FNodes.push_back(n);
    return uint32_t(FNodes.size() - 1);
}

void Dom::appendChild(uint32_t parent, uint32_t child)
{
    Node& p = FNodes[parent];
    FNodes[child].parent = parent;
    FNodes[child].nextSibling = NoNode;
    if (p.lastChild == NoNode)
        p.firstChild = child;
    else
        FNodes[p.lastChild].nextSibling = child;
    p.lastChild = child;
}

void Dom::insertBefore(uint32_t parent, uint32_t child, uint32_t before)
{
    Node& p = FNodes[parent];
    FNodes[child].parent = parent;
    // Before the first child only firstChild changes; otherwise the walk finds the sibling whose
    // next is `before` and links the child between them.
    if (p.firstChild == before) {
        FNodes[child].nextSibling = before;
        p.firstChild = child;
        return;
    }
    for (uint32_t c = p.firstChild; c != NoNode; c = FNodes[c].nextSibling) {
        if (FNodes[c].nextSibling == before) {
            FNodes[child].nextSibling = before;
            FNodes[c].nextSibling = child;
            return;
        }
    }
    appendChild(parent, child);
}

void Dom::insertAfter(uint32_t parent, uint32_t child, uint32_t after)
{
    FNodes[child].parent = parent;
    FNodes[child].nextSibling = FNodes[after].nextSibling;
    FNodes[after].nextSibling = child;
    if (FNodes[parent].lastChild == after)
        FNodes[parent].lastChild = child;
}

uint32_t Dom::atomOf(Attr name, QStringView value)
{
    // href and src get atom 0, which no interned value has, since atoms count from 1.
    if (name == Attr::Href || name == Attr::Src)
        return 0;
    // Four characters a step: values are hashed for every attribute of every element.
    uint64_t h = 1469598103934665603ull ^ uint64_t(value.size());
    const char16_t* p = reinterpret_cast<const char16_t*>(value.data());
    qsizetype n = value.size();
    for (; n >= 4; p += 4, n -= 4) {
        uint64_t chunk;
        std::memcpy(&chunk, p, sizeof chunk);
        h = (h ^ chunk) * 1099511628211ull;
        h ^= h >> 29;
    }
    for (; n > 0; ++p, --n)
        h = (h ^ *p) * 1099511628211ull;
    // Open addressing with linear probing; the size stays a power of two, starting at 256, so `&
    // mask` wraps the index, and atom 0 marks an empty slot.
    if (FAtomSlots.empty())
        FAtomSlots.resize(256);
    size_t mask = FAtomSlots.size() - 1;
    for (size_t i = size_t(h) & mask;; i = (i + 1) & mask) {
        AtomSlot& slot = FAtomSlots[i];
        if (slot.atom == 0)
            break;
        // Compared in place: the library's comparison is a call for a few characters.
        // An empty value may have no characters to point at, which memcmp must not be given.
        if (slot.hash == h && slot.value.size() == value.size() &&
            (value.isEmpty() ||
             std::memcmp(slot.value.data(), value.data(), size_t(value.size()) * 2) == 0))
            return slot.atom;
    }
    // The table doubles before the load would pass one half: with 256 slots the 129th atom grows
    // it to 512. Entries are reinserted by their stored hash, so no text is hashed again.
    if ((FAtomCount + 1) * 2 > FAtomSlots.size()) {
        std::vector<AtomSlot> old = std::move(FAtomSlots);
        FAtomSlots.assign(old.size() * 2, AtomSlot());
        mask = FAtomSlots.size() - 1;
        for (const AtomSlot& s : old) {
            if (s.atom == 0)
                continue;
            size_t i = size_t(s.hash) & mask;
            while (FAtomSlots[i].atom != 0)
                i = (i + 1) & mask;
            FAtomSlots[i] = s;
        }
    }
    size_t i = size_t(h) & mask;
    while (FAtomSlots[i].atom != 0)
        i = (i + 1) & mask;
    // The atom depends only on the text, so equal values under different attribute names share
    // one; the slot keeps the view it was given.
    FAtomSlots[i] = {h, value, ++FAtomCount};
    return FAtomCount;
}

void Dom::addAttribute(uint32_t node, Attr name, QStringView value)
{
    // Attributes are also dropped once the count reaches 0xffff, the most its 16-bit field holds.
    Node& n = FNodes[node];
    // Attributes of a node are contiguous; only the newest node may grow.
    if (n.attrBegin + n.attrCount != FAttrs.size() || n.attrCount == 0xffff)
        return;
    if (findAttribute(node, name))
        return; // the first occurrence wins, as in browsers
    // Values are numbered while they are still in the cache, so that styling compares numbers
    // instead of reading the text again.
    FAttrs.push_back({name, atomOf(name, value), value});
    ++n.attrCount;
}

void Dom::mergeAttributes(uint32_t node, const std::vector<Attribute>& attrs)
{
    // Copy the node's attributes to the end so that it can grow there.
    Node& n = FNodes[node];
    // Existing attributes come first, so they win over incoming ones of the same name.
    std::vector<Attribute> merged(FAttrs.begin() + n.attrBegin,
                                  FAttrs.begin() + n.attrBegin + n.attrCount);
    for (const Attribute& a : attrs) {
        bool present = std::any_of(merged.begin(), merged.end(),
                                   [&](const Attribute& m) { return m.name == a.name; });
        if (!present && merged.size() < 0xffff)
            merged.push_back({a.name, atomOf(a.name, a.value), a.value});
    }
    // The node now points at the copy at the end; its old range stays in FAttrs unused, and
    // addAttribute can extend the new one until another node adds attributes.
    n.attrBegin = uint32_t(FAttrs.size());
    n.attrCount = uint16_t(merged.size());
    FAttrs.insert(FAttrs.end(), merged.begin(), merged.end());
}

} // namespace htmlview
