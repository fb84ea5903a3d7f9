/*
 * Turns the properties of QObjects into text and back, passing the text to callbacks that read,
 * write or erase it by section and key. TPropInfoList picks the properties of an object and KindOf
 * gives each one a kind, which decides how its value is written and parsed. Storing runs through
 * StoreProperty and propertyText, loading through LoadProperty and setPropertyText. String lists,
 * sub-objects and references to other components branch off into storeObject and loadObject. The
 * list-driven calls go through forEachListed, which sets the current object, owner and key prefix
 * that the other methods rely on.
 */
#include "reader/widgets/props_store.h"

#include "reader/widgets/string_tokens.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLocale>
#include <QMetaEnum>
#include <QVariant>
#include <QWidget>
#include <limits>

namespace widgets {

namespace {

// The comma and brackets are what setText writes; the space lets "[a, b]" read like "[a,b]".
const char kSetSeparators[] = " ,[]";

// The first property index that belongs to the object itself rather than to the
// QObject or QWidget base.
int ownPropertyOffset(const QMetaObject* meta) {
    // propertyCount() includes inherited properties, so the count of a base is also the index of
    // the first property declared below it. Properties of a class between QWidget and the object,
    // such as QLineEdit, lie past that index and are kept.
    for (const QMetaObject* m = meta; m; m = m->superClass()) {
        if (m == &QWidget::staticMetaObject) return QWidget::staticMetaObject.propertyCount();
    }
    return QObject::staticMetaObject.propertyCount();
}

// The component that owns a component: its form (the nearest window among its
// ancestors) or, for objects outside any form, the topmost ancestor.
const QObject* ownerOf(const QObject* component) {
    // The search starts at the parent, so a form is not its own owner, and an object without a
    // parent has none.
    for (const QObject* p = component->parent(); p; p = p->parent()) {
        if (p->isWidgetType() && static_cast<const QWidget*>(p)->isWindow()) return p;
        if (!p->parent()) return p;
    }
    return nullptr;
}

// "TMainForm" becomes "MainForm". componentReference uses this to name an owner that has no object
// name.
QString classNameWithoutT(const QObject* object) {
    QString name = ClassName(object);
    if (name.startsWith(u'T')) name.remove(0, 1);
    return name;
}

// Forms are tried before the application's own children, so a form wins when both carry the name.
// loadObject calls this for the part of a reference before the dot.
QObject* findTopLevel(const QString& name) {
    // Top-level widgets exist only under a QApplication; with a plain QCoreApplication the search
    // goes straight to its children.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        for (QWidget* form : QApplication::topLevelWidgets()) {
            if (form->objectName().compare(name, Qt::CaseInsensitive) == 0) return form;
        }
    }
    // Objects kept by the application itself play the part of data modules.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        for (QObject* module : app->children()) {
            if (!module->isWidgetType() && module->objectName().compare(name, Qt::CaseInsensitive) == 0) return module;
        }
    }
    return nullptr;
}

// Gives null for a value that is not a QObject pointer, so callers can pass the result to
// qobject_cast without a check of their own.
QObject* objectValue(const QVariant& value) {
    return value.metaType().flags().testFlag(QMetaType::PointerToQObject) ? value.value<QObject*>() : nullptr;
}

// For these kinds an empty text is a real value that must be stored and loaded. For the other
// kinds it means that the value has no text.
bool isTextKind(PropKind kind) {
    return kind == PropKind::String || kind == PropKind::Char;
}

// Lists the single-bit members that are set and leaves out zero and combined masks, which would
// repeat their parts. With a = 1, b = 2 and c = 4, the value 5 gives "[a,c]". An empty set gives
// "[]", which is not an empty text, so it still gets stored.
QString setText(const QMetaEnum& meta, qint64 value) {
    QStringList names;
    for (int i = 0; i < meta.keyCount(); ++i) {
        const quint64 bit = quint64(meta.value(i));
        if (bit != 0 && (bit & (bit - 1)) == 0 && (quint64(value) & bit) == bit) {
            names << QString::fromLatin1(meta.key(i));
        }
    }
    return u'[' + names.join(u',') + u']';
}

