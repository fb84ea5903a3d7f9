#pragma once
// Window texts from a localisation block: pairs of lines, a key line "*_*" + component
// name + "_" + property name, and a value line of one blank and the encoded text.
// Names compare without regard to letter case; the window stands under its own name.
//
// The block's property names map onto Qt: "caption" is a window's title, an action's or
// button's text, a menu's or group's title; "hint" is the tool and status tip; "text" the
// text of a label, line edit, button or editable combo; "filter" a file filter kept as
// the component's "filter" property. A window and its actions take only caption, text and
// hint. Short-cut keys are never touched.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace readerapp {

class TZdLanguager : public QObject {
    Q_OBJECT
public:
    explicit TZdLanguager(QWidget* owner);

    // Applies a block to the owner window at once.
    void setLocalizationString(const QString& block);
    // "component.property" lines, lower case, of the owner's localisable texts. Built once
    // and kept until a component joins the owner.
    QStringList PropertiesList();

    // The text a value encodes: "''" is "'", "§!" a line break (CR LF), "§§" is "§", "§"
    // before another character drops out.
    static QString DecodeValue(const QString& value);
    // The value after the first line equal to "*" + section + "*" + key (any case), or
    // `def` when there is none or it is the last line.
    static QString Lookup(const QStringList& lines, const QString& section, const QString& key, const QString& def);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString text;  // "component.property"
        QPointer<QObject> component;
        QString component_name;
        QString property;
    };
    void build();

    QWidget* owner_;
    QList<Entry> entries_;
    bool built_ = false;
};

// The English block of a window shipped with the program ("mainform", ...); empty when
// there is none.
QString WindowBlock(const QString& windowName);

}  // namespace readerapp
