// A second user of the add-in for the tests: opens the main data window on a database,
// stores one company the way the company dialog's caller does (leaving a list-change
// message for the other connected users), closes the window and ends. Its user and
// machine names come from TARN_USER_NAME and TARN_MACHINE_NAME; every message box it
// would show is written to standard output instead.
//
//   maindata_peer CONNECTION OWN_USER_ID corporate|personal COMPANY_NAME

#include "addin/core/menus/menus.h"
#include "addin/core/records/company.h"
#include "addin/core/records/current_records.h"
#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/routines.h"
#include "addin/windows/maindata/data_window.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: maindata_peer CONNECTION OWN_USER_ID corporate|personal COMPANY_NAME\n");
        return 2;
    }
    QTextStream out(stdout);
    platform::dialogs::setHandler([&out](const platform::dialogs::Request& request) {
        out << "box: " << request.text.simplified() << Qt::endl;
        return platform::dialogs::Reply(platform::dialogs::Button::Yes);
    });
    try {
        auto& pub = addin::publieken();
        pub.AdoConnection = std::make_shared<platform::ado::Connection>();
        pub.AdoConnection->open(args[1]);
        pub.OwnUserId = args[2].toInt();
        pub.CurrentUserId = pub.OwnUserId;
        pub.WindowsUserName = addin::GetWindowsUserName();
        pub.MachineName = addin::GetMachineName();
        addin::modRegistry().AnimationOn = "No";
        addin::records::makeCurrentRecords();
        addin::registerMenuBuilders();
        addin::SetRegistryValue("Software\\Carrow & Tessel\\Active", "Personal_Work_Mode",
                                args[3] == "corporate" ? "No" : "Yes");

        auto* window = new addin::frmData();
        window->LoadForm();
        window->ShowModeless();
        addin::records::Company company;
        company.Read_Empty_Company_Into_Object();
        company.setBlnNewCompany(true);
        company.setStrBedrijfsnaam(args[4]);
        company.setIntUser_Id(pub.CurrentUserId);
        if (!company.Write_To_Recordset()) {
            out << "refused" << Qt::endl;
            return 1;
        }
        window->NotifyConnectedUsers(2);
        out << "stored " << company.lng_Company_Id() << Qt::endl;
        window->Unload();
        delete window;
        pub.AdoConnection->close();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "maindata_peer: %s\n", error.what());
        return 1;
    }
    return 0;
}
