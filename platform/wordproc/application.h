#pragma once
// The word processor's object model as the add-in sees it: the application with its
// caption, its command line and its command bars. Later parts of the add-in add to it.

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

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QString tag() const { return tag_; }
    void setTag(const QString& tag);
    int style() const { return style_; }
    void setStyle(int style);
    int faceId() const { return faceId_; }
    void setFaceId(int face);
    bool visible() const { return visible_; }
    void setVisible(bool visible);
    bool temporary() const { return temporary_; }

    // What a click on the button does: raises clicked().
    void execute();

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

    QString name() const { return name_; }
    int count() const { return int(controls_.size()); }
    // 1-based, as the controls collection counts.
    CommandBarButton* control(int index) const;
    // Adds a control of the given type before the 1-based position (at the end when
    // before is 0 or beyond the end). Only type 1 (a button) is known; others give nothing.
    CommandBarButton* add(int type, int before = 0, bool temporary = false);
    // The first control with this tag, or nothing.
    CommandBarButton* findControl(const QString& tag) const;
    // The controls collection's look-up by caption (case as stored), or nothing.
    CommandBarButton* controlByCaption(const QString& caption) const;
    // Deletes the control; false when it is not on this bar.
    bool remove(CommandBarButton* control);
    // Deletes the temporary controls, as the word processor does when it ends.
    void removeTemporary();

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

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // The host's whole command line, program first.
    QStringList commandLine() const { return commandLine_; }
    // The command bar of that name (compared without regard to case), or nothing.
    CommandBar* commandBar(const QString& name) const;
    CommandBar* menuBar() const { return menuBar_; }

signals:
    void captionChanged(const QString& caption);

private:
    QString caption_;
    QStringList commandLine_;
    CommandBar* menuBar_;
};

}  // namespace platform::wordproc
