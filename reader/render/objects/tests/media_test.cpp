/*
 * Checks multimedia controls against a fake device. A maker hook supplies fakes that write their
 * calls to one shared log, so a test compares playback as a list of words. Setup writes a real
 * file and registers it under the id that the media records carry. That one file can serve a
 * single control at a time, so tests that need a fresh opening delete the previous control first.
 * Sizes are checked apart from playback and depend on the sub-kind, the bar and, for data objects,
 * the type of the linked field object.
 */
#include "platform/testsupport/test_env.h"
#include "reader/render/objects/fields.h"
#include "reader/render/objects/media.h"
#include "reader/render/objects/object_controls.h"
#include "reader/render/objects/tests/object_fixture.h"

#include <QFile>
#include <QFileInfo>

namespace render::testing {
namespace {

namespace dialogs = platform::dialogs;

// Records what the control asks of its device; opening fails with `openError` when set.
class FakeDevice : public MediaDevice {
public:
    explicit FakeDevice(std::vector<QString>* log, int openError) : log_(log), openError_(openError) {}
    bool Open(const QString& file) override {
        // Logged before the result is known, so failed attempts can be counted too.
        log_->push_back("open " + QFileInfo(file).fileName());
        return openError_ == 0;
    }
    void Close() override {}
    void Play() override { log_->push_back("play"); }
    void Pause() override { log_->push_back("pause"); }
    void Stop() override { log_->push_back("stop"); }
    void Step() override {}
    void Back() override {}
    // A null display means there is nothing to draw on, and the log calls that sound.
    void SetDisplay(QWidget* display) override { log_->push_back(display ? "video" : "sound"); }
    int ErrorCode() const override { return openError_; }
    QString ErrorText() const override { return "device says no"; }

private:
    std::vector<QString>* log_;
    int openError_;
};

class MediaTest : public ObjectTest {
protected:
    void SetUp() override {
        // Controls share a memory of errors already shown. Without the reset, an earlier test
        // could use up the message that a later one waits for.
        TMyyMultimedia::ResetShownMessages();
        // The maker reads openError when a device is made, so a test has to set it before it shows
        // the control.
        SetMediaDeviceMaker([this] {
            auto device = std::make_unique<FakeDevice>(&log, openError);
            // Borrowed: the device belongs to whoever asked for it, so use the entry only while
            // its control lives.
            devices.push_back(device.get());
            return device;
        });
        // The file the media objects play: an outside file named by a kind-3 object.
        const QString path = testsupport::scratchDir() + "/tune.wav";
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("RIFF");
        auto fileObject = set.NewObject(3);
        fileObject->SetFileName(path.toLocal8Bit());
        fileId = engine::makeObjectId(3, set.RegisterObject(std::move(fileObject), 3, -1));
    }
    // The hook outlives the test and its lambda holds `this`, so it has to be emptied before the
    // fixture is gone.
    void TearDown() override { SetMediaDeviceMaker({}); }

    engine::TAEHoggetto* media(int subkind, int width, int height, bool barHidden, bool autoStart = false) {
        engine::TAEHoggetto* object = embed(24, subkind);
        engine::TAEHobjectRecord& r = object->Record();
        r.setInt16(L::media::Width, static_cast<qint16>(width));
        r.setInt16(L::media::Height, static_cast<qint16>(height));
        r.setByte(L::media::BarHidden, barHidden ? 1 : 0);
        r.setByte(L::media::AutoStart, autoStart ? 1 : 0);
        // Two plays let a test tell a repeat from the end of playing.
        r.setInt16(L::media::PlayCount, 2);
        r.setByte(L::media::SizeInPercent, 0);
        // Media objects made here share one file, which is why two living controls get in each
        // other's way.
        r.setInt32(L::multimedia::File, fileId);
        return object;
    }

