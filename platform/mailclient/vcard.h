#pragma once
// A vCard (3.0 or 4.0) as read from one file: its properties in file order, each kept
// with the physical lines it was read from. Writing emits an untouched property exactly
// as it was read, so properties this code does not know (photos, addresses, another
// program's extensions) survive a rewrite; only properties that were changed or added
// are written anew, folded at 75 octets with CR LF line ends.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform::mailclient {

struct VCardParam {
    QByteArray name;  // upper case; a bare vCard 2.1 word ("HOME") is read as TYPE
    QList<QByteArray> values;
};

class VCardProperty {
public:
    QByteArray group;  // "item1" of "item1.TEL", usually empty
    QByteArray name;   // upper case
    std::vector<VCardParam> params;
    QByteArray value;  // as stored: escaped, unfolded

    // The TYPE values, lower case, whether given as TYPE=a,b, TYPE=a;TYPE=b or bare words.
    QList<QByteArray> types() const;
    bool hasType(const char* type) const;
    bool hasParam(const char* name, const char* value) const;

    QString text() const;               // the value unescaped
    QStringList components() const;     // a structured value split on unescaped ";"
    void setText(const QString& text);  // marks the property changed
    void setComponents(const QStringList& components);

    bool changed() const { return rawLines.isEmpty(); }
    QList<QByteArray> rawLines;  // the physical lines as read; empty once changed
};

class VCard {
public:
    // A new card of the given version holding only VERSION.
    explicit VCard(const QByteArray& version = "3.0");

    // Reads the first card of the data. Text before BEGIN:VCARD and after its END:VCARD is
    // kept for writing back. No card, or a card without its END:VCARD, gives nothing and
    // the reason in error.
    static std::optional<VCard> parse(const QByteArray& data, QString* error = nullptr);
    QByteArray serialize() const;

    QByteArray version() const;
    bool isVersion4() const { return version().startsWith("4"); }

    std::vector<VCardProperty>& properties() { return properties_; }
    const std::vector<VCardProperty>& properties() const { return properties_; }
    VCardProperty* first(const QByteArray& name);
    const VCardProperty* first(const QByteArray& name) const;
    VCardProperty& append(const QByteArray& name);
    // Removes the property the pointer points at (from first() or properties()).
    void remove(const VCardProperty* property);

private:
    QList<QByteArray> before_;
    std::vector<VCardProperty> properties_;  // BEGIN and END excluded
    QList<QByteArray> after_;
};

// Text value escaping of vCard 3.0 and 4.0: backslash, comma, semicolon and line breaks.
QByteArray escapeText(const QString& text);
QString unescapeText(const QByteArray& value);

}  // namespace platform::mailclient
