/*
 * Maps a link object to an action by its kind and, for kind 10, by the subtype and bytes of its
 * record. Dispatch filters the event and enters DispatchObject, which passes kind 10 and resolved
 * icons on to Action. Action can call DispatchObject again for a link that follows its target, and
 * the depth passed along bounds that chain. An action of type None leaves the window nothing to
 * do: either the work was done here or the link does not apply in this context.
 */
#include "reader/app/link_dispatch.h"

#include "platform/text/cp1252.h"
#include "platform/text/paths.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/messages.h"
#include "reader/engine/util/registry_options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace readerapp {

namespace {

// Record bytes of a kind-10 link.
constexpr int kLinkAnchor = 9;
constexpr int kFrameFlag = 17;
// A link whose target follows another link's target ends after this many steps, so two
// links that name each other cannot loop.
constexpr int kMaxFollow = 8;
// Where an icon (kind 11) keeps the id of the link it stands for.
constexpr int kIconLink = 5;

bool sameBook(const QString& a, const QString& b) {
    return !a.isEmpty() && !b.isEmpty() && platform::text::samePath(a, b);
}

// A deleted object is a target the book does not have.
engine::TAEHoggetto* resolve(const LinkEvent& event, engine::TAEHset& set, qint32 id) {
    engine::TAEHoggetto* target = event.containingText ? event.containingText->ResolveObjectId(id)
                                                       : set.GetObjectById(static_cast<engine::ObjectId>(id));
    return target && !target->IsDeleted() ? target : nullptr;
}

}  // namespace

LinkAction LinkDispatcher::Dispatch(const LinkEvent& event) {
    if (event.source == LinkSource::Other || !event.link) return {};
    return DispatchObject(event, event.link, 0);
}

LinkAction LinkDispatcher::DispatchObject(const LinkEvent& event, engine::TAEHoggetto* link, int depth) {
    // Depth starts at 0 and 8 still passes, so a chain goes through this method for at most nine
    // objects before it ends with None.
    if (!link || depth > kMaxFollow) return {};
    LinkAction action;
    switch (link->Kind()) {
        case 0: {
            // An object without a set counts as part of the open book. For another book only the
            // file name is answered, and the page index is dropped.
            const QString book = link->Set() ? link->Set()->AEHFileName() : set_.AEHFileName();
            if (sameBook(book, set_.AEHFileName())) {
                action.type = LinkAction::Type::ShowPage;
                action.page = link->Index();
                action.anchor = event.anchor;
            } else {
                action.type = LinkAction::Type::OpenBook;
                action.file = book;
            }
            return action;
        }
        case 1: {
            const QString text = platform::text::decodeCp1252(link->GetTitle());
            // The prefixes are compared with letter case. "vexo:" goes back to the window, while
            // "run:", "prog:" and other text are handled here, so the type stays None for them.
            if (text.startsWith(u"vexo:")) {
                action.type = LinkAction::Type::FollowBookLink;
                action.text = text;
            } else if (text.startsWith(u"run:") || text.startsWith(u"prog:")) {
                ProgramLink(text, link);
            } else {
                shell_.open(text);
            }
            return action;
        }
        case 2:
            return action;
        case 3:
            action.type = LinkAction::Type::ShowEmbeddedFile;
            action.object = link;
            return action;
        case 10:
            return Action(event, link, depth);
        case 11: {
            // An icon works only in a page window with a read-only frame set. The link it stands
            // for goes straight to Action, with the icon counted as one step.
            if (!event.readOnly || event.source != LinkSource::PageWindow) return action;
            engine::TAEHoggetto* target = resolve(event, set_, link->Record().int32At(kIconLink));
            if (!target) return action;
            return Action(event, target, depth + 1);
        }
        default:
            engine::ShowInformation(QStringLiteral("Undefined or unsupported."));
            return action;
    }
}