    std::vector<QString> log;
    std::vector<FakeDevice*> devices;
    int openError = 0;
    qint32 fileId = 0;
};

TEST_F(MediaTest, SizesBySubkindAndBar) {
    struct Case {
        int subkind;
        int width, height;
        bool barHidden;
        QSize size;
    };
    // The bar alone takes 141 × 30. Sub-kind 4 with a 100 × 80 display is therefore max(100, 141)
    // = 141 wide and 80 + 30 = 110 high, while sub-kind 5 keeps its stored size although its bar
    // is not marked hidden.
    const Case cases[] = {
        {1, 200, 100, true, {18, 18}},    // sound, no bar: the note icon
        {2, 200, 100, false, {141, 30}},  // sound: the bar
        {3, 320, 240, true, {320, 240}},  // video, no bar: all display
        {4, 100, 80, false, {141, 110}},  // video: at least the bar's width, the bar below
        {5, 64, 48, false, {64, 48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subkind);
        TMyyVisual* control = show(media(c.subkind, c.width, c.height, c.barHidden));
        EXPECT_EQ(control->size(), c.size);
        // Releases the file; the next case would otherwise find it in use.
        delete control;
    }
    engine::TAEHoggetto* percent = media(5, 50, 25, false);
    percent->Record().setByte(L::media::SizeInPercent, 1);
    TMyyVisual* control = show(percent);
    control->SetAvailableWidth(400);
    // 50 % of 400 is 200 and 25 % of 600 is 150. Only a width is passed in, so the height has to
    // come from the box.
    EXPECT_EQ(control->size(), QSize(200, 150));  // of 400 available and the box's 600
}

TEST_F(MediaTest, DataObjectsShowTheInputOfTheirFieldObject) {
    struct Case {
        int subkind;
        int inputType;  // the field object's sub-kind
        int dataElement;
        QSize size;
    };
    // No field width is stored, so the 20 characters and the 40 × 10 memo are defaults. Sub-kind 7
    // puts an icon for its data element next to the input and the widths add up: 36 + 13 = 49.
    const Case cases[] = {
        {6, 3, 0, EditSize(20)},
        {6, 4, 0, MemoSize(40, 10)},
        {6, 6, 0, {13, 13}},
        {6, 1, 0, {1, 18}},                          // an inactive icon the frame set hides
        {7, 5, 9, {36 + 13, 13}},                    // with the 36-wide "dbtesto" icon
        {7, 3, 19, {27 + EditSize(20).width(), EditSize(20).height()}},
    };
    // With icons hidden, the type 1 case shrinks to a strip 1 pixel wide.
    frameSet.hidesInputIcons = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.subkind << "/" << c.inputType);
        auto field = set.NewObject(12);
        field->Record().setByte(L::common::Subtype, static_cast<quint8>(c.inputType));
        const qint32 fieldId = engine::makeObjectId(12, set.RegisterObject(std::move(field), 12, -1));
        // The stored size is 0 × 0, so the size checked below can only come from the field's type
        // and the icon.
        engine::TAEHoggetto* object = media(c.subkind, 0, 0, false);
        object->Record().setInt32(L::media::FieldObject, fieldId);
        object->Record().setByte(L::media::DataElement, static_cast<quint8>(c.dataElement));
        auto* control = qobject_cast<TMyyMultimedia*>(show(object));
        ASSERT_TRUE(control);
        EXPECT_EQ(control->InputType(), c.inputType);
        EXPECT_EQ(control->size(), c.size);
        delete control;
    }
}

TEST_F(MediaTest, AutoStartPlaysInReadOnlyModeWithMediaOn) {
    auto* player = qobject_cast<TMyyMultimedia*>(show(media(4, 100, 80, false, true)));
    ASSERT_TRUE(player);
    // The display is set after the file opens and before playing starts.
    EXPECT_EQ(log, (std::vector<QString>{"open tune.wav", "video", "play"}));
    devices.back()->OnEnd();  // one of two plays done
    devices.back()->OnEnd();
    // The first end starts the second play; the second end must not start a third.
    EXPECT_EQ(std::count(log.begin(), log.end(), "play"), 2);
    delete player;  // its file is free again

    log.clear();
    TMyyVisual* quiet = show(media(4, 100, 80, false, false));  // entering read-only mode: no auto-start, no play
    EXPECT_EQ(log, (std::vector<QString>{"open tune.wav", "video"}));
    delete quiet;

    log.clear();
    frameSet.animated = false;  // media switched off
    TMyyVisual* off = show(media(2, 0, 0, false, true));
    // With media off, the file is not even opened.
    EXPECT_TRUE(log.empty());
    frameSet.animated = true;
    off->SetAnimated(true);  // and on again: what stayed closed opens and auto-starts
    EXPECT_EQ(log, (std::vector<QString>{"open tune.wav", "sound", "play"}));
    off->SetAnimated(false);
    EXPECT_EQ(log.back(), "stop");
    delete off;

    log.clear();
    frameSet.animated = true;
    engine::TAEHoggetto* editing = media(1, 0, 0, false, true);
    // Built directly, because show() would also set the mode and make the control visible.
    TMyyVisual* control = CreateObjectVisual(*editing, &box, &frameSet);  // not read-only
    EXPECT_EQ(std::count(log.begin(), log.end(), "play"), 0);
    delete control;
}

TEST_F(MediaTest, TheSecondInUseErrorIsSilent) {
    // One error box is scripted, although two controls below run into the busy file.
    testsupport::ScriptedDialogs script;
    script.expect(dialogs::Kind::Error);
    // Left alive on purpose: this control keeps the file in use for the next two.
    show(media(1, 0, 0, false));
    auto* second = qobject_cast<TMyyMultimedia*>(show(media(2, 0, 0, false, true)));
    auto* third = qobject_cast<TMyyMultimedia*>(show(media(2, 0, 0, false)));
    ASSERT_EQ(script.seen().size(), 1u);
    EXPECT_TRUE(script.seen()[0].text.startsWith("Selected multimedia file already in use for this page."));
    // A control that cannot have its file gives up its 2 stored plays, with auto-start or without.
    EXPECT_EQ(second->RemainingPlays(), 0);
    EXPECT_EQ(third->RemainingPlays(), 0);
    // The later controls find the file busy before they ask a device to open it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "open tune.wav"), 1);
}

TEST_F(MediaTest, AMissingFileOrBackEndPlaysNothing) {
    engine::TAEHoggetto* missing = media(1, 0, 0, false, true);
    // No file object is registered under this index, so the id leads nowhere.
    missing->Record().setInt32(L::multimedia::File, engine::makeObjectId(3, 99));
    show(missing);
    EXPECT_TRUE(log.empty());

    // Set before the controls are made, since each fake takes its copy when it is built.
    openError = MediaDevice::NotWorking;
    testsupport::ScriptedDialogs script;
    script.expect(dialogs::Kind::Error);
    show(media(3, 10, 10, false, true));
    // A second failure of the same kind must not bring up a second box.
    show(media(3, 10, 10, false, true));
    EXPECT_EQ(script.seen().size(), 1u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "play"), 0);
}

}  // namespace
}  // namespace render::testing
