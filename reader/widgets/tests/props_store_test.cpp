/*
 * Checks how TPropsStore turns published properties into text and back, using its read, write and
 * erase callbacks with a map in place of real storage. The usual path is to give the store a
 * section, build forms with named components, and pass a form with a list of "Component.Property"
 * lines to a store or read call. Values are filed under the line's text with an underscore for the
 * dot, so a test can plant or inspect them directly. Some tests use lambdas instead of the map, or
 * set no callbacks, to cover bad, missing and oversized text.
 */
#include "reader/widgets/props_store.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QMap>
#include <QWidget>
#include <memory>
#include <stdexcept>

namespace widgets {
namespace {

// Sample hands this object out through a property without a setter, so storing and reading have to
// go into it and treat Left and Top as values of their own. Both names run together in the key:
// Left = 7 is filed as Sample1_MarginLeft.
class Margins : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Left MEMBER Left)
    Q_PROPERTY(int Top MEMBER Top)
public:
    using TPersistent::TPersistent;
    int Left = 0;
    int Top = 0;
};

// A component with one published property of each kind the storage handles.
class Sample : public QWidget {
    Q_OBJECT
public:
    enum Shape { Circle, Square, Triangle };
    Q_ENUM(Shape)
    enum Option { OptA = 1, OptB = 2, OptC = 4 };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

private:
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(QChar Letter MEMBER Letter)
    Q_PROPERTY(Shape Kind MEMBER Kind)
    Q_PROPERTY(bool Checked MEMBER Checked)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(float Scale MEMBER Scale)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(Options Opts READ opts WRITE setOpts)
    Q_PROPERTY(QStringList Lines MEMBER Lines)
    Q_PROPERTY(QObject* Buddy MEMBER Buddy)
    Q_PROPERTY(QObject* Partner MEMBER Partner)
    Q_PROPERTY(Margins* Margin READ margin)

public:
    explicit Sample(QWidget* parent = nullptr) : QWidget(parent), margins_(new Margins(this)) {}
    Margins* margin() const { return margins_; }
    Options opts() const { return Opts; }
    void setOpts(Options value) { Opts = value; }

    int Count = 0;
    QChar Letter = u'a';
    Shape Kind = Circle;
    bool Checked = false;
    double Ratio = 0;
    float Scale = 0;
    QString Caption;
    Options Opts;
    QStringList Lines;
    QObject* Buddy = nullptr;
    QObject* Partner = nullptr;

private:
    Margins* margins_;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(Sample::Options)

// Values kept in memory, keys compared without case as the registry and INI files do.
struct MemoryValues {
    QMap<QString, QString> values;
    QStringList erased;
    // Gives one flat map key: section S and key Sample1_Buddy become "s|sample1_buddy". The bar
    // ends the section, so Props and Props.Sample1_Lines stay apart.
    static QString id(const QString& section, const QString& key) { return (section + u'|' + key).toLower(); }

    // The lambdas keep this pointer, so the object must stay in place and outlive the store calls
    // made with it.
    void attach(TPropsStore& store) {
        store.OnReadString = [this](const QString& s, const QString& k, const QString& def) {
            // A key that was not written gives the caller's default, which keeps a missing key
            // distinct from a stored empty text.
            return values.value(id(s, k), def);
        };
        store.OnWriteString = [this](const QString& s, const QString& k, const QString& v) { values[id(s, k)] = v; };
        store.OnEraseSection = [this](const QString& s) {
            erased << s;
            const QString prefix = s.toLower() + u'|';
            for (auto it = values.begin(); it != values.end();) {
                it = it.key().startsWith(prefix) ? values.erase(it) : std::next(it);
            }
        };
    }
    QString at(const QString& section, const QString& key) const { return values.value(id(section, key), "<none>"); }
};

// A form holding one sample component and a label; another form holds a second label.
struct Forms {
    // The two forms own the widgets below through Qt parenting, so the raw pointers are good only
    // as long as this struct lives.
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> other = std::make_unique<QWidget>();
    Sample* sample;
    QLabel* label;
    QLabel* otherLabel;

