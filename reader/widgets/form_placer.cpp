/*
 * Saves and restores a form's placement, focused control, linked values and component properties,
 * in an INI file or the registry. The form's hook calls lead to RestorePlacement on show and
 * SavePlacement on close or destruction. Both open the storage through OpenStorage and then run
 * Save or Restore, which expect storage_ to be open. TFormStore runs the base step first and then
 * transfers its stored properties. The flags restored_ and saved_ link the steps: an active placer
 * does not save before it has restored, and destruction does not repeat a save already made.
 */
#include "reader/widgets/form_placer.h"

#include "reader/widgets/placement_io.h"

#include <QCoreApplication>
#include <algorithm>
#include <QFileInfo>
#include <QGuiApplication>

namespace widgets {

namespace {

struct DefaultNameSettings {
    QString subKey;
    bool useTitle = false;
};

DefaultNameSettings& defaultNameSettings() {
    static DefaultNameSettings settings;
    return settings;
}

}  // namespace

// --- TMinMaxSizes ---

TMinMaxSizes::TMinMaxSizes(TFormPlacer* owner) : TPersistent(owner), owner_(owner) {}

// Zero means that a limit is not set. A changed value is applied to the form at once through the
// owner.
void TMinMaxSizes::set(int index, int value) {
    if (values_[index] == value) return;
    values_[index] = value;
    if (owner_) owner_->UpdatePlacement();
}

void TMinMaxSizes::Assign(const TMinMaxSizes& other) {
    std::copy(std::begin(other.values_), std::end(other.values_), std::begin(values_));
    if (owner_) owner_->UpdatePlacement();
}

bool TMinMaxSizes::AnySet() const {
    return std::any_of(std::begin(values_), std::end(values_), [](int v) { return v != 0; });
}

// --- TFormPlacer ---

// Keeps the storage open for the length of one save, restore or value access.
class TFormPlacer::OpenStorage {
public:
    explicit OpenStorage(const TFormPlacer& placer) : placer_(const_cast<TFormPlacer&>(placer)) {
        // Accesses can nest: when a link or handler reads a value during a save or restore, the
        // storage is already open, so the inner object uses it and neither closes nor resets it.
        if (!placer_.storage_) {
            placer_.storage_ = placer_.openStorage();
            opened_ = true;
        }
    }
    // Only drops the storage. Writing is left to close(), which may throw and so has no place in a
    // destructor.
    ~OpenStorage() {
        if (opened_) placer_.storage_.reset();
    }
    // Writes what was changed when this access opened the storage; throws when it cannot.
    void close() {
        if (opened_) placer_.storage_->Close();
    }
    PlacementStorage& storage() const { return *placer_.storage_; }

private:
    TFormPlacer& placer_;
    bool opened_ = false;
};

TFormPlacer::TFormPlacer(QObject* owner) : QObject(owner), minMax_(new TMinMaxSizes(this)) {
    // With an owner that is not a TForm, form_ stays null: no hooks are called, and explicit saves
    // and restores handle just the links and values.
    form_ = qobject_cast<TForm*>(owner);
    if (form_) {
        options_ = PlacementOptions(fpState) | fpPosition;
        form_->addHookClient(this);
    }
}

TFormPlacer::~TFormPlacer() {
    // After formGone the pointer is null and nothing is touched. Otherwise the placer unregisters,
    // so the form does not call a deleted client, and gives back the size limits it replaced.
    if (!form_) return;
    form_->removeHookClient(this);
    if (designCaptured_) {
        form_->setMinimumSize(designMinimum_);
        form_->setMaximumSize(designMaximum_);
    }
}

void TFormPlacer::SetDefaultRegistrySubKey(const QString& subKey) {
    defaultNameSettings().subKey = subKey;
}

void TFormPlacer::SetUseApplicationTitle(bool use) {
    defaultNameSettings().useTitle = use;
}

QString TFormPlacer::IniFileName() const {
    if (!iniFileName_.isEmpty()) return iniFileName_;
    // For a program file reader.exe the INI name is reader.INI. With the registry and the sub key
    // Tools it becomes Software\Tools\reader, or the display name in the last place if that is
    // switched on and not empty.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (!useRegistry_) return program + QStringLiteral(".INI");
    const DefaultNameSettings& settings = defaultNameSettings();
    const QString title = QGuiApplication::applicationDisplayName();
    QString key = QStringLiteral("Software\\");
    if (!settings.subKey.isEmpty()) key += settings.subKey + u'\\';
    return key + (settings.useTitle && !title.isEmpty() ? title : program);
}

QString TFormPlacer::IniSection() const {
    if (!iniSection_.isEmpty()) return iniSection_;
    // While the form is being destroyed its class is no longer the derived one: use the
    // name it had when it was last shown.
    if (destroying_ && !defaultSection_.isEmpty()) return defaultSection_;
    defaultSection_ = PlacementSectionName(parent());
    return defaultSection_;
}

void TFormPlacer::setPreventResize(bool prevent) {
    if (preventResize_ == prevent) return;
    preventResize_ = prevent;
    UpdatePlacement();
}

std::unique_ptr<PlacementStorage> TFormPlacer::openStorage() const {
    return useRegistry_ ? OpenRegistryPlacementStorage(IniFileName()) : OpenIniPlacementStorage(IniFileName());
}

void TFormPlacer::UpdatePlacement() {
    if (!form_) return;
    // The form's own limits are captured once, before the first change, because the calls below
    // overwrite them.
    if (!designCaptured_) {
        designMinimum_ = form_->minimumSize();
        designMaximum_ = form_->maximumSize();
        designCaptured_ = true;
    }
    if (preventResize_) {
        // Fixes the size the form has at this moment, so a restored size must be in place before
        // this runs.
        form_->setFixedSize(form_->size());
        return;
    }
    const TMinMaxSizes& m = *minMax_;
    // A limit of 0 falls back to the captured one: MinTrackWidth 300 with MinTrackHeight 0 gives a
    // minimum width of 300 and the designed minimum height.
    const auto limit = [](int value, int design) { return value != 0 ? value : design; };
    form_->setMinimumSize(limit(m.MinTrackWidth(), designMinimum_.width()),
                          limit(m.MinTrackHeight(), designMinimum_.height()));
    form_->setMaximumSize(limit(m.MaxTrackWidth(), designMaximum_.width()),
                          limit(m.MaxTrackHeight(), designMaximum_.height()));
}

void TFormPlacer::SavePlacement() {
    // Before a restore the form still has its initial placement, and saving that would overwrite
    // what was stored earlier. An inactive placer may be saved by hand at any time.
    if (!restored_ && active_) return;
    OpenStorage open(*this);
    Save();
    if (OnSavePlacement) OnSavePlacement();
    saved_ = true;
    open.close();
}

void TFormPlacer::RestorePlacement() {
    // A new showing makes the earlier save out of date, so the next close or destruction saves
    // again.
    saved_ = false;
    {
        const OpenStorage open(*this);
        Restore();
        // Set after Restore has succeeded: if it throws before this flag is set, the stored
        // placement is not overwritten later.
        restored_ = true;
        if (OnRestorePlacement) OnRestorePlacement();
        if (form_ && options_.testFlag(fpActiveControl)) {
            const QString name = open.storage().ReadString(IniSection(), QStringLiteral("ActiveControl"), QString());
            auto* control = qobject_cast<QWidget*>(FindComponent(form_, name));
            // The stored control may be gone, disabled or unable to take focus by now; the focus
            // is then left alone.
            if (control && control->focusPolicy() != Qt::NoFocus && control->isEnabled()) control->setFocus();
        }
    }
    // Comes last so that PreventResize fixes the restored size and not the one from before.
    UpdatePlacement();
}

void TFormPlacer::Save() {
    if (form_) {
        const QString section = IniSection();
        WritePlacement(form_, *storage_, section, CurrentScreenFacts(form_));
        if (options_.testFlag(fpActiveControl)) {
            const QWidget* focus = form_->focusWidget();
            if (focus && focus != form_)
                storage_->WriteString(section, QStringLiteral("ActiveControl"), focus->objectName());
        }
        storage_->WriteString(section, QStringLiteral("Visible"),
                              destroying_ ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Works on a copy, so a link may add or remove links while it saves.
    const QList<TPlacementLink*> links = links_;
    for (TPlacementLink* link : links) link->SaveToPlacement(*this);
}

void TFormPlacer::Restore() {
    if (form_) {
        ReadPlacement(form_, *storage_, IniSection(), options_.testFlag(fpPosition), options_.testFlag(fpState),
                      CurrentScreenFacts(form_));
    }
    const QList<TPlacementLink*> links = links_;
    for (TPlacementLink* link : links) link->LoadFromPlacement(*this);
}

void TFormPlacer::AddLink(TPlacementLink* link) {
    if (link && !links_.contains(link)) links_.append(link);
}

void TFormPlacer::RemoveLink(TPlacementLink* link) {
    links_.removeAll(link);
}

QString TFormPlacer::ReadString(const QString& ident, const QString& def) {
    const OpenStorage open(*this);
    return open.storage().ReadString(IniSection(), ident, def);
}

void TFormPlacer::WriteString(const QString& ident, const QString& value) {
    OpenStorage open(*this);
    open.storage().WriteString(IniSection(), ident, value);
    open.close();
}

int TFormPlacer::ReadInteger(const QString& ident, int def) {
    bool ok = false;
    const int value = ReadString(ident, QString::number(def)).toInt(&ok);
    // Text that is not a whole number, such as "12a", gives the default.
    return ok ? value : def;
}

void TFormPlacer::WriteInteger(const QString& ident, int value) {
    WriteString(ident, QString::number(value));
}

void TFormPlacer::formShowing() {
    if (active_) {
        RestorePlacement();
    } else {
        UpdatePlacement();
    }
}

void TFormPlacer::formCloseAccepted() {
    // A form that has no native window yet is not saved on close.
    if (active_ && form_ && form_->testAttribute(Qt::WA_WState_Created)) SavePlacement();
}

void TFormPlacer::formDestroying() {
    if (!active_ || saved_) return;
    // Resets the flag even when SavePlacement throws. While it is set, IniSection uses the
    // remembered name and Save writes "1" for Visible.
    struct Destroying {
        bool& flag;
        explicit Destroying(bool& f) : flag(f) { flag = true; }
        ~Destroying() { flag = false; }
    } destroying(destroying_);
    SavePlacement();
}

void TFormPlacer::formGone() {
    form_ = nullptr;
}

// --- TFormStore ---

TFormStore::TFormStore(QObject* owner) : TFormPlacer(owner) {}

void TFormStore::setStoredProps(const TStoredProps& props) {
    storedProps_ = props;
    for (const TStoredProp& line : storedProps_) {
        if (line.component) {
            // A component may appear in several lines, and the list may be set repeatedly; the
            // unique connection keeps it to one call of componentFreed.
            connect(line.component.data(), &QObject::destroyed, this, &TFormStore::componentFreed,
                    Qt::UniqueConnection);
        }
    }
}

void TFormStore::setStoredProps(const QStringList& lines) {
    setStoredProps(ResolveStoredProps(parent(), lines));
}

void TFormStore::componentFreed(QObject* component) {
    // When destroyed is emitted the guarded pointer may already be null, so null lines are dropped
    // as well as matching ones.
    storedProps_.removeIf(
        [component](const TStoredProp& line) { return line.component.isNull() || line.component.data() == component; });
}

void TFormStore::Save() {
    TFormPlacer::Save();
    TPropsStore store;
    store.setSection(IniSection());
    // The callbacks write to the storage that SavePlacement holds open, so placement and
    // properties go out with the same close().
    store.OnWriteString = [this](const QString& s, const QString& k, const QString& v) {
        Storage()->WriteString(s, k, v);
    };
    store.OnEraseSection = [this](const QString& s) { Storage()->EraseSection(s); };
    store.StoreComponentProps(parent(), storedProps_);
}

void TFormStore::Restore() {
    TFormPlacer::Restore();
    // Marked before the properties are read, as the placement is already restored at this point; a
    // save triggered while they are being set is therefore not skipped.
    setRestored(true);
    try {
        TPropsStore store;
        store.setSection(IniSection());
        store.OnReadString = [this](const QString& s, const QString& k, const QString& def) {
            return Storage()->ReadString(s, k, def);
        };
        store.ReadComponentProps(parent(), storedProps_);
    } catch (...) {
        // Stored properties that cannot be read leave the form as designed.
    }
}

}  // namespace widgets