// The set named by the words of text; names that are not members of the set, or
// members beyond bit 31, are skipped.
int setValue(const QMetaEnum& meta, const QString& text) {
    quint32 result = 0;
    const int words = CountTokens(text, QString::fromLatin1(kSetSeparators));
    for (int w = 1; w <= words; ++w) {
        // Words are numbered from 1 to the count, not from 0.
        const QString word = PickToken(w, text, QString::fromLatin1(kSetSeparators));
        for (int i = 0; i < meta.keyCount(); ++i) {
            // Going through quint32 keeps a member at bit 31, which is negative as an int, a
            // single bit. Widened directly it would be sign-extended and fail the power-of-two
            // test below.
            const quint64 bit = quint64(quint32(meta.value(i)));
            if (word.compare(QLatin1String(meta.key(i)), Qt::CaseInsensitive) != 0) continue;
            if (bit != 0 && (bit & (bit - 1)) == 0 && bit <= (quint64(1) << 31)) result |= quint32(bit);
            break;
        }
    }
    return int(result);
}

// The number a text names for an integer property of the given type; 0 when the text
// is not a number or lies beyond what the type holds (it must not wrap around).
QVariant integerValue(const QMetaType& type, const QString& text) {
    bool ok = false;
    QVariant number;
    // Unsigned 64-bit values can exceed the largest qlonglong, so they are parsed on their own
    // path.
    if (type.id() == QMetaType::ULongLong || type.id() == QMetaType::ULong) {
        number = text.toULongLong(&ok);
    } else {
        const qlonglong value = text.toLongLong(&ok);
        qlonglong low = std::numeric_limits<qlonglong>::min();
        qlonglong high = std::numeric_limits<qlonglong>::max();
        switch (type.id()) {
            case QMetaType::SChar:
                low = std::numeric_limits<signed char>::min(), high = std::numeric_limits<signed char>::max();
                break;
            case QMetaType::UChar:
                low = 0, high = std::numeric_limits<unsigned char>::max();
                break;
            case QMetaType::Short:
                low = std::numeric_limits<short>::min(), high = std::numeric_limits<short>::max();
                break;
            case QMetaType::UShort:
                low = 0, high = std::numeric_limits<unsigned short>::max();
                break;
            case QMetaType::Int:
                low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
                break;
            case QMetaType::UInt:
                low = 0, high = std::numeric_limits<unsigned>::max();
                break;
            default:
                break;
        }
        // The range is tested before the conversion to the narrower type. For UChar the text "300"
        // exceeds the limit of 255 and ends up as 0 rather than as some remainder of 300.
        ok = ok && value >= low && value <= high;
        number = value;
    }
    if (!ok) number = 0;
    // Gives the result the property's exact type, whichever branch above produced the number.
    number.convert(type);
    return number;
}

// Significant digits that a value of the type carries reliably. A float 0.1 widened to double is
// 0.10000000149..., which prints as "0.1" with 7 digits but as "0.100000001490116" with 15.
int floatDigits(const QMetaType& type) {
    return type.id() == QMetaType::Float ? 7 : 15;
}

}  // namespace

// --- TPropInfoList ---

TPropInfoList::TPropInfoList(const QObject* object) {
    // With no object the list stays empty, so StoreProperties and LoadProperties then do nothing.
    if (!object) return;
    const QMetaObject* meta = object->metaObject();
    const int first = ownPropertyOffset(meta);
    for (int i = first; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isReadable() || !KindOf(property)) continue;
        // A class that publishes a property under a name its base already uses (in any
        // letter case) replaces the base's one, so that a name finds one property.
        bool replaced = false;
        // Properties of derived classes have higher indexes than those of their bases, so looking
        // ahead is enough to find a replacement.
        for (int j = i + 1; j < meta->propertyCount() && !replaced; ++j) {
            replaced =
                QLatin1String(meta->property(j).name()).compare(QLatin1String(property.name()), Qt::CaseInsensitive) ==
                0;
        }
        if (!replaced) items_.push_back(property);
    }
}

// Returns a copy, so the result outlives the list it came from. forEachListed depends on this, as
// it searches a temporary list.
std::optional<QMetaProperty> TPropInfoList::Find(const QString& name) const {
    for (const QMetaProperty& property : items_) {
        if (name.compare(QLatin1String(property.name()), Qt::CaseInsensitive) == 0) return property;
    }
    return std::nullopt;
}

