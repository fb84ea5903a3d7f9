#pragma once
// The word processor's object model as the add-in sees it: the application with its
// caption, its command line and its command bars. Later parts of the add-in add to it.
//
// The host makes these objects and hands them to the add-ins. Their operations are
// virtual, like the interfaces of the original object model, so that an add-in's call
// always runs the host's code: a button an add-in adds is made by the host and stays
// valid after the add-in's library is unloaded.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

namespace platform::wordproc {

// A control of a command bar. Only plain buttons (control type 1) exist here.
class CommandBarButton : public QObject {
    Q_OBJECT
public:
    static constexpr int kTypeButton = 1;

    explicit CommandBarButton(bool temporary, QObject* parent = nullptr);
    ~CommandBarButton() override;

    virtual QString caption() const { return caption_; }
    virtual void setCaption(const QString& caption);
    virtual QString tag() const { return tag_; }
    virtual void setTag(const QString& tag);
    virtual int style() const { return style_; }
    virtual void setStyle(int style);
    virtual int faceId() const { return faceId_; }
    virtual void setFaceId(int face);
    virtual bool visible() const { return visible_; }
    virtual void setVisible(bool visible);
    virtual bool temporary() const { return temporary_; }

    // What a click on the button does: raises clicked().
    virtual void execute();

signals:
    void clicked(platform::wordproc::CommandBarButton* button);
    void changed();

private:
    QString caption_;
    QString tag_;
    int style_ = 0;
    int faceId_ = 0;
    bool visible_ = true;
    bool temporary_ = false;
};

// One command bar (the host has "Menu Bar") and its controls, in order.
class CommandBar : public QObject {
    Q_OBJECT
public:
    explicit CommandBar(const QString& name, QObject* parent = nullptr);
    ~CommandBar() override;

    virtual QString name() const { return name_; }
    virtual int count() const { return int(controls_.size()); }
    // 1-based, as the controls collection counts.
    virtual CommandBarButton* control(int index) const;
    // Adds a control of the given type before the 1-based position (at the end when
    // before is 0 or beyond the end). Only type 1 (a button) is known; others give nothing.
    virtual CommandBarButton* add(int type, int before = 0, bool temporary = false);
    // The first control with this tag, or nothing.
    virtual CommandBarButton* findControl(const QString& tag) const;
    // The controls collection's look-up by caption (case as stored), or nothing.
    virtual CommandBarButton* controlByCaption(const QString& caption) const;
    // Deletes the control; false when it is not on this bar.
    virtual bool remove(CommandBarButton* control);
    // Deletes the temporary controls, as the word processor does when it ends.
    virtual void removeTemporary();

signals:
    void changed();

private:
    QString name_;
    std::vector<QPointer<CommandBarButton>> controls_;
};

class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(QStringList commandLine = {}, QObject* parent = nullptr);
    ~Application() override;

    virtual QString caption() const { return caption_; }
    virtual void setCaption(const QString& caption);
    // The host's whole command line, program first.
    virtual QStringList commandLine() const { return commandLine_; }
    // The command bar of that name (compared without regard to case), or nothing.
    virtual CommandBar* commandBar(const QString& name) const;
    virtual CommandBar* menuBar() const { return menuBar_; }

signals:
    void captionChanged(const QString& caption);

private:
    QString caption_;
    QStringList commandLine_;
    CommandBar* menuBar_;
};

}  // namespace platform::wordproc
