#pragma once
// Published properties of components as named text values and back. A storage reads and
// writes values through three replaceable operations (read a value, write a value, erase
// a section), so the same code keeps properties in a registry key, in an INI file or in
// a looked-up language block.
//
// Published properties are Qt properties. Only a component's own ones count: those that
// QObject and QWidget declare are left out. Enumerations and sets are Q_ENUM and Q_FLAG
// types, string lists are QStringList, component references are QObject pointers, and a
// sub-object whose own properties are stored with it derives from TPersistent.

#include <QList>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace widgets {

// A sub-object held by a component (for instance tracking limits): stored through its
// own published properties, not as a reference.
class TPersistent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

enum class PropKind { Integer, Char, Enumeration, Float, String, Set, Variant, Object };

// The published properties of an object's class, in declaration order, base classes
// first; an empty list for no object.
class TPropInfoList {
public:
    explicit TPropInfoList(const QObject* object);
    int Count() const { return int(items_.size()); }
    // No bounds check: callers stay below Count().
    const QMetaProperty& GetItem(int index) const { return items_[size_t(index)]; }
    // Finds a property by name without regard to case.
    std::optional<QMetaProperty> Find(const QString& name) const;
    // The storage kind of a property; nothing for a type it cannot store.
    static std::optional<PropKind> KindOf(const QMetaProperty& property);

private:
    std::vector<QMetaProperty> items_;
};

// One line of a stored-property list: "Component.Property" and the component it names.
struct TStoredProp {
    QString text;
    QPointer<QObject> component;
};
using TStoredProps = QList<TStoredProp>;

// The lines read back from a saved list: each line's component is found by name among
// the owner's components; lines that name none are dropped.
TStoredProps ResolveStoredProps(QObject* owner, const QStringList& lines);

// The class name of an object without its namespace ("TMainForm").
QString ClassName(const QObject* object);

// The component called name (without regard to case) among those of owner.
QObject* FindComponent(const QObject* owner, const QString& name);

class TPropsStore {
public:
    using ReadStringEvent = std::function<QString(const QString& section, const QString& key, const QString& def)>;
    using WriteStringEvent = std::function<void(const QString& section, const QString& key, const QString& value)>;
    using EraseSectionEvent = std::function<void(const QString& section)>;

    TPropsStore() = default;
    virtual ~TPropsStore() = default;
    TPropsStore(const TPropsStore&) = delete;
    TPropsStore& operator=(const TPropsStore&) = delete;

    QObject* AObject() const { return object_; }
    void setAObject(QObject* object) { object_ = object; }
    QObject* Owner() const { return owner_; }
    QString Prefix() const { return prefix_; }
    void setPrefix(const QString& prefix) { prefix_ = prefix; }
    QString Section() const { return section_; }
    void setSection(const QString& section) { section_ = section; }

    ReadStringEvent OnReadString;
    WriteStringEvent OnWriteString;
    EraseSectionEvent OnEraseSection;

    virtual QString ReadValue(const QString& section, const QString& key, const QString& def);
    virtual void WriteValue(const QString& section, const QString& key, const QString& value);
    virtual void ClearSection(const QString& section);
    virtual QString KeyName(const QString& propertyName) const;
    virtual std::unique_ptr<TPropsStore> NewStorage() const;

    // Every published property of AObject, or one of them.
    void StoreProperties();
    void LoadProperties();
    void StoreProperty(const QMetaProperty& property);
    // Never raises: a value that cannot be read or set leaves the property as it was.
    void LoadProperty(const QMetaProperty& property);

    // Tidies the list (drops lines that are not "component.property" or lack their
    // component, renames the rest after their component's current name), then stores
    // or loads each listed property under the key component name + "_" + property.
    void StoreComponentProps(QObject* owner, TStoredProps& list);
    void ReadComponentProps(QObject* owner, TStoredProps& list);

private:
    std::unique_ptr<TPropsStore> childStorage(QObject* object, const QString& prefix, const QString& section) const;
    QString propertyText(const QMetaProperty& property, PropKind kind) const;
    void setPropertyText(const QMetaProperty& property, PropKind kind, const QString& text);
    void storeObject(const QMetaProperty& property);
    void loadObject(const QMetaProperty& property, const QString& text);
    QString componentReference(const QObject* component) const;
    void forEachListed(QObject* owner, TStoredProps& list, bool store);

    QObject* object_ = nullptr;
    QObject* owner_ = nullptr;
    QString prefix_;
    QString section_;
};

}  // namespace widgets
