#pragma once
// Shared pieces of the reader program's tests: books written by the fixture builder, a
// timer fired by hand, and client calls run off the window thread.

#include "platform/testsupport/test_env.h"
#include "reader/app/help_server.h"
#include "reader/app/shell.h"
#include "reader/app/startup.h"
#include "platform/registry/registry.h"
#include "reader/engine/util/registry_options.h"
#include "reader/engine/format/layout.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/markup/paragraph.h"
#include "reader/render/richtext/aeh_box.h"
#include "tools/aehbuild/aehbuild.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <future>

namespace readerapp::testing {

// The reader's title and flags as the program sets them, no last book, no blank start and
// no recent books: what a main window of a test starts from.
inline void freshMainWindowSettings() {
    setApplicationTitle(kReaderTitle);
    startupFlags() = {};
    engine::WriteOption("LastFile", "");
    engine::WriteOption("AtStartBlank", "");
    platform::registry::Key::remove(platform::registry::Root::CurrentUser, "\\SOFTWARE\\OW\\Quillane_E\\RecentFile");
}

// A book of `pages` pages titled "Page n", written under the scratch folder.
inline QString writeBook(const QString& relativePath, int pages) {
    aehbuild::BookPlan plan;
    for (int n = 0; n < pages; ++n) {
        aehbuild::ObjectPlan page;
        page.kind = 0;
        page.title = "Page " + QByteArray::number(n);
        page.content = QByteArray("<Z S0 >Page ") + QByteArray::number(n) + '\0';
        plan.objects.append(page);
    }
    const QString path = testsupport::scratchDir() + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    file.write(aehbuild::build(plan).bytes);
    return path;
}

// Clicks the link on `words` in the text of the frame of `frames` showing `page`, as a
// click on those words does, and lets the event loop follow it.
inline void clickLinkIn(render::frames::TInsiemeCornici& frames, qint32 page, const QByteArray& words) {
    for (render::TAEHpage* shown : frames.PageWindows()) {
        if (shown->PageNumber() != page || !shown->ContentBox()) continue;
        render::TAEHbox* box = shown->ContentBox();
        for (const auto& paragraph : box->Paragraphs()) {
            const qsizetype at = paragraph->text.indexOf(words);
            if (at < 0 || paragraph->linkAt(int(at)) == -1) continue;
            box->FollowLink(paragraph->linkAt(int(at)));
            QCoreApplication::processEvents();
            return;
        }
    }
    ADD_FAILURE() << "no link on \"" << words.constData() << "\" on page " << page;
}

// A kind-10 "show" link to a page, opening the window `name` as `destination` asks.
inline aehbuild::ObjectPlan showLink(int destination, qint32 page, const QByteArray& name,
                                     const QByteArray& layout = {}) {
    namespace special = engine::layout::specialLink;
    aehbuild::ObjectPlan link;
    link.kind = 10;
    link.subtype = 1;
    link.patches = {aehbuild::Patch::int32(special::Target, engine::makeObjectId(0, page)),
                    aehbuild::Patch::byte(special::TargetMode, destination), aehbuild::Patch::int32(9, -1),
                    aehbuild::Patch::shortString(special::WindowName, name, special::WindowNameCapacity)};
    if (!layout.isEmpty()) link.content = layout;
    return link;
}

// A frame map of two frames side by side: "Menu" (30 percent) showing `menuPage` and
// "Body" showing `bodyPage`.
inline aehbuild::ObjectPlan menuAndBodyMap(qint32 menuPage, qint32 bodyPage) {
    using namespace render::frames;
    aehbuild::FramePlan left;
    left.name = "Menu";
    left.layout = RowMember;
    left.percent = 30;
    left.page = menuPage;
    aehbuild::FramePlan right;
    right.name = "Body";
    right.layout = LastOfRow;
    right.page = bodyPage;
    aehbuild::FramePlan top;
    top.name = "Pag0";
    top.children = {left, right};
    aehbuild::ObjectPlan map;
    map.kind = engine::kindNumber(engine::TOggettiHel::mappaFrame);
    map.frames = top;
    return map;
}

// Records the documents the links open; starts no program.
class RecordingShell final : public Shell {
public:
    bool open(const QString& target) override {
        opened.append(target);
        return true;
    }
    bool start(const QString&, const QStringList&, const QString&) override { return false; }
    QStringList opened;
};

class ManualTimer final : public TickTimer {
public:
    void start() override {
        active_ = true;
        ++starts;
    }
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    // Ticks when running, as the real timer would once its interval passed.
    void fire() {
        if (active_ && OnTick) OnTick();
    }
    int starts = 0;

private:
    bool active_ = false;
};

// Runs blocking client calls in another thread while this one serves; a call that never
// returns is reported after 20 s instead of hanging the test.
template <class F>
void offThread(F work) {
    auto done = std::async(std::launch::async, std::move(work));
    const QDeadlineTimer deadline(20000);
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(done.wait_for(std::chrono::milliseconds(0)), std::future_status::ready) << "client call hung";
    done.get();
}

}  // namespace readerapp::testing
