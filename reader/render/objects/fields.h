#pragma once
// Form fields on a page: one-line and multi-line input boxes, radio buttons and check
// boxes drawn by the control, lists and drop-down lists. Each gives its form value
// (`GetValue`) and takes one (`SetValue`); `ApplyObject` puts back the stored value.

#include "reader/render/objects/visual.h"

#include <QStringList>

#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace render {

// One item of a list field: the item block holds display text, value and selection mark
// on three lines each; a short block gives empty lines.
struct ListItem {
    QString display;
    QString value;
    bool selected = false;  // a mark that is neither empty, "n" nor "N"
};
std::vector<ListItem> ParseListItems(const QByteArray& block);

class TMyyEdit : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyEdit(QWidget* parent = nullptr);
    void RefreshObject() override { ApplyObject(); }
    void ApplyObject() override;
    QString GetValue() const override;
    void SetValue(const QString& value) override;
    QLineEdit* Editor() const { return edit_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* edit_;
};

class TMyyMemo : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyMemo(QWidget* parent = nullptr);
    void RefreshObject() override { ApplyObject(); }
    void ApplyObject() override;
    QString GetValue() const override;
    void SetValue(const QString& value) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPlainTextEdit* memo_;
};

// A 13 × 13 radio button or check box, drawn by the control.
class TMyyCheckedControl : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyCheckedControl(QWidget* parent = nullptr);
    void RefreshObject() override { ApplyObject(); }
    void ApplyObject() override;
    QString GetValue() const override;
    void SetValue(const QString& value) override;
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);

protected:
    void paintEvent(QPaintEvent* event) override;
    void Click() override;
    virtual bool Round() const = 0;
    bool checked_ = false;
};

class TMyyRadioButton : public TMyyCheckedControl {
    Q_OBJECT
public:
    using TMyyCheckedControl::TMyyCheckedControl;

protected:
    void Click() override;  // checks itself; never unchecks
    bool Round() const override { return true; }
};

class TMyyCheckBox : public TMyyCheckedControl {
    Q_OBJECT
public:
    using TMyyCheckedControl::TMyyCheckedControl;

protected:
    void Click() override;  // toggles
    bool Round() const override { return false; }
};

class TMyyListBox : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyListBox(QWidget* parent = nullptr);
    void RefreshObject() override { ApplyObject(); }
    void ApplyObject() override;
    QString GetValue() const override;
    QListWidget* List() const { return list_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidget* list_;
    std::vector<ListItem> items_;
};

class TMyyComboBox : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyComboBox(QWidget* parent = nullptr);
    void RefreshObject() override { ApplyObject(); }
    void ApplyObject() override;
    QString GetValue() const override;
    QString GetDisplayValue() const override;
    QComboBox* Combo() const { return combo_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QComboBox* combo_;
    std::vector<ListItem> items_;
};

// Sizes of the fields in pixels from stored sizes in characters and lines.
QSize EditSize(int characters);
QSize MemoSize(int columns, int rows);
QSize ListSize(int columns, int rows);

}  // namespace render
