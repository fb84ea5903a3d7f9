/*
 * Keeps the library's one set of state objects as function-local statics, built at first use, and
 * answers the data folder, library folder and message title.
 */
#include "addin/core/state/state.h"

#include <QDir>
#include <QStandardPaths>

namespace addin {
namespace {

Publieken& publiekenInstance() {
    static Publieken instance;
    return instance;
}
ModRegistry& modRegistryInstance() {
    static ModRegistry instance;
    return instance;
}
QString& libraryFolderInstance() {
    static QString folder;
    return folder;
}

}  // namespace

Publieken& publieken() {
    return publiekenInstance();
}
ModRegistry& modRegistry() {
    return modRegistryInstance();
}

void resetState() {
    // Assigned in place, so references already handed out stay valid; the library folder is not
    // reset.
    publiekenInstance() = Publieken{};
    modRegistryInstance() = ModRegistry{};
}

QString addinFolder() {
    QString folder = qEnvironmentVariable("DURUDUZ_DATA_DIR");
    if (folder.isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/carrow-tessel";
    }
    return QDir::cleanPath(folder);
}

QString libraryFolder() {
    return libraryFolderInstance();
}
void setLibraryFolder(const QString& folder) {
    libraryFolderInstance() = QDir::cleanPath(folder);
}

QString messageTitle() {
    // With id -1 the corporate title applies; 0, before identification, gives the personal one.
    return publieken().CurrentUserId == -1 ? modRegistry().CorporateTitle : modRegistry().PersonalTitle;
}

}  // namespace addin
