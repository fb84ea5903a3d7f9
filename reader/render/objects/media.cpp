/*
 * Runs one widget in several roles chosen by sub-kind: 1 to 4 play a media file through a device
 * with a button bar, while 6 and 7 stand for an input field, 7 optionally with an icon beside it.
 * ApplyObject creates or removes the parts for the role, OpenFile and PlaybackEnded drive the
 * device, and Layout places the parts and sets the widget's size. A table shared by all instances
 * records which files are open under which text, and CloseFile must remove what OpenFile entered.
 * Playback depends on read-only mode and on the media switches of both the object and its frame
 * set.
 */
#include "reader/render/objects/media.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/picture.h"
#include "reader/engine/util/messages.h"
#include "reader/render/objects/fields.h"
#include "reader/render/objects/icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMultiHash>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

namespace render {

namespace L = engine::layout;

namespace {

MediaDeviceMaker& maker() {
    static MediaDeviceMaker made;
    return made;
}

// Shared by all media objects, so the message appears once until ResetShownMessages clears the
// flag.
bool& shownNotWorking() {
    static bool shown = false;
    return shown;
}

bool& shownInUse() {
    static bool shown = false;
    return shown;
}

// The media files open per page (the page's text), to refuse a second opening.
QMultiHash<const void*, QString>& openFiles() {
    static QMultiHash<const void*, QString> files;
    return files;
}

}  // namespace

void SetMediaDeviceMaker(MediaDeviceMaker made) {
    maker() = std::move(made);
}

std::unique_ptr<MediaDevice> MakeMediaDevice() {
    // Returns null when no maker is set, and also when the maker itself returns null, so callers
    // have to test the result.
    return maker() ? maker()() : nullptr;
}

MediaBar::MediaBar(QWidget* parent) : QWidget(parent) {
    // The order matters: ApplyObject connects the buttons by index, from 0 for play to 4 for back.
    const char* names[5] = {"btplay", "btpause", "btstop", "btstep", "btback"};
    for (int i = 0; i < 5; ++i) {
        buttons_[i] = new QToolButton(this);
        buttons_[i]->setIcon(QIcon(QPixmap::fromImage(IconImage(QString::fromLatin1(names[i])))));
        buttons_[i]->setIconSize(QSize(28, 26));
        buttons_[i]->setAutoRaise(true);
        buttons_[i]->setGeometry(i * 28, 2, 28, 26);
    }
    setFocusPolicy(Qt::TabFocus);
    resize(BarWidth, BarHeight);
}

TMyyMultimedia::TMyyMultimedia(QWidget* parent) : TMyyVisual(parent) {}

TMyyMultimedia::~TMyyMultimedia() {
    // Takes the file out of the shared table; otherwise the entry would outlive the object and
    // block that path for the same text.
    CloseFile();
}

void TMyyMultimedia::ResetShownMessages() {
    shownNotWorking() = false;
    shownInUse() = false;
}

// Without a frame set the object's own switch decides alone.
bool TMyyMultimedia::MediaOn() {
    ObjectFrameSet* host = Host();
    return Animated() && (!host || host->Animated());
}

void TMyyMultimedia::RefreshObject() {
    ApplyObject();
}

// Can be called when nothing is open; an empty openFile_ means there is no table entry to remove.
// The entry is found by text and path, so HoldingText() has to give the same pointer here as when
// the file was opened.
void TMyyMultimedia::CloseFile() {
    if (device_) {
        device_->Close();
    }
    if (!openFile_.isEmpty()) {
        openFiles().remove(HoldingText(), openFile_);
        openFile_.clear();
    }
}

void TMyyMultimedia::ApplyObject() {
    if (!object_) {
        return;
    }
    const engine::TAEHobjectRecord& record = object_->Record();
    const int subkind = object_->Subtype();
    setToolTip(StoredText(object_->GetTitle()));
    if (subkind >= 1 && subkind <= 4) {
        // Bar, display and device are made together once and kept when the record is applied
        // again.
        if (!bar_) {
            bar_ = new MediaBar(this);
            display_ = new QWidget(this);
            device_ = MakeMediaDevice();
            if (device_) {
                device_->OnEnd = [this] { PlaybackEnded(); };
                // The click handlers hold the bare device pointer, so device and bar have to be
                // dropped together, as the else branch does. Without a device the buttons stay
                // unconnected.
                MediaDevice* device = device_.get();
                connect(bar_->Button(0), &QToolButton::clicked, this, [device] { device->Play(); });
                connect(bar_->Button(1), &QToolButton::clicked, this, [device] { device->Pause(); });
                connect(bar_->Button(2), &QToolButton::clicked, this, [device] { device->Stop(); });
                connect(bar_->Button(3), &QToolButton::clicked, this, [device] { device->Step(); });
                connect(bar_->Button(4), &QToolButton::clicked, this, [device] { device->Back(); });
            }
        }
        bar_->setToolTip(toolTip());
        OpenFile();
    } else {
        // Closing comes before the reset because CloseFile still uses the device.
        CloseFile();
        device_.reset();
        delete bar_;
        bar_ = nullptr;
        delete display_;
        display_ = nullptr;
    }
    iconName_.clear();
    iconWidth_ = 0;
    if (subkind == 6 || subkind == 7) {
        // A kind-12 id names an object of the set; texts resolve only kinds below 8.
        engine::TAEHset* set = object_->Set();
        engine::TAEHoggetto* field = set ? set->GetObjectById(record.int32At(L::media::FieldObject)) : nullptr;
        // Type 0 covers a missing field and one that is not of kind 12; no input widget is made
        // for it.
        const int type = field && field->Kind() == 12 ? field->Subtype() : 0;
        // An input of unchanged type is kept, so text already typed into it survives a refresh.
        if (type != inputType_ || !field) {
            delete input_;
            input_ = nullptr;
        }
        inputType_ = type;
        MakeInput();
        if (subkind == 7) {
            switch (record.byteAt(L::media::DataElement)) {
                case 9: iconName_ = QStringLiteral("dbtesto"); iconWidth_ = 36; break;
                case 10: iconName_ = QStringLiteral("dbdb"); break;
                case 12: iconName_ = QStringLiteral("dbquery"); break;
                case 13: iconName_ = QStringLiteral("dbbegin"); break;
                case 14: iconName_ = QStringLiteral("dbend"); break;
                case 15: iconName_ = QStringLiteral("dbcount"); break;
                case 16: iconName_ = QStringLiteral("dbfirst"); break;
                case 17: iconName_ = QStringLiteral("dblast"); break;
                case 18: iconName_ = QStringLiteral("picture"); break;
                case 19: iconName_ = QStringLiteral("dbrep"); iconWidth_ = 27; break;
                case 21: iconName_ = QStringLiteral("dbsalto"); iconWidth_ = 36; break;
                default: break;
            }
            // Icons that set no width of their own get 18. Data elements not listed above have no
            // name and keep width 0.
            if (!iconName_.isEmpty() && iconWidth_ == 0) {
                iconWidth_ = 18;
            }
        }
    } else {
        delete input_;
        input_ = nullptr;
        inputType_ = 0;
    }
    // Comes last because it uses the input widget and the icon width settled above.
    Layout();
}

void TMyyMultimedia::OpenFile() {
    const engine::TAEHobjectRecord& record = object_->Record();
    engine::TAEHoggetto* file =
        object_->Kind() == 24 ? Resolve(record.int32At(L::multimedia::File)) : nullptr;
    const QString path = file ? file->ExtractFile() : QString();
    // The object's own entry must leave the table first, or reopening the same file would be
    // refused as already in use.
    CloseFile();
    remaining_ = record.int16At(L::media::PlayCount);
    // Returning here leaves openFile_ empty, which is how SetAnimated later knows that the file
    // still has to be opened.
    if (!device_ || path.isEmpty() || !QFileInfo::exists(path) || !MediaOn()) {
        return;  // nothing to open, or media switched off
    }
    int error = 0;
    // A path already open for the same text is refused before the device is asked to open it.
    if (openFiles().contains(HoldingText(), path)) {
        error = MediaDevice::InUse;
    } else if (!device_->Open(path)) {
        error = device_->ErrorCode();
    }
    if (error != 0) {
        // With no plays left, AutoStarts() stays false until the file is opened again.
        remaining_ = 0;
        if (error == MediaDevice::NotWorking) {
            if (!shownNotWorking()) {
                shownNotWorking() = true;
                engine::ShowError(
                    QStringLiteral("MS-Windows reader for this object appears to be not properly working.\n"));
            }
        } else if (error == MediaDevice::InUse) {
            if (!shownInUse()) {
                shownInUse() = true;
                engine::ShowError(QStringLiteral(
                    "Selected multimedia file already in use for this page.\nYou may want to choose another file."));
            }
        } else {
            engine::ShowError(device_->ErrorText());
        }
        return;
    }
    // Entered only after a successful open, so a file that failed does not count as in use.
    openFile_ = path;
    openFiles().insert(HoldingText(), path);
    // Sub-kinds 3 and 4 get the display widget, 1 and 2 none. It is set before Play so that
    // playback starts with its display in place.
    device_->SetDisplay(object_->Subtype() >= 3 ? display_ : nullptr);
    if (AutoStarts()) {
        device_->Play();
    }
}

bool TMyyMultimedia::AutoStarts() {
    // Only an auto-start object plays by itself, and only while it has plays left, is
    // read-only and media are on.
    return object_ && object_->Record().byteAt(L::media::AutoStart) != 0 && remaining_ != 0 && ReadOnly() &&
           MediaOn();
}

// With a count of 3 the opening starts the first play, and the ends lower the count to 2, 1 and 0,
// so the file plays three times. A count of 0 does not start by itself. Objects without auto-start
// are left alone when playback ends.
void TMyyMultimedia::PlaybackEnded() {
    if (!object_ || object_->Record().byteAt(L::media::AutoStart) == 0) {
        return;
    }
    if (remaining_ > 0) {
        --remaining_;  // a negative count plays for ever
    }
    if (AutoStarts()) {
        device_->Play();
    } else if (!MediaOn()) {
        device_->Stop();
    }
}

void TMyyMultimedia::SetReadOnly(bool readOnly) {
    // Both changes are worked out before the base call overwrites the old mode. Setting the same
    // mode again neither stops nor restarts playback.
    const bool entering = readOnly && !ReadOnly();
    const bool leaving = !readOnly && ReadOnly();
    TMyyVisual::SetReadOnly(readOnly);
    if (device_ && !openFile_.isEmpty()) {
        if (leaving) {
            device_->Stop();
        } else if (entering && AutoStarts()) {
            device_->Play();
        }
    }
}

void TMyyMultimedia::SetAnimated(bool animated) {
    const bool was = Animated();
    TMyyVisual::SetAnimated(animated);
    if (!animated && device_) {
        // Switching off stops playback but leaves the file open and in the table.
        device_->Stop();
    } else if (animated && !was && object_ && bar_ && openFile_.isEmpty()) {
        OpenFile();  // media switched on again: open what stayed closed while off
    }
}

// Only the line edit and the memo deliver text; other inputs, or none, give an empty string.
QString TMyyMultimedia::GetValue() const {
    if (auto* edit = qobject_cast<QLineEdit*>(input_)) {
        return edit->text();
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(input_)) {
        return memo->toPlainText();
    }
    return {};
}

void TMyyMultimedia::SetAvailableWidth(int width) {
    TMyyVisual::SetAvailableWidth(width);
    Layout();
}

// Needs an object, which Layout checks first. With 600 available and a parent 400 high, stored
// percentages of 50 and 25 give 300 by 100; without a parent the height becomes 1.
QSize TMyyMultimedia::StoredSize() {
    const engine::TAEHobjectRecord& record = object_->Record();
    int width = record.int16At(L::media::Width);
    int height = record.int16At(L::media::Height);
    if (record.byteAt(L::media::SizeInPercent) != 0) {
        // Percentages of the available width and of the box's client height.
        const int boxHeight = parentWidget() ? parentWidget()->contentsRect().height() : 0;
        width = availableWidth_ * width / 100;
        height = boxHeight * height / 100;
    }
    return {qMax(1, width), qMax(1, height)};
}

void TMyyMultimedia::MakeInput() {
    // An existing widget is kept; ApplyObject deletes it beforehand when the type has changed.
    if (input_) {
        return;
    }
    switch (inputType_) {
        case 3: input_ = new QLineEdit(this); break;
        case 4: input_ = new QPlainTextEdit(this); break;
        case 5: input_ = new QRadioButton(this); break;
        case 6: input_ = new QCheckBox(this); break;
        case 7: input_ = new QListWidget(this); break;
        case 8: input_ = new QComboBox(this); break;
        default: break;
    }
    if (input_) {
        input_->show();
    }
}

void TMyyMultimedia::Layout() {
    if (!object_) {
        return;
    }
    const int subkind = object_->Subtype();
    const bool barHidden = object_->Record().byteAt(L::media::BarHidden) != 0;
    QSize size = StoredSize();
    // The stored size is ignored here: the object is as large as its bar, or an 18-pixel square
    // for the icon that paintEvent draws when the bar is hidden.
    if (subkind == 1 || subkind == 2) {
        size = barHidden ? QSize(18, 18) : QSize(MediaBar::BarWidth, MediaBar::BarHeight);
        // Testing the bar also covers the display, since the two are created and deleted together.
        // Both can be missing if the width is set before the object is applied.
        if (bar_) {
            bar_->setVisible(!barHidden);
            bar_->move(0, 0);
            display_->hide();
        }
    } else if (subkind == 3 || subkind == 4) {
        if (barHidden) {
            if (bar_) {
                bar_->hide();
                display_->setGeometry(QRect(QPoint(0, 0), size));
            }
        } else {
            const QSize area = size;
            // The bar goes below the picture, so a stored size of 100 by 80 becomes 80 + BarHeight
            // high, with the bar at y = 80. A width smaller than the bar is raised to BarWidth.
            size = QSize(qMax(MediaBar::BarWidth, area.width()), area.height() + MediaBar::BarHeight);
            if (bar_) {
                bar_->show();
                display_->setGeometry(0, 0, size.width(), area.height());
                bar_->move(0, area.height());
            }
        }
        if (display_) {
            display_->show();
        }
    } else if (subkind == 6 || subkind == 7) {
        switch (inputType_) {
            case 1:
            case 9: {
                ObjectFrameSet* host = Host();
                // The icon shrinks to one pixel when the frame set hides input icons and the
                // object is not active; at sub-kind 6, paintEvent then draws nothing.
                const bool hidden = !Active && host && host->HidesInputIcons();
                size = QSize(hidden ? 1 : 18, 18);
                break;
            }
            // Type 2 keeps the stored size, as do types not listed.
            case 2: break;
            case 3: size = EditSize(20); break;
            case 4: size = MemoSize(40, 10); break;
            case 5:
            case 6: size = QSize(13, 13); break;
            case 7: size = ListSize(20, 10); break;
            case 8: size = QSize(EditSize(20).width(), FieldSizes().editHeight); break;
            default: break;
        }
        // The icon sits left of the input and widens the whole object: an 18-pixel icon and a
        // 13-pixel check box make 31, and the input below is placed at x = 18 with width 13.
        size.rwidth() += iconWidth_;
    }
    resize(size);
    if (input_) {
        input_->setGeometry(iconWidth_, 0, size.width() - iconWidth_, size.height());
    }
}

void TMyyMultimedia::resizeEvent(QResizeEvent* event) {
    TMyyVisual::resizeEvent(event);
}

void TMyyMultimedia::paintEvent(QPaintEvent*) {
    if (!object_) {
        return;
    }
    QPainter painter(this);
    const int subkind = object_->Subtype();
    const bool barHidden = object_->Record().byteAt(L::media::BarHidden) != 0;
    if ((subkind == 1 || subkind == 2) && barHidden) {
        painter.drawImage(0, 0, IconImage(QStringLiteral("nota")));
    } else if ((subkind == 6 || subkind == 7) && (inputType_ == 1 || inputType_ == 9) && width() > 1) {
        painter.drawImage(iconWidth_, 0, IconImage(QStringLiteral("hidden")));
    }
    if (iconName_ == QStringLiteral("picture")) {
        engine::TAEHset* set = object_->Set();
        engine::TAEHoggetto* image =
            set ? set->GetObject(5, object_->Record().int32At(L::dataObject::Picture)) : nullptr;
        // Here the object's own picture, scaled to the icon area, takes the place of a resource
        // icon. If it is missing or empty, that area stays unpainted.
        if (auto picture = image ? image->GetPicture() : nullptr; picture && !picture->IsEmpty()) {
            painter.drawImage(QRect(0, 0, iconWidth_, 18), picture->Image());
        }
    } else if (!iconName_.isEmpty()) {
        painter.drawImage(0, 0, IconImage(iconName_));
    }
}

}  // namespace render
