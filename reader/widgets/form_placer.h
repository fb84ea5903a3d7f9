#pragma once
// TFormPlacer remembers a form's placement between runs (in a registry INI key or an
// INI file), restores it when the form is shown and saves it when the form is closed or
// destroyed; it can impose tracking limits and forbid resizing. TFormStore also keeps
// a list of "Component.Property" values along with the placement.

#include "reader/widgets/form.h"
#include "reader/widgets/props_store.h"

#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>

namespace widgets {

class PlacementStorage;
class TFormPlacer;

// An object that keeps values of its own in a form's placement storage: it is told to
// save after the placement is saved and to load after it is restored, while the storage
// is open (it reads and writes through the placer's ReadString and WriteString).
class TPlacementLink {
public:
    virtual ~TPlacementLink() = default;
    virtual void SaveToPlacement(TFormPlacer& placer) = 0;
    virtual void LoadFromPlacement(TFormPlacer& placer) = 0;
};

// Tracking limits of a form; 0 means not set. The maximised size and position are kept
// for stored form descriptions but have no effect here.
class TMinMaxSizes : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int MaxPosLeft READ MaxPosLeft WRITE setMaxPosLeft)
    Q_PROPERTY(int MaxPosTop READ MaxPosTop WRITE setMaxPosTop)
    Q_PROPERTY(int MaxSizeHeight READ MaxSizeHeight WRITE setMaxSizeHeight)
    Q_PROPERTY(int MaxSizeWidth READ MaxSizeWidth WRITE setMaxSizeWidth)
    Q_PROPERTY(int MaxTrackHeight READ MaxTrackHeight WRITE setMaxTrackHeight)
    Q_PROPERTY(int MaxTrackWidth READ MaxTrackWidth WRITE setMaxTrackWidth)
    Q_PROPERTY(int MinTrackHeight READ MinTrackHeight WRITE setMinTrackHeight)
    Q_PROPERTY(int MinTrackWidth READ MinTrackWidth WRITE setMinTrackWidth)

public:
    explicit TMinMaxSizes(TFormPlacer* owner);

    int MaxPosLeft() const { return values_[0]; }
    int MaxPosTop() const { return values_[1]; }
    int MaxSizeHeight() const { return values_[2]; }
    int MaxSizeWidth() const { return values_[3]; }
    int MaxTrackHeight() const { return values_[4]; }
    int MaxTrackWidth() const { return values_[5]; }
    int MinTrackHeight() const { return values_[6]; }
    int MinTrackWidth() const { return values_[7]; }
    void setMaxPosLeft(int v) { set(0, v); }
    void setMaxPosTop(int v) { set(1, v); }
    void setMaxSizeHeight(int v) { set(2, v); }
    void setMaxSizeWidth(int v) { set(3, v); }
    void setMaxTrackHeight(int v) { set(4, v); }
    void setMaxTrackWidth(int v) { set(5, v); }
    void setMinTrackHeight(int v) { set(6, v); }
    void setMinTrackWidth(int v) { set(7, v); }

    // Copies all eight values.
    void Assign(const TMinMaxSizes& other);
    bool AnySet() const;

private:
    void set(int index, int value);
    TFormPlacer* owner_;
    int values_[8] = {};
};

class TFormPlacer : public QObject, public TFormHookClient {
    Q_OBJECT
public:
    enum PlacementOption { fpState = 1, fpPosition = 2, fpActiveControl = 4 };
    Q_DECLARE_FLAGS(PlacementOptions, PlacementOption)
    Q_FLAG(PlacementOptions)

private:
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(QString IniFileName READ IniFileName WRITE setIniFileName)
    Q_PROPERTY(QString IniSection READ IniSection WRITE setIniSection)
    Q_PROPERTY(TMinMaxSizes* MinMaxInfo READ MinMaxInfo)
    Q_PROPERTY(PlacementOptions Options READ Options WRITE setOptions)
    Q_PROPERTY(bool PreventResize READ PreventResize WRITE setPreventResize)
    Q_PROPERTY(bool UseRegistry READ UseRegistry WRITE setUseRegistry)

public:
    // With a TForm as owner the placer follows the form's show, close and destroy steps.
    explicit TFormPlacer(QObject* owner);
    ~TFormPlacer() override;

