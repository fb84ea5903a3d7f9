// What an object says about itself: its title, its link hint, its neighbour pages, its
// size in lists, and whether its text holds search terms.

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/content_password.h"
#include "reader/engine/format/kind_info.h"
#include "reader/engine/util/entities.h"
#include "reader/engine/util/text_utils.h"

#include <QFileInfo>

#include <cstring>

namespace engine {
namespace {

namespace L = layout;

// Titles and hints follow references between objects; a damaged book may make them
// circular, so the walk stops after a few steps.
constexpr int MaxReferenceDepth = 8;

QByteArray fieldPreview(const QByteArray& block) {
    return fieldText(block).left(400);
}

// The text between the tags of a stored text, for searching.
QByteArray plainText(const QByteArray& content, bool oldFormat) {
    // Copies text runs and steps over tags. Runs stop at the first NUL, while the ends of tags are
    // searched in the whole content; one found beyond the NUL moves i past the end and stops the
    // loop.
    QByteArray text;
    text.reserve(content.size());
    const qsizetype size = content.size();
    qsizetype i = 0;
    // The text ends at the first NUL.
    const char* data = content.constData();
    const void* nul = std::memchr(data, '\0', static_cast<size_t>(size));
    const qsizetype end = nul ? static_cast<const char*>(nul) - data : size;
    while (i < end) {
        if (data[i] != '<') {
            // Copy the run up to the next tag in one step.
            const void* tag = std::memchr(data + i, '<', static_cast<size_t>(end - i));
            const qsizetype runEnd = tag ? static_cast<const char*>(tag) - data : end;
            text.append(data + i, runEnd - i);
            i = runEnd;
            continue;
        }
        const qsizetype close = content.indexOf('>', i);
        // Old-format text gets no special treatment by letter: each tag is skipped to its '>', and
        // one that is not closed ends the text.
        if (oldFormat || i + 1 >= size) {
            i = close < 0 ? size : close + 1;
            continue;
        }
        const char letter = content[i + 1];
        if (letter == 'D' || letter == 'F' || letter == 'R') {
            // The closer is a tag holding the same letter in lower case, so 'D' is closed by 'd'
            // and everything between goes unsearched; the step of 3 is the closer's length.
            // Without a closer the rest is skipped.
            const char closer[] = {'<', static_cast<char>(letter + ('a' - 'A')), '>', '\0'};
            const qsizetype closedAt = content.indexOf(closer, i);
            i = closedAt < 0 ? size : closedAt + 3;
            continue;
        }
        if (letter == 'Z') {
            // The line break keeps the last word before a Z tag from joining the first one after
            // it.
            text += '\n';
        }
        i = close < 0 ? size : close + 1;
    }
    return text;
}

}  // namespace

QByteArray TAEHoggetto::GetTitle() const {
    return TitleAt(0);
}

// Reference kinds take the title of the object they name, through titleOf, and other kinds use the
// title in their record. The depth counts the references followed: a circular chain reaches 8 and
// then yields an empty title.
QByteArray TAEHoggetto::TitleAt(int depth) const {
    auto titleOf = [this, depth](qint32 id) -> QByteArray {
        if (depth >= MaxReferenceDepth || !set_) {
            return {};
        }
        // An object inside a text asks that text, since PageCopier may have put ids local to the
        // page copy in its record.
        const TAEHoggetto* target = ContainingText ? ContainingText->ResolveObjectId(id) : set_->GetObjectById(id);
        return target ? target->TitleAt(depth + 1) : QByteArray();
    };
    const int subtype = Subtype();
    if (kind_ == kindNumber(TOggettiHel::speclink)) {
        switch (subtype) {
            case 1:
                if (record_.byteAt(L::specialLink::TargetMode) == 6) {
                    return "--";
                }
                return titleOf(record_.int32At(L::specialLink::Target));
            case 2:
                return "Close window: " + record_.shortString(L::specialLink::WindowName, 33);
            case 3:
                return "keywords window";
            case 4:
                return "previous page";
            case 5:
                return "next page";
            case 6:
                return "Auto import";
            default:
                return {};
        }
    }
    if (kind_ == kindNumber(TOggettiHel::shortObj)) {
        const qint32 at5 = record_.int32At(L::shortObject::Target);
        QByteArray content = ContentBytes();
        // A stored text may end in NUL, which must not show up in a title.
        if (content.endsWith('\0')) {
            content.chop(1);
        }
        switch (subtype) {
            case 10:
                return DecodeEntities(content);
            case 11:
            case 12:
                return fieldPreview(fieldBlock_);
            case 13:
                return titleOf(at5);
            case 14:
                return "Anchor: a" + QByteArray::number(at5);
            case 21:
                return "Image reference: " + titleOf(at5);
            case 22:
                return "Page or link reference: " + titleOf(at5);
            case 23:
                return "Put here the text of page #: " + titleOf(at5);
            case 24:
                return "Master object reference: " + titleOf(at5);
            case 25:
                return "X size";
            case 26:
                return "Y size";
            case 27:
            case 28:
                // Empty content falls back to the number: 7 gives "File #7".
                return content.isEmpty() ? "File #" + QByteArray::number(at5) : content;
            default:
                return {};
        }
    }
    return storedTitle(kind_, record_);
}

QByteArray TAEHoggetto::GetLinkDescription(TAEHtesto* container) const {
    return DescriptionAt(container, 0);
}

// Builds two texts around a bar, a short one and a longer one that tells what the link does; an
// empty answer means no hint. Links to links are followed with the same depth limit as titles.
QByteArray TAEHoggetto::DescriptionAt(TAEHtesto* container, int depth) const {
    if (IsDeleted()) {
        return "Undefined.";
    }
    switch (static_cast<TOggettiHel>(kind_)) {
        case TOggettiHel::testoHtml: {
            const QByteArray title = GetTitle();
            return title + "|Link to: " + title;
        }
        case TOggettiHel::internetLink: {
            const QByteArray target = GetTitle();
            if (target.startsWith("vexo:")) {
                qint32 page = 0;
                QByteArray title;
                QString file;
                if (set_) {
                    const BookLink link = set_->ParseBookLink(target, page);
                    page = link.page;
                    file = link.file;
                    // A page of the open book is looked up in this set; another book's page title
                    // is read by file name.
                    if (link.namesOpenBook) {
                        const TAEHoggetto* linked = set_->GetObject(0, page);
                        title = linked ? linked->GetTitle() : QByteArray();
                    } else {
                        title = ReadLinkedPageTitle(file, page);
                    }
                }
                // Without a title the file name and page stand in: file guide.xyz and page 12 give
                // "guide.xyz (12)".
                if (title.isEmpty()) {
                    title = QFileInfo(file).fileName().toLatin1() + " (" + QByteArray::number(page) + ")";
                }
                return title + "|Link to: " + title;
            }
            if (target.startsWith("mailto:")) {
                const QByteArray address = target.mid(7);
                return address + "|Link to e-mail: " + address;
            }
            if (target.startsWith("prog:") || target.startsWith("run:")) {
                return {};
            }
            return target + "|Link to: " + target;
        }
        case TOggettiHel::genLink: {
            const QByteArray name = GetTitle();
            return name + "|Link to file: " + name;
        }
        case TOggettiHel::immagine:
        case TOggettiHel::immagineNew:
            return GetTitle();
        case TOggettiHel::speclink:
            switch (Subtype()) {
                case 1: {
                    if (depth >= MaxReferenceDepth) {
                        return {};
                    }
                    // The caller's text goes before the object's own and is handed on, so the
                    // whole chain is resolved in one text.
                    TAEHtesto* text = container ? container : ContainingText;
                    const qint32 id = record_.int32At(L::specialLink::Target);
                    const TAEHoggetto* target =
                        text ? text->ResolveObjectId(id) : (set_ ? set_->GetObjectById(id) : nullptr);
                    return target ? target->DescriptionAt(text, depth + 1) : QByteArray();
                }
                case 3:
                    return "Keywords|Link to: keywords window";
                case 4:
                    return "previous page|Link to: previous page";
                case 5:
                    return "next page|Link to: next page";
                case 6: {
                    QByteArray content = ContentBytes();
                    if (content.endsWith('\0')) {
                        content.chop(1);
                    }
                    return content.isEmpty() ? QByteArray("Auto import") : content + "|Auto import:" + content;
                }
                default:
                    return {};
            }
        case TOggettiHel::custom: {
            const QByteArray title = GetTitle();
            return title + "|Custom  " + title;
        }
        default:
            return {};
    }
}

namespace {

// Among the live pages of the group, the one whose sequence number is the nearest below
// (previous) or above (next) the page's own.
qint32 neighbourPage(const TAEHoggetto& page, bool next) {
    // The page's own index is the answer for no neighbour, so callers at either end of a group
    // stay where they are.
    const qint32 own = page.Index();
    const TAEHset* set = page.Set();
    if (!set || page.Kind() != 0) {
        return own;
    }
    const qint16 group = page.Record().int16At(L::page::Group);
    const qint16 sequence = page.Record().int16At(L::page::Sequence);
    if (sequence < 0) {
        return own;
    }
    qint32 best = own;
    // These start values lie outside the 16-bit range, so the first candidate on the right side
    // wins.
    int bestSequence = next ? INT_MAX : INT_MIN;
    const int count = set->GetObjectCount(0);
    for (int i = 0; i < count; ++i) {
        const TAEHoggetto* other = set->GetObject(0, i);
        if (!other || other == &page || other->IsDeleted() || other->Record().int16At(L::page::Group) != group) {
            continue;
        }
        const int s = other->Record().int16At(L::page::Sequence);
        // Comparisons are strict: pages sharing the own number are passed over, and of two equal
        // candidates the lower index stays. For the next page from 4 among 2, 7 and 5, first 7 is
        // taken, then 5 replaces it.
        const bool better = next ? (s > sequence && s < bestSequence) : (s < sequence && s > bestSequence);
        if (better) {
            best = i;
            bestSequence = s;
            if (s == sequence + (next ? 1 : -1)) {
                break;
            }
        }
    }
    return best;
}

}  // namespace

qint32 TAEHoggetto::PreviousPageIndex() const {
    return neighbourPage(*this, false);
}

qint32 TAEHoggetto::NextPageIndex() const {
    return neighbourPage(*this, true);
}

// Linked files, and images whose content is still in the file, report the length noted in the
// record; custom and data objects add their field block, and kinds not listed give 0.
qint64 TAEHoggetto::ObjectSize() const {
    switch (static_cast<TOggettiHel>(kind_)) {
        case TOggettiHel::testoHtml:
            return ContentLength();
        case TOggettiHel::zipLink:
        case TOggettiHel::genLink:
            return record_.int32At(L::file::ContentLength);
        case TOggettiHel::immagine:
            return ContentInFile() ? record_.int32At(L::image::ContentLength) : ContentLength();
        case TOggettiHel::custom:
        case TOggettiHel::dbloc:
            return ContentLength() + (hasFieldBlock_ ? fieldBlock_.size() : 0);
        default:
            return 0;
    }
}

QByteArray TAEHoggetto::SearchableText() {
    // Empty objects leave before decoding, so they never ask for a password. Decoding changes the
    // object itself, and a page that stays closed gives no text.
    if (!HasContent() || !DecodifIfNeeded(*this)) {
        return {};
    }
    const bool oldFormat = kind_ == 0 && record_.byteAt(L::page::TextFormat) < 2;
    QByteArray text = plainText(ContentBytes(), oldFormat);
    // Entities are decoded after the tags are gone, so an entity for '<' is not taken for a tag.
    return text.contains('&') ? DecodeEntities(text) : text;
}

// Answers with the term that matched, in the spelling given, or with nothing. The first pair is
// tried before the second, and a pair needs both its words unless its second is empty.
QByteArray TAEHoggetto::SearchText(QByteArray term1, QByteArray term2, QByteArray term3, QByteArray term4,
                                   int options) {
    // The terms are a word with its "and" word (1, 2) and an "or" word with its "and" word
    // (3, 4); empty boxes are filled from the ones after them.
    if (term1.isEmpty() && term2.isEmpty()) {
        // With "", "", "cat", "dog" both pairs become cat and dog.
        term1 = term3;
        term2 = term4;
    } else if (term1.isEmpty()) {
        // A lone second word fills both places, so "", "dog" asks for dog twice, which is the same
        // as once.
        term1 = term2;
    }
    if (term3.isEmpty() && !term4.isEmpty()) {
        term3 = term4;
    }
    // Leaving here keeps a search without words from deciphering the page or asking for a
    // password.
    if (term1.isEmpty() && term3.isEmpty()) {
        return {};
    }
    const QByteArray plain = SearchableText();
    if (plain.isEmpty()) {
        return {};
    }
    // Without option bit 2 letters match in either case, accented ones included.
    const bool caseSensitive = (options & 2) != 0;
    // The text is folded once and each term as it is tried, since both sides must be in the same
    // form to match.
    const QByteArray text = caseSensitive ? plain : FoldCaseCp1252(plain);
    // An empty term never occurs: it would match every page.
    auto occurs = [&](const QByteArray& term) {
        return !term.isEmpty() && text.contains(caseSensitive ? term : FoldCaseCp1252(term));
    };
    if (occurs(term1) && (term2.isEmpty() || occurs(term2))) {
        return term1;
    }
    if (occurs(term3) && (term4.isEmpty() || occurs(term4))) {
        return term3;
    }
    return {};
}

}  // namespace engine
