#pragma once
// The base of every add-in window, with the life cycle the add-in's windows are written
// for:
//
//   Load        once per instance, on first use (Show, or LoadForm), before anything else
//   Activate    when the window is first shown (once the show has returned, never inside
//               it), again when a modal window opened from it returns (any modal show
//               through runModal, add-in window or not), and when it is shown again while
//               open (Qt's own activation events are unreliable without a display, so the
//               base raises it itself)
//   QueryUnload asked before the window goes; answering false keeps it
//   Unload      the window goes; its default instance (below) is made anew on next use
//
// Hide ends a modal show; the window's members stay readable until its opener unloads it.
// A window that does its work while it is being shown and hides (or unloads) itself there
// ends its modal show at once: exec() returns instead of waiting for a window that is gone.
// Keys reach the window before its controls (KeyDown answers true to consume one). In a
// dialog the close box is its cancel key: Escape and the close box both call CancelKey.
// Every handler runs guarded: an exception is reported in a message box and never crosses
// event dispatch or a destructor.
//
// A window whose code speaks of "the" window (frmMenu.Show) uses its default instance:
//
//   class frmExample : public addin::AddinForm {
//   public:
//       QLineEdit* txtName = new QLineEdit(this);
//   protected:
//       void Form_Load() override { SetupForm(this); }
//       bool Form_QueryUnload(UnloadMode) override { return !txtName->text().isEmpty(); }
//   };
//   addin::DefaultInstance<frmExample>::get().ShowModal();   // through the modal runner
//   QString name = addin::DefaultInstance<frmExample>::get().txtName->text();
//   addin::DefaultInstance<frmExample>::unload();

#include <QDialog>
#include <functional>
#include <memory>

class QEventLoop;
class QListWidget;

namespace addin {

class AddinForm : public QDialog {
    Q_OBJECT
public:
    enum class UnloadMode { ControlMenu = 0, Code = 1 };

    explicit AddinForm(QWidget* parent = nullptr);
    ~AddinForm() override;

    // Runs Form_Load unless it ran already.
    void LoadForm();
    bool loaded() const { return loaded_; }

    // Shows the window without blocking its opener; a window already shown comes to the
    // front and is activated again.
    void ShowModeless();
    // Shows the window modally through the modal runner; answers the dialog's result.
    // The opener (the add-in window active before) is activated again afterwards.
    int ShowModal();
    // Hides the window; a modal show ends with the result Rejected unless one was set.
    void Hide();
    // Asks Form_QueryUnload (unless forced) and then unloads: Form_Unload runs, the window
    // hides, and a default instance is released. Answers false when the window stayed.
    bool Unload(UnloadMode mode = UnloadMode::Code);

    // Runs Form_Activate now (the modal runner calls this on the opener).
    void Activate();

    // The modal show without a runner: as QDialog's, but a window hidden while it is being
    // shown returns at once, and any hide ends the loop.
    int exec() override;

    // Runs `handler`; an exception it throws is reported in an error box and ends there.
    static void guarded(const std::function<void()>& handler) noexcept;

    // A list's Click: follows the current row, also when code selects a row.
    static void onListClick(QListWidget* list, std::function<void()> handler);

    // The form that opened this one modally, if any.
    AddinForm* opener() const { return opener_; }

protected:
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual bool Form_QueryUnload(UnloadMode) { return true; }
    virtual void Form_Unload() {}
    // Key preview: every key pressed in the window comes here first.
    virtual bool Form_KeyDown(QKeyEvent*) { return false; }
    // Escape and the close box. Unloads by default.
    virtual void CancelKey();

    void showEvent(QShowEvent* event) override;
    // Shows or hides; a show ends with the first activation, once Qt's show is done.
    void setVisible(bool visible) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    friend struct DefaultInstanceRegistry;
    void watchChildren();
    // The first activation, once the window is shown (once per load).
    void firstActivate();
    // Hides now, or once the show under way has returned.
    void hideWindow();

    bool loaded_ = false;
    bool activatedOnce_ = false;
    bool unloading_ = false;
    bool inShowEvent_ = false;
    int modalDepth_ = 0;  // inside ShowModal: a released default instance waits
    bool deletePending_ = false;
    AddinForm* opener_ = nullptr;
    QEventLoop* modalLoop_ = nullptr;  // exec()'s loop while it runs
    std::function<void()> releaseDefault_;
};

// The one instance a window class has when code names the class itself: made on first
// use, gone after Unload (then made anew on the next use). An instance unloaded while it
// is shown modally is deleted once its modal show has returned.
struct DefaultInstanceRegistry {
    static void attach(AddinForm* form, std::function<void()> release) { form->releaseDefault_ = std::move(release); }
};

template <class Form>
class DefaultInstance {
public:
    static Form& get() {
        if (!instance()) {
            instance() = new Form();
            DefaultInstanceRegistry::attach(instance(), [] { release(); });
            instance()->LoadForm();
        }
        return *instance();
    }
    static bool exists() { return instance() != nullptr; }
    // Unloads the instance (QueryUnload is asked); answers false when it stayed.
    static bool unload() { return !instance() || instance()->Unload(); }

private:
    static Form*& instance() {
        static Form* form = nullptr;
        return form;
    }
    static void release() { instance() = nullptr; }
};

// Every modal show goes through the runner: exec() in the program; tests install one
// that fills boxes, presses keys and closes the window (modal_runner.h). When the show
// returns, the add-in window it was opened from (the active one, else the dialog's
// parent) is activated again.
using ModalRunner = std::function<int(QDialog& dialog)>;
// Installs a runner; answers the previous one. An empty runner restores exec().
ModalRunner setModalRunner(ModalRunner runner);
int runModal(QDialog& dialog);

// The field colours: every text and list box of a window watched by this filter takes
// the edit colours while it has the focus and the normal ones otherwise.
void watchFieldFocus(QWidget* window);

}  // namespace addin