LinkAction LinkDispatcher::Action(const LinkEvent& event, engine::TAEHoggetto* link, int depth) {
    namespace special = engine::layout::specialLink;
    const auto& record = link->Record();
    LinkAction action;
    // These fields are filled before the subtype is examined. A branch that refuses the link
    // returns a fresh empty action, so none of them reaches the window.
    action.anchor = record.int32At(kLinkAnchor);
    action.frameFlag = record.byteAt(kFrameFlag) != 0;
    action.name = platform::text::decodeCp1252(record.shortString(special::WindowName, special::WindowNameCapacity));
    engine::TAEHoggetto* target = resolve(event, set_, record.int32At(special::Target));
    action.object = target;
    switch (link->Subtype()) {
        case 1: {
            const int destination = record.byteAt(special::TargetMode);
            // Destination 6 is the only one that works without a target, because it scrolls the
            // main page to the anchor and clears the object.
            if (!event.readOnly || (destination != 6 && !target)) return {};
            switch (destination) {
                case 0:
                    if (!event.inMainWindow || !event.boxKnown) return {};
                    action.type = LinkAction::Type::ShowInBoxFrame;
                    action.page = event.boxPage;
                    return action;
                case 1:
                    action.type = LinkAction::Type::ShowInNamedFrame;
                    return action;
                case 2:
                    action.type = LinkAction::Type::ShowInNamedWindow;
                    return action;
                case 3:
                    action.type = LinkAction::Type::ShowInNewWindow;
                    return action;
                case 4:
                    if (!event.boxKnown) return {};
                    action.type = LinkAction::Type::ShowPopup;
                    return action;
                case 5: {
                    // The target is dispatched as if it had been clicked, with this link's anchor
                    // in place of the event's. Anchor 120 and a target page with index 4 in the
                    // open book give ShowPage with page 4 and anchor 120.
                    LinkEvent followed = event;
                    followed.anchor = action.anchor;
                    return DispatchObject(followed, target, depth + 1);
                }
                case 6:
                    action.type = LinkAction::Type::ScrollMain;
                    action.object = nullptr;
                    return action;
                default:
                    return {};
            }
        }
        case 2:
            // Anchor -2 is a marker here, not a position. This subtype needs no target, so the
            // object may be null.
            action.type = action.anchor == -2 ? LinkAction::Type::HideMain : LinkAction::Type::CloseWindow;
            return action;
        case 3:
            action.type = LinkAction::Type::KeywordSearch;
            return action;
        case 4:
        case 5: {
            // Subtype 4 steps back and subtype 5 forward, starting from the box's page. If the
            // raising frame set shows another book, that book is opened and no page is turned.
            if (!event.boxKnown) return {};
            if (!sameBook(event.frameBook, set_.AEHFileName())) {
                LinkAction open;
                open.type = LinkAction::Type::OpenBook;
                open.file = event.frameBook;
                return open;
            }
            const engine::TAEHtesto* page = set_.GetPage(event.boxPage);
            if (!page) return {};
            const qint32 next = link->Subtype() == 4 ? page->PreviousPageIndex() : page->NextPageIndex();
            if (next < 0) return {};
            LinkAction go;
            go.type = LinkAction::Type::SetMainPage;
            go.page = next;
            return go;
        }
        default:
            return {};
    }
}

// Writes the link's content into the work folder, replacing an earlier file of that name. The path
// is returned only after the file has opened and flushed; callers take an empty result as failure
// and do not open or pass the file.
QString LinkDispatcher::WriteParams(const QString& name, engine::TAEHoggetto* link) {
    const QString path = QDir(set_.GetWorkFolder()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(link->ContentBytes());
    return file.flush() ? path : QString();
}

void LinkDispatcher::ProgramLink(const QString& text, engine::TAEHoggetto* link) {
    const QString bookFolder = QFileInfo(set_.AEHFileName()).absolutePath();
    if (text.startsWith(u"run:")) {
        QString path = text.mid(4);
        QString workingFolder;
        if (path.startsWith(u"cddrive:", Qt::CaseInsensitive)) {
            path = engine::TAEHset::ResolveCdDrive(path, true);
            if (path.isEmpty()) return;
        } else if (path.contains(u':')) {
            path = platform::text::toLocalSeparators(path);
        } else if (QFileInfo(path).isRelative()) {
            // A relative program runs in the book's folder, which is also where it is found.
            workingFolder = bookFolder;
            path = QDir(bookFolder).filePath(platform::text::toLocalSeparators(path));
        }
        // Letter case in the link may differ from the name on disk, so a path not found as written
        // is searched again without regard to case before the error is shown.
        if (!QFileInfo::exists(path)) {
            const QString real = platform::text::findCaseInsensitive(path);
            if (real.isEmpty()) {
                engine::ShowError(QStringLiteral("Error in file opening: ") + path);
                return;
            }
            path = real;
        }
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            shell_.start(path, {}, workingFolder);
        else
            shell_.open(path);
        return;
    }
    // A backslash marks the text after "prog:" as a registry path whose value names the program.
    // Without one, the text only supplies a file suffix further down.
    if (text.contains(u'\\')) {
        const QString valuePath = text.mid(5);
        QString program = engine::AccessRegistryPath(valuePath, {}, true);
        const QString params = WriteParams(QStringLiteral("params.txt"), link);
        if (program.isEmpty()) {
            engine::ShowInformation(QStringLiteral("The registry key is empty! (") + valuePath + u')');
            // The desktop's handler for text files stands in for a missing program.
            if (!params.isEmpty()) shell_.open(params);
            return;
        }
        if (params.isEmpty()) return;
        // A bare program name is searched on the PATH. If that yields no executable, the parameter
        // file is opened by itself instead of being passed as an argument.
        const QString found = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
        if (!found.isEmpty() && QFileInfo(found).isExecutable())
            shell_.start(found, {params}, {});
        else
            shell_.open(params);
        return;
    }
    // "prog:report.csv" writes the content to params.csv and "prog:report" to params, with no
    // suffix.
    const QString suffix = QFileInfo(text.mid(5)).suffix();
    const QString params = WriteParams(QStringLiteral("params") + (suffix.isEmpty() ? QString() : u'.' + suffix), link);
    if (!params.isEmpty()) shell_.open(params);
}

}  // namespace readerapp