    Forms() {
        form->setObjectName("Form1");
        other->setObjectName("OtherForm");
        // Puts the sample one level below the form, so a search limited to direct children would
        // miss it.
        auto* panel = new QWidget(form.get());
        sample = new Sample(panel);
        sample->setObjectName("Sample1");
        label = new QLabel("design", form.get());
        label->setObjectName("Label1");
        otherLabel = new QLabel(other.get());
        otherLabel->setObjectName("Label2");
    }
    TStoredProps list(const QStringList& props) const {
        TStoredProps lines;
        for (const QString& p : props) lines.append({"Sample1." + p, sample});
        return lines;
    }
};

// Names all twelve properties of Sample; one added there is covered by the tests only once it is
// listed here too.
const QStringList kAllProps = {"Count",   "Letter", "Kind",  "Checked", "Ratio",   "Scale",
                               "Caption", "Opts",   "Lines", "Buddy",   "Partner", "Margin"};

class LocaleGuard {
public:
    // The old default is saved in the initializer, before the body replaces it. Being restored in
    // the destructor, it also comes back when an ASSERT leaves the test early.
    explicit LocaleGuard(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

TEST(PropsStore, EachKindIsWrittenAsTextAndReadBack) {
    const LocaleGuard comma(QLocale(QLocale::German, QLocale::Germany));
    // Without a decimal comma in force, the later check for "3.5" would prove nothing about the
    // locale.
    ASSERT_EQ(QLocale().decimalPoint(), ",");

    MemoryValues memory;
    Forms source;
    Sample& s = *source.sample;
    s.Count = -42;
    s.Letter = u'Q';
    s.Kind = Sample::Triangle;
    s.Checked = true;
    s.Ratio = 3.5;
    s.Scale = 0.25f;
    s.Caption = "  padded caption";
    s.Opts = Sample::OptA | Sample::OptC;
    s.Lines = QStringList{"first", "second"};
    s.Buddy = source.otherLabel;
    s.Partner = nullptr;
    s.margin()->Left = 7;
    s.margin()->Top = 9;

    TPropsStore store;
    store.setSection("Props");
    memory.attach(store);
    TStoredProps lines = source.list(kAllProps);
    store.StoreComponentProps(source.form.get(), lines);
    EXPECT_EQ(store.Owner(), nullptr);

    const struct {
        const char* key;
        const char* text;
    } written[] = {
        {"Sample1_Count", "-42"},        {"Sample1_Letter", "Q"},
        {"Sample1_Kind", "Triangle"},    {"Sample1_Checked", "True"},
        {"Sample1_Ratio", "3.5"},  // "." whatever the locale
        {"Sample1_Scale", "0.25"},       {"Sample1_Caption", "  padded caption"},
        {"Sample1_Opts", "[OptA,OptC]"}, {"Sample1_Buddy", "OtherForm.Label2"},
        {"Sample1_Partner", "(null)"},   {"Sample1_MarginLeft", "7"},
        {"Sample1_MarginTop", "9"},
    };
    for (const auto& w : written) EXPECT_EQ(memory.at("Props", w.key), w.text) << w.key;
    // A string list gets a section of its own, named after the outer section and the property,
    // with a Count and items numbered from 0, so Item1 is the second.
    EXPECT_EQ(memory.at("Props.Sample1_Lines", "Count"), "2");
    EXPECT_EQ(memory.at("Props.Sample1_Lines", "Item1"), "second");

    // Odd letter case in names read back all the same.
    memory.values[MemoryValues::id("Props", "Sample1_Kind")] = "tRIANGLE";
    // Blanks and letter case are ignored and the unknown name is skipped without spoiling the
    // rest, which leaves OptB | OptC, or 6.
    memory.values[MemoryValues::id("Props", "Sample1_Opts")] = "[ optc , OPTB, NotAnOption ]";
    memory.values[MemoryValues::id("Props", "Sample1_Checked")] = "tRue";

    Forms target;
    target.other->setObjectName("Unrelated");  // one form called OtherForm: the source's
    // Starts out set, so that the stored "(null)" has to clear it; a reference left alone would
    // fail the later check.
    target.sample->Partner = target.label;
    TStoredProps readLines = target.list(kAllProps);
    store.ReadComponentProps(target.form.get(), readLines);
    const Sample& t = *target.sample;
    EXPECT_EQ(t.Count, -42);
    EXPECT_EQ(t.Letter, u'Q');
    EXPECT_EQ(t.Kind, Sample::Triangle);
    EXPECT_TRUE(t.Checked);
    EXPECT_DOUBLE_EQ(t.Ratio, 3.5);
    EXPECT_FLOAT_EQ(t.Scale, 0.25f);
    EXPECT_EQ(t.Caption, "padded caption");  // values are trimmed on reading
    EXPECT_EQ(t.Opts, Sample::OptB | Sample::OptC);
    EXPECT_EQ(t.Lines, (QStringList{"first", "second"}));
    // Found on a form other than the one being read, so source has to be still alive here.
    EXPECT_EQ(t.Buddy, source.otherLabel);
    EXPECT_EQ(t.Partner, nullptr);
    EXPECT_EQ(t.margin()->Left, 7);
    EXPECT_EQ(t.margin()->Top, 9);
}

TEST(PropsStore, ReferencesResolveWithinTheOwnerAndByFormName) {
    MemoryValues memory;
    TPropsStore store;
    store.setSection("S");
    memory.attach(store);
    Forms forms;
    forms.sample->Buddy = forms.label;  // on its own form: stored by name alone
    TStoredProps lines = forms.list({"Buddy"});
    store.StoreComponentProps(forms.form.get(), lines);
    EXPECT_EQ(memory.at("S", "Sample1_Buddy"), "Label1");

    forms.sample->Buddy = nullptr;
    store.ReadComponentProps(forms.form.get(), lines);
    EXPECT_EQ(forms.sample->Buddy, forms.label);

    // Three outcomes: a found component is assigned, a null or an unknown name on an existing form
    // clears the reference, and an unknown form or an empty text leaves it.
    const struct {
        const char* text;
        QObject* expected;
    } cases[] = {
        {"otherform.LABEL2", forms.otherLabel},
        {"(NULL)", nullptr},
        {"OtherForm.NoSuchLabel", nullptr},  // the form exists: no such component means none
        {"NoSuchForm.Label2", forms.label},  // no such form: left alone
        {"", forms.label},
    };
    for (const auto& c : cases) {
        // Reset each round: label is then the sign of an untouched reference, since no text here
        // names it.
        forms.sample->Buddy = forms.label;
        memory.values[MemoryValues::id("S", "Sample1_Buddy")] = c.text;
        store.ReadComponentProps(forms.form.get(), lines);
        EXPECT_EQ(forms.sample->Buddy, c.expected) << c.text;
    }
}

// A zero count leaves the present lines, so an empty list does not travel through storage as an
// empty list: storing it removes the section, Count included.
TEST(PropsStore, StringListWithCountZeroKeepsItsLines) {
    MemoryValues memory;
    TPropsStore store;
    store.setSection("S");
    memory.attach(store);
    Forms forms;
    forms.sample->Lines = QStringList{"kept"};
    memory.values[MemoryValues::id("S.Sample1_Lines", "Count")] = "0";
    TStoredProps lines = forms.list({"Lines"});
    store.ReadComponentProps(forms.form.get(), lines);
    EXPECT_EQ(forms.sample->Lines, QStringList{"kept"});

    // Storing an empty list erases its section and writes nothing else.
    memory.values[MemoryValues::id("S.Sample1_Lines", "Item0")] = "stale";
    forms.sample->Lines.clear();
    store.StoreComponentProps(forms.form.get(), lines);
    EXPECT_EQ(memory.erased, QStringList{"S.Sample1_Lines"});
    EXPECT_EQ(memory.at("S.Sample1_Lines", "Item0"), "<none>");
    EXPECT_EQ(memory.at("S.Sample1_Lines", "Count"), "<none>");
}

// The count is only an upper limit: 2000000000 with two items gives two lines, and 2 with three
// items gives two as well. An item stored as empty text still counts, unlike a missing one, and a
// negative count acts like zero.
TEST(PropsStore, AStringListIsNoLongerThanTheItemsStored) {
    struct Case {
        const char* count;
        QStringList stored;
        QStringList expected;
    };
    const Case cases[] = {
        {"2000000000", {"a", "b"}, {"a", "b"}},
        {"2", {"a", "b", "c"}, {"a", "b"}},
        {"3", {"", "b"}, {"", "b"}},
        {"-2000000000", {"a"}, {"kept"}},
    };
    for (const Case& c : cases) {
        MemoryValues memory;
        TPropsStore store;
        store.setSection("S");
        memory.attach(store);
        Forms forms;
        forms.sample->Lines = QStringList{"kept"};
        memory.values[MemoryValues::id("S.Sample1_Lines", "Count")] = c.count;
        for (qsizetype n = 0; n < c.stored.size(); ++n) {
            memory.values[MemoryValues::id("S.Sample1_Lines", QString("Item%1").arg(n))] = c.stored[n];
        }
        TStoredProps lines = forms.list({"Lines"});
        store.ReadComponentProps(forms.form.get(), lines);
        EXPECT_EQ(forms.sample->Lines, c.expected) << c.count;
    }
}

TEST(PropsStore, WithoutEventsNothingIsWrittenAndValuesReadEmpty) {
    Forms forms;
    Sample& s = *forms.sample;
    // The starting values all differ from the zero value of their type, so a reset property and an
    // untouched one can be told apart.
    s.Count = 5;
    s.Caption = "text";
    s.Opts = Sample::OptA;
    s.Kind = Sample::Square;
    s.Letter = u'x';
    s.Ratio = 2.5;
    TPropsStore store;
    TStoredProps lines = forms.list(kAllProps);
    store.StoreComponentProps(forms.form.get(), lines);  // no write event: nothing happens
    store.ReadComponentProps(forms.form.get(), lines);
    EXPECT_EQ(s.Count, 0);
    EXPECT_EQ(s.Caption, "");
    EXPECT_EQ(s.Opts, Sample::Options());
    EXPECT_EQ(s.Kind, Sample::Square);  // no name matches the empty text
    EXPECT_EQ(s.Letter, u'x');          // an empty text leaves a character
    EXPECT_DOUBLE_EQ(s.Ratio, 2.5);     // not a number
}

TEST(PropsStore, BadValuesAndFailingReadsLeaveTheirPropertyAlone) {
    Forms forms;
    Sample& s = *forms.sample;
    s.Kind = Sample::Square;
    s.Ratio = 1.5;
    s.Count = 3;
    s.Caption = "before";
    TPropsStore store;
    store.setSection("S");
    // The first listed property throws, and Count, the last, still gets read: a failure stops at
    // its own property.
    store.OnReadString = [](const QString&, const QString& key, const QString&) -> QString {
        if (key == "Sample1_Caption") throw std::runtime_error("unreadable");
        if (key == "Sample1_Kind") return "Hexagon";
        if (key == "Sample1_Ratio") return "1.2.3";
        // The number at the front does not count: the whole text must be an integer, or the result
        // is 0.
        return "12abc";
    };
    TStoredProps lines = forms.list({"Caption", "Kind", "Ratio", "Count"});
    EXPECT_NO_THROW(store.ReadComponentProps(forms.form.get(), lines));
    EXPECT_EQ(s.Caption, "before");
    EXPECT_EQ(s.Kind, Sample::Square);
    EXPECT_DOUBLE_EQ(s.Ratio, 1.5);
    EXPECT_EQ(s.Count, 0);  // an integer that is not a number reads as 0
}

TEST(PropsStore, IntegersBeyondTheirTypeReadAsZero) {
    // 4294967301 is 2^32 + 5 and would come out as 5 if cut to 32 bits. A leading plus is
    // accepted; 0x10 is not read as hexadecimal. The lowest int is written as a difference because
    // 2147483648 by itself does not fit an int.
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 0},  // one past the top must not wrap to the bottom
        {"4294967301", 0},
        {"+12", 12},
        {"0x10", 0},
    };
    for (const auto& c : cases) {
        Forms forms;
        // Differs from each expected value, so a 0 afterwards was really written.
        forms.sample->Count = 99;
        TPropsStore store;
        store.OnReadString = [&c](const QString&, const QString&, const QString&) { return QString(c.text); };
        TStoredProps lines = forms.list({"Count"});
        store.ReadComponentProps(forms.form.get(), lines);
        EXPECT_EQ(forms.sample->Count, c.expected) << c.text;
    }
}

TEST(PropsStore, ListsAreTidiedBeforeUse) {
    Forms forms;
    QStringList keys;
    TPropsStore store;
    store.setSection("_");
    store.OnReadString = [&keys](const QString& section, const QString& key, const QString& def) {
        keys << section + ":" + key;
        return QString("Localised");
    };
    auto* doomed = new QLabel(forms.form.get());
    TStoredProps lines = {
        {"Label1.text", forms.label},
        {"Label1.text", nullptr},           // no component: dropped
        {"NoDot", forms.label},             // not component.property: dropped
        {" . text", forms.label},           // empty component name: dropped
        {"OldName.Caption", forms.sample},  // renamed after its component
        {"Gone.text", doomed},
    };
    // Deleted after the list was built: the line has to notice that its component is gone and be
    // dropped without touching it.
    delete doomed;
    store.ReadComponentProps(forms.form.get(), lines);
    EXPECT_EQ(keys, (QStringList{"_:Label1_text", "_:Sample1_Caption"}));
    EXPECT_EQ(forms.label->text(), "Localised");
    EXPECT_EQ(forms.sample->Caption, "Localised");
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].text, "Sample1.Caption");

    // Property names compare without case; QWidget's own properties are not published.
    EXPECT_TRUE(TPropInfoList(forms.label).Find("TEXT").has_value());
    EXPECT_FALSE(TPropInfoList(forms.label).Find("windowTitle").has_value());
    EXPECT_EQ(TPropInfoList(nullptr).Count(), 0);
}

TEST(PropsStore, SavedListLinesFindTheirComponentsByName) {
    Forms forms;
    // Names match without case, so label1 finds Label1. A line whose component is not found, or
    // that has no dot, gives no entry, which turns four lines into two.
    const TStoredProps list =
        ResolveStoredProps(forms.form.get(), {"label1.text", "Sample1.Count", "Missing.Count", "bad"});
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].component, forms.label);
    EXPECT_EQ(list[1].component, forms.sample);  // inside a panel of the form
}

}  // namespace
}  // namespace widgets

#include "props_store_test.moc"