// Both the choice of properties and the text format hang on this result, so a newly supported type
// needs a case here as well as matching branches in propertyText and setPropertyText.
std::optional<PropKind> TPropInfoList::KindOf(const QMetaProperty& property) {
    // Must come before the enumeration test, because Qt reports a flag type as an enumeration type
    // too and a set would then be stored as a single name.
    if (property.isFlagType()) return PropKind::Set;
    if (property.isEnumType()) return PropKind::Enumeration;
    const QMetaType type = property.metaType();
    if (type.flags().testFlag(QMetaType::PointerToQObject)) return PropKind::Object;
    switch (type.id()) {
        case QMetaType::Bool:
            return PropKind::Enumeration;  // the names False and True
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return PropKind::Integer;
        case QMetaType::QChar:
        case QMetaType::Char:
        case QMetaType::Char16:
            return PropKind::Char;
        case QMetaType::Float:
        case QMetaType::Double:
            return PropKind::Float;
        case QMetaType::QString:
            return PropKind::String;
        // A string list takes the Object path because it fills a section of its own instead of one
        // value.
        case QMetaType::QStringList:
            return PropKind::Object;
        case QMetaType::QVariant:
            return PropKind::Variant;
        default:
            return std::nullopt;
    }
}

// --- stored-property lists ---

QString ClassName(const QObject* object) {
    const QString name = QString::fromLatin1(object->metaObject()->className());
    // With no colon in the name lastIndexOf gives -1, so mid starts at 0 and keeps the whole name.
    // "widgets::TPersistent" becomes "TPersistent".
    return name.mid(name.lastIndexOf(u':') + 1);
}

// Looks through the direct children first and then goes down into each of them, so a direct child
// wins over a nested one of the same name.
QObject* FindComponent(const QObject* owner, const QString& name) {
    // Objects without a name have an empty objectName, so an empty search name would match the
    // first of them.
    if (!owner || name.isEmpty()) return nullptr;
    for (QObject* child : owner->children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
    }
    for (QObject* child : owner->children()) {
        // Components of a form may sit inside panels of that form, not inside other forms.
        if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow()) continue;
        if (QObject* found = FindComponent(child, name)) return found;
    }
    return nullptr;
}

namespace {

// Splits "Component.Property" into its trimmed sides; nothing unless both are non-empty.
std::optional<std::pair<QString, QString>> splitLine(const QString& line) {
    // The first dot splits the line, so any later dots stay in the property part.
    const qsizetype dot = line.indexOf(u'.');
    if (dot < 0) return std::nullopt;
    const QString component = line.left(dot).trimmed();
    const QString property = line.mid(dot + 1).trimmed();
    if (component.isEmpty() || property.isEmpty()) return std::nullopt;
    return std::make_pair(component, property);
}

// Builds a new list and then replaces the caller's, so the caller sees the cleaned lines after a
// store or load.
void tidy(TStoredProps& list) {
    TStoredProps kept;
    for (const TStoredProp& line : list) {
        const auto parts = splitLine(line.text);
        // The component is a QPointer and turns null once the object is destroyed, which drops its
        // lines here.
        if (!parts || !line.component) continue;
        kept.append({line.component->objectName() + u'.' + parts->second, line.component});
    }
    list = kept;
}

}  // namespace

TStoredProps ResolveStoredProps(QObject* owner, const QStringList& lines) {
    TStoredProps list;
    for (const QString& line : lines) {
        const auto parts = splitLine(line);
        if (!parts) continue;
        // The line is kept as it was read, spaces included; tidy rewrites it when the list is
        // used.
        if (QObject* component = FindComponent(owner, parts->first)) list.append({line, component});
    }
    return list;
}

// --- TPropsStore ---

QString TPropsStore::ReadValue(const QString& section, const QString& key, const QString& def) {
    return OnReadString ? OnReadString(section, key, def) : QString();
}

void TPropsStore::WriteValue(const QString& section, const QString& key, const QString& value) {
    if (OnWriteString) OnWriteString(section, key, value);
}