    bool Active() const { return active_; }
    void setActive(bool active) { active_ = active; }
    // The stored name, or the default when none is set.
    QString IniFileName() const;
    void setIniFileName(const QString& name) { iniFileName_ = name; }
    QString IniSection() const;
    void setIniSection(const QString& section) { iniSection_ = section; }
    TMinMaxSizes* MinMaxInfo() const { return minMax_; }
    void setMinMaxInfo(const TMinMaxSizes& sizes) { minMax_->Assign(sizes); }
    PlacementOptions Options() const { return options_; }
    void setOptions(PlacementOptions options) { options_ = options; }
    bool PreventResize() const { return preventResize_; }
    void setPreventResize(bool prevent);
    bool UseRegistry() const { return useRegistry_; }
    void setUseRegistry(bool use) { useRegistry_ = use; }

    std::function<void()> OnSavePlacement;
    std::function<void()> OnRestorePlacement;

    TForm* Form() const { return form_; }
    // Saves only after a restore, or at any time while not Active.
    void SavePlacement();
    void RestorePlacement();

    // One value of the placement's section; the storage is opened for the call when no
    // save or restore has it open.
    QString ReadString(const QString& ident, const QString& def = {});
    void WriteString(const QString& ident, const QString& value);
    int ReadInteger(const QString& ident, int def);
    void WriteInteger(const QString& ident, int value);

    // Where default registry keys lie: "Software\" + sub-key + "\" + program name; with
    // the title setting on, the application's display name stands for the program name.
    static void SetDefaultRegistrySubKey(const QString& subKey);
    static void SetUseApplicationTitle(bool use);

    // Applies the tracking limits or the fixed size to the form.
    void UpdatePlacement();

    // Links stay until removed; a link must be removed before it is destroyed.
    void AddLink(TPlacementLink* link);
    void RemoveLink(TPlacementLink* link);

protected:
    virtual void Save();
    virtual void Restore();
    PlacementStorage* Storage() const { return storage_.get(); }
    bool Restored() const { return restored_; }
    void setRestored(bool restored) { restored_ = restored; }

    void formShowing() override;
    void formCloseAccepted() override;
    void formDestroying() override;
    void formGone() override;

private:
    class OpenStorage;
    std::unique_ptr<PlacementStorage> openStorage() const;

    TForm* form_ = nullptr;
    TMinMaxSizes* minMax_;
    bool active_ = true;
    QString iniFileName_;
    QString iniSection_;
    mutable QString defaultSection_;
    PlacementOptions options_;
    bool preventResize_ = false;
    bool useRegistry_ = false;
    bool restored_ = false;
    bool saved_ = false;
    bool destroying_ = false;
    bool designCaptured_ = false;
    QSize designMinimum_;
    QSize designMaximum_;
    std::unique_ptr<PlacementStorage> storage_;
    QList<TPlacementLink*> links_;
};

class TFormStore : public TFormPlacer {
    Q_OBJECT
public:
    explicit TFormStore(QObject* owner);

    const TStoredProps& StoredProps() const { return storedProps_; }
    // Copies the list; an entry goes when its component is freed.
    void setStoredProps(const TStoredProps& props);
    // Lines as a form description gives them: components are found by name on the form.
    void setStoredProps(const QStringList& lines);

protected:
    void Save() override;
    void Restore() override;

private:
    void componentFreed(QObject* component);
    TStoredProps storedProps_;
};

}  // namespace widgets

Q_DECLARE_OPERATORS_FOR_FLAGS(widgets::TFormPlacer::PlacementOptions)
