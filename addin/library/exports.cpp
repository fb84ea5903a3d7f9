// The library's exported entry points: registration with the word processor, the class
// object of the add-in (whose first request runs the start-up procedure once), and the
// answer whether the library may be unloaded.

#include "addin/admin/logging/log_viewer.h"
#include "addin/admin/maintenance/maintenance_window.h"
#include "addin/admin/purge/cleanup_window.h"
#include "addin/admin/settings/settings_window.h"
#include "addin/admin/superuser/superuser_window.h"
#include "addin/admin/undelete/undelete_window.h"
#include "addin/core/records/current_records.h"
#include "addin/core/menus/menus.h"
#include "addin/core/startup/startup.h"
#include "addin/core/state/menu_bar_windows.h"
#include "addin/core/state/state.h"
#include "addin/library/connect.h"
#include "addin/library/registration.h"
#include "addin/office/mailings/mailings.h"
#include "addin/office/mailsync/mail_sync.h"
#include "addin/office/sending/send_fax.h"
#include "addin/windows/cardora/menu_window.h"
#include "addin/windows/maindata/data_window.h"
#include "addin/windows/templates/template_fields_window.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/dialogs_qt.h"

#include <QApplication>
#include <QFileInfo>
#include <cstring>
#include <dlfcn.h>
#include <utility>

namespace {

using namespace platform::wordproc;

int liveFactories = 0;

class ConnectFactory : public ClassFactory {
public:
    ConnectFactory() { ++liveFactories; }
    ~ConnectFactory() override { --liveFactories; }
    AddinInstance* CreateInstance() override {
        // The command line of the word processor that loads the add-in.
        QStringList commandLine = hostCommandLine();
        if (commandLine.isEmpty() && QCoreApplication::instance()) {
            commandLine = QCoreApplication::arguments();
        }
        return new addin::Connect(commandLine);
    }
};

QString ownLibraryPath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownLibraryPath), &info) == 0 || !info.dli_fname) {
        return {};
    }
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

// Runs start-up once per load. False when it ended with an error (already reported).
bool startUpOnce() {
    static int outcome = -1;
    if (outcome >= 0) {
        return outcome == 1;
    }
    addin::setLibraryFolder(QFileInfo(ownLibraryPath()).absolutePath());
    if (!platform::wordproc::useHostDialogs() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        platform::dialogs::installProgramDialogs();
    }
    addin::startupServices().showSettingsFirstTime = &addin::frmSettings::showFirstTime;
    addin::startupServices().makeCurrentRecords = &addin::records::makeCurrentRecords;
    addin::startupServices().finishInterruptedRestores = &addin::FinishInterruptedRestores;
    // Personal contacts mirror into the mail client's contacts folder once its session is open.
    addin::startupServices().connectOutlook = &duruduz::ConnectOutlook;
    addin::registerMenuBuilders();
    // The template buttons on the menu bar open the field editor.
    addin::menuBarWindows().setShowTemplateFields(&addin::ShowTemplateFields);
    // The "&Cardora" button opens the menu window; a mailing's faxes go to the fax service and
    // its "Duruduz" item opens the main data window.
    addin::menuBarWindows().setShowMenu(&addin::ShowMainMenu);
    addin::office::mailingServices().faxMergeDocument = [](const duruduz::SendEntry& entry, bool scheduled) {
        duruduz::FaxMergeDocument(entry, scheduled, false);
        return QString();
    };
    addin::office::mailingServices().showDataWindow = [](QWidget*) { addin::ShowMainDataWindow(); };
    // The data window's Options items open the administration windows; the maintenance
    // window opens the purge and undelete windows, and a mailing's log opens the viewer.
    addin::setMaintenanceChildWindows({&addin::ShowCleanup, &addin::ShowUndelete});
    addin::registerLogViewer();
    addin::DataWindowOptions options;
    options.maintenance = [](addin::frmData& window) { return addin::ShowDataMaintenance(&window); };
    options.settings = [](addin::frmData& window) { return addin::ShowPersonalSettings(&window); };
    options.superuser = [](addin::frmData& window) { addin::ShowSystemManager(&window); };
    addin::setDataWindowOptions(std::move(options));
    addin::setActiveNamesProvider(&addin::records::currentActiveNames);
    try {
        addin::Main();
        outcome = 1;
    } catch (const platform::ado::Error& error) {
        platform::dialogs::error(addin::systemManagerTitle(), QString::fromUtf8(error.what()));
        outcome = 0;
    } catch (const std::exception& error) {
        platform::dialogs::error(addin::systemManagerTitle(), QString::fromUtf8(error.what()));
        outcome = 0;
    }
    return outcome == 1;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HResult DllGetClassObject(const char* classId, const char* iface,
                                                                 void** object) {
    if (!object) {
        return kFail;
    }
    *object = nullptr;
    if (!classId || QString::fromUtf8(classId).compare(addin::kConnectClassId, Qt::CaseInsensitive) != 0) {
        return kClassNotAvailable;
    }
    if (!iface || std::strcmp(iface, kClassFactoryInterface) != 0) {
        return kNoInterface;
    }
    if (!startUpOnce()) {
        return kFail;
    }
    *object = static_cast<ClassFactory*>(new ConnectFactory);
    return kOk;
}

// The add-in state keeps the database connection open for the whole load, so the
// library stays loaded once start-up has opened it.
__attribute__((visibility("default"))) HResult DllCanUnloadNow() {
    const bool inUse = liveFactories > 0 || addin::Connect::liveObjects() > 0 || addin::publieken().AdoConnection;
    return inUse ? kFalse : kOk;
}

__attribute__((visibility("default"))) HResult DllRegisterServer() {
    return addin::registerServer(ownLibraryPath()) ? kOk : kFail;
}

__attribute__((visibility("default"))) HResult DllUnregisterServer() {
    return addin::unregisterServer() ? kOk : kFail;
}

}  // extern "C"