void TPropsStore::ClearSection(const QString& section) {
    if (OnEraseSection) OnEraseSection(section);
}

// For a listed component "Panel1" the prefix is "Panel1_", so its property "Hint" gets the key
// "Panel1_Hint". A sub-object held in its property "Limits" gets the prefix "Panel1_Limits", so
// its property "Low" is kept as "Panel1_LimitsLow".
QString TPropsStore::KeyName(const QString& propertyName) const {
    return prefix_ + propertyName;
}

// Makes the stores used for sub-objects. A subclass that overrides ReadValue, WriteValue,
// ClearSection or KeyName must override this as well, since the plain store made here has just the
// callbacks to work with.
std::unique_ptr<TPropsStore> TPropsStore::NewStorage() const {
    return std::make_unique<TPropsStore>();
}

// Makes a store for a sub-object that shares the callbacks and the owner. The same owner makes
// references inside the sub-object resolve as they do for the component that holds it.
std::unique_ptr<TPropsStore> TPropsStore::childStorage(QObject* object, const QString& prefix,
                                                       const QString& section) const {
    std::unique_ptr<TPropsStore> child = NewStorage();
    child->OnReadString = OnReadString;
    child->OnWriteString = OnWriteString;
    child->OnEraseSection = OnEraseSection;
    child->object_ = object;
    child->owner_ = owner_;
    child->prefix_ = prefix;
    child->section_ = section;
    return child;
}

void TPropsStore::StoreProperties() {
    const TPropInfoList list(object_);
    for (int i = 0; i < list.Count(); ++i) StoreProperty(list.GetItem(i));
}

void TPropsStore::LoadProperties() {
    const TPropInfoList list(object_);
    // LoadProperty catches its own exceptions, so one bad value does not stop the properties after
    // it.
    for (int i = 0; i < list.Count(); ++i) LoadProperty(list.GetItem(i));
}

// A component of the current owner is written by its bare name, one of another form as
// "Form.Component", the two shapes loadObject tells apart by the dot. Outside forEachListed owner_
// is null, so a component that has an owner gets the long form.
QString TPropsStore::componentReference(const QObject* component) const {
    if (!component) return QStringLiteral("(null)");
    const QObject* owner = ownerOf(component);
    if (!owner || owner == owner_) return component->objectName();
    const QString ownerName = owner->objectName().isEmpty() ? classNameWithoutT(owner) : owner->objectName();
    return ownerName + u'.' + component->objectName();
}

QString TPropsStore::propertyText(const QMetaProperty& property, PropKind kind) const {
    const QVariant value = property.read(object_);
    switch (kind) {
        case PropKind::Integer:
            return QString::number(value.toLongLong());
        case PropKind::Char:
            // A plain char is widened as Latin-1, the reverse of the toLatin1 call in
            // setPropertyText.
            return value.metaType().id() == QMetaType::Char ? QString(QChar::fromLatin1(value.value<char>()))
                                                            : QString(value.toChar());
        case PropKind::Enumeration:
            if (property.metaType().id() == QMetaType::Bool) {
                return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            }
            // valueToKey gives null for a number without a name. The text is then empty, and
            // StoreProperty writes nothing.
            return QString::fromLatin1(property.enumerator().valueToKey(value.toInt()));
        case PropKind::Float:
            // QString::number always writes "." whatever the user's locale, so the stored text
            // does not depend on the machine that wrote it.
            return QString::number(value.toDouble(), 'g', floatDigits(property.metaType()));
        case PropKind::String:
        case PropKind::Variant:
            return value.toString();
        case PropKind::Set:
            return setText(property.enumerator(), value.toLongLong());
        case PropKind::Object:
            return QString();
    }
    return QString();
}

