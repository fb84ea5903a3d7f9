#include "platform/wordproc/application.h"

#include <algorithm>

namespace platform::wordproc {

CommandBarButton::CommandBarButton(bool temporary, QObject* parent) : QObject(parent), temporary_(temporary) {}
CommandBarButton::~CommandBarButton() = default;

void CommandBarButton::setCaption(const QString& caption) {
    caption_ = caption;
    emit changed();
}
void CommandBarButton::setTag(const QString& tag) {
    tag_ = tag;
    emit changed();
}
void CommandBarButton::setStyle(int style) {
    style_ = style;
    emit changed();
}
void CommandBarButton::setFaceId(int face) {
    faceId_ = face;
    emit changed();
}
void CommandBarButton::setVisible(bool visible) {
    visible_ = visible;
    emit changed();
}
void CommandBarButton::execute() {
    emit clicked(this);
}

CommandBar::CommandBar(const QString& name, QObject* parent) : QObject(parent), name_(name) {}
CommandBar::~CommandBar() = default;

CommandBarButton* CommandBar::control(int index) const {
    if (index < 1 || index > count()) {
        return nullptr;
    }
    return controls_[size_t(index - 1)];
}

CommandBarButton* CommandBar::add(int type, int before, bool temporary) {
    if (type != CommandBarButton::kTypeButton) {
        return nullptr;
    }
    auto* button = new CommandBarButton(temporary, this);
    connect(button, &CommandBarButton::changed, this, &CommandBar::changed);
    const auto at = (before >= 1 && before <= count()) ? controls_.begin() + (before - 1) : controls_.end();
    controls_.insert(at, button);
    emit changed();
    return button;
}

CommandBarButton* CommandBar::findControl(const QString& tag) const {
    for (const auto& c : controls_) {
        if (c && c->tag() == tag) {
            return c;
        }
    }
    return nullptr;
}

CommandBarButton* CommandBar::controlByCaption(const QString& caption) const {
    for (const auto& c : controls_) {
        if (c && c->caption() == caption) {
            return c;
        }
    }
    return nullptr;
}

bool CommandBar::remove(CommandBarButton* control) {
    const auto it = std::find(controls_.begin(), controls_.end(), control);
    if (!control || it == controls_.end()) {
        return false;
    }
    controls_.erase(it);
    delete control;
    emit changed();
    return true;
}

void CommandBar::removeTemporary() {
    std::vector<CommandBarButton*> doomed;
    for (const auto& c : controls_) {
        if (c && c->temporary()) {
            doomed.push_back(c);
        }
    }
    for (CommandBarButton* c : doomed) {
        remove(c);
    }
}

Application::Application(QStringList commandLine, QObject* parent)
    : QObject(parent), commandLine_(std::move(commandLine)), menuBar_(new CommandBar("Menu Bar", this)) {}
Application::~Application() = default;

void Application::setCaption(const QString& caption) {
    caption_ = caption;
    emit captionChanged(caption);
}

CommandBar* Application::commandBar(const QString& name) const {
    return name.compare(menuBar_->name(), Qt::CaseInsensitive) == 0 ? menuBar_ : nullptr;
}

}  // namespace platform::wordproc