// Inverse of propertyText. Text that fits no case below, such as an unknown enumeration name,
// leaves the property unchanged.
void TPropsStore::setPropertyText(const QMetaProperty& property, PropKind kind, const QString& text) {
    switch (kind) {
        case PropKind::Integer:
            property.write(object_, integerValue(property.metaType(), text));
            return;
        case PropKind::Char:
            if (text.isEmpty()) return;
            if (property.metaType().id() == QMetaType::Char) {
                property.write(object_, QVariant::fromValue(text.at(0).toLatin1()));
            } else {
                property.write(object_, QVariant::fromValue(text.at(0)));
            }
            return;
        case PropKind::Enumeration:
            if (property.metaType().id() == QMetaType::Bool) {
                if (text.compare(u"True", Qt::CaseInsensitive) == 0) property.write(object_, true);
                if (text.compare(u"False", Qt::CaseInsensitive) == 0) property.write(object_, false);
                return;
            }
            for (int i = 0; i < property.enumerator().keyCount(); ++i) {
                if (text.compare(QLatin1String(property.enumerator().key(i)), Qt::CaseInsensitive) == 0) {
                    // QMetaProperty::write accepts a key as text for an enumeration but matches
                    // its letter case, so the key's own spelling is written, not the stored text.
                    property.write(object_, QString::fromLatin1(property.enumerator().key(i)));
                    return;
                }
            }
            return;
        case PropKind::Float: {
            // Stored with "."; converted the way the user's locale reads numbers.
            const QLocale locale;
            bool ok = false;
            const double number = locale.toDouble(ReplaceEvery(text, QStringLiteral("."), locale.decimalPoint()), &ok);
            if (ok) property.write(object_, number);
            return;
        }
        case PropKind::String:
            property.write(object_, text);
            return;
        case PropKind::Variant:
            property.write(object_, QVariant::fromValue(QVariant(text)));
            return;
        case PropKind::Set: {
            // The whole set is replaced, not merged: "[]" holds no words, gives 0 and clears it.
            const int bits = setValue(property.enumerator(), text);
            QVariant value(bits);
            // The plain int has to become the property's own flag type first; if Qt cannot convert
            // it, the property is left alone.
            if (value.convert(property.metaType())) property.write(object_, value);
            return;
        }
        case PropKind::Object:
            loadObject(property, text);
            return;
    }
}

void TPropsStore::StoreProperty(const QMetaProperty& property) {
    const auto kind = TPropInfoList::KindOf(property);
    if (!kind) return;
    if (*kind == PropKind::Object) {
        storeObject(property);
        return;
    }
    const QString text = propertyText(property, *kind);
    // An empty text is written for strings and characters, where it is a value. For other kinds
    // the key is left untouched.
    if (!text.isEmpty() || isTextKind(*kind)) WriteValue(section_, KeyName(QString::fromLatin1(property.name())), text);
}

void TPropsStore::LoadProperty(const QMetaProperty& property) {
    try {
        const auto kind = TPropInfoList::KindOf(property);
        if (!kind) return;
        // The present value serves as the default, so a storage that answers a missing key with
        // the default gives back the text of what the property already holds.
        const QString def = propertyText(property, *kind);
        // Object properties have no text of their own at this point and must still go on to
        // loadObject.
        if (def.isEmpty() && !isTextKind(*kind) && *kind != PropKind::Object) return;
        const QString text = ReadValue(section_, KeyName(QString::fromLatin1(property.name())), def).trimmed();
        setPropertyText(property, *kind, text);
    } catch (...) {
        // A value that cannot be read leaves its property as it was.
    }
}

// Chooses one of three forms by the value: a section of its own for a string list, prefixed keys
// for a TPersistent, and a component name for any other pointer.
void TPropsStore::storeObject(const QMetaProperty& property) {
    const QString name = QString::fromLatin1(property.name());
    const QVariant value = property.read(object_);
    if (value.metaType().id() == QMetaType::QStringList) {
        const QStringList lines = value.toStringList();
        const QString listSection = section_ + u'.' + KeyName(name);
        // Erasing first keeps items of a longer earlier list from staying behind. Storing two
        // lines over five would otherwise leave Item2 to Item4 in the section.
        ClearSection(listSection);
        if (lines.isEmpty()) return;
        WriteValue(listSection, QStringLiteral("Count"), QString::number(lines.size()));
        for (qsizetype n = 0; n < lines.size(); ++n) {
            // Items count from 0, so a Count of 3 goes with Item0, Item1 and Item2. loadObject
            // reads them by the same numbering.
            WriteValue(listSection, QStringLiteral("Item%1").arg(n), lines.at(n));
        }
        return;
    }
    QObject* target = objectValue(value);
    if (qobject_cast<TPersistent*>(target)) {
        // The sub-object shares the section of its holder and is told apart by the longer prefix
        // alone. A null pointer fails the cast above and is written as "(null)" below.
        childStorage(target, prefix_ + name, section_)->StoreProperties();
        return;
    }
    WriteValue(section_, KeyName(name), componentReference(target));
}

// Takes the same three-way choice as storeObject, based on the value the property holds now. The
// text matters only for references; lists and sub-objects read their own keys.
void TPropsStore::loadObject(const QMetaProperty& property, const QString& text) {
    const QString name = QString::fromLatin1(property.name());
    const QVariant value = property.read(object_);
    if (value.metaType().id() == QMetaType::QStringList) {
        const QString listSection = section_ + u'.' + KeyName(name);
        const int count = ReadValue(listSection, QStringLiteral("Count"), QStringLiteral("0")).trimmed().toInt();
        if (count <= 0) return;
        // The count comes from the file: the list ends at the first item the file does not
        // hold, so a damaged count (say 2,000,000,000) costs no more than the items stored.
        const QString absent(QChar(0xFFFF));
        QStringList lines;
        for (int n = 0; n < count; ++n) {
            QString line = ReadValue(listSection, QStringLiteral("Item%1").arg(n), absent);
            // U+FFFF is a noncharacter that ordinary text does not contain. As the default it
            // separates a missing item from one stored as an empty line.
            if (line == absent) break;
            lines << std::move(line);
        }
        property.write(object_, lines);
        return;
    }
    if (TPersistent* persistent = qobject_cast<TPersistent*>(objectValue(value))) {
        // Loads into the sub-object that already exists; the pointer itself is not replaced.
        childStorage(persistent, prefix_ + name, section_)->LoadProperties();
        return;
    }
    if (text.isEmpty()) return;
    // The marker that componentReference writes for a null pointer.
    if (text.compare(u"(null)", Qt::CaseInsensitive) == 0) {
        property.write(object_, QVariant::fromValue<QObject*>(nullptr));
        return;
    }
    const qsizetype dot = text.indexOf(u'.');
    // "Main.Source1" looks for Source1 inside the top-level object Main. A bare "Source1" is
    // looked up in owner_, which is set only while forEachListed runs, so outside it a bare name
    // changes nothing.
    const QObject* owner = dot >= 0 ? findTopLevel(text.left(dot)) : owner_;
    if (!owner) return;
    QObject* component = FindComponent(owner, dot >= 0 ? text.mid(dot + 1) : text);
    QVariant reference = QVariant::fromValue(component);
    // The conversion to the property's pointer type fails for a component of an unrelated class,
    // and the property then keeps its value.
    if (reference.convert(property.metaType())) property.write(object_, reference);
}

// Common loop of StoreComponentProps and ReadComponentProps. It moves this one store from
// component to component, so object_ and prefix_ set by the caller are overwritten.
void TPropsStore::forEachListed(QObject* owner, TStoredProps& list, bool store) {
    tidy(list);
    owner_ = owner;
    // Resets owner_ on every way out, exceptions included, so the store does not hold on to an
    // owner that may be destroyed later.
    struct ClearOwner {
        QObject*& owner;
        ~ClearOwner() { owner = nullptr; }
    } clear{owner_};
    for (const TStoredProp& line : list) {
        // Checked again although tidy has dropped dead lines, because setting a property can run
        // code that destroys a component further down the list.
        if (!line.component) continue;
        const QString propertyName = splitLine(line.text)->second;
        object_ = line.component;
        prefix_ = line.component->objectName() + u'_';
        const auto property = TPropInfoList(object_).Find(propertyName);
        // A name that the component's class does not publish is passed over and the loop goes on.
        if (!property) continue;
        if (store) {
            StoreProperty(*property);
        } else {
            LoadProperty(*property);
        }
    }
}

void TPropsStore::StoreComponentProps(QObject* owner, TStoredProps& list) {
    forEachListed(owner, list, true);
}

void TPropsStore::ReadComponentProps(QObject* owner, TStoredProps& list) {
    forEachListed(owner, list, false);
}

}  // namespace widgets
