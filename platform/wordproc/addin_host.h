#pragma once
// Loads the add-ins registered for the word processor and drives their connection
// contract. Each add-in entry under the current user's key
// "Software\Microsoft\Office\Word\Addins" is named by its program id; entries whose
// LoadBehavior is 3 are loaded at start. The program id leads (classes root) to the class id and the class id to the
// library file (InprocServer32), which is opened with dlopen.

#include "platform/wordproc/addin_contract.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace platform::wordproc {

class AddinHost {
public:
    explicit AddinHost(Application& application);
    ~AddinHost();  // disconnects what is still connected and unloads the libraries
    AddinHost(const AddinHost&) = delete;
    AddinHost& operator=(const AddinHost&) = delete;

    // Loads every add-in that starts with the word processor and creates its object.
    // Problems (a missing library, a missing entry point, a refused class) are
    // collected as messages; the other add-ins still load.
    void loadRegistered();
    // Loads one library file as the add-in of the given class id (tests and tools).
    bool loadLibrary(const QString& progId, const QString& libraryPath, const QString& classId);

    // OnConnection then OnStartupComplete for every loaded add-in.
    void startUp();
    // OnAddInsUpdate, OnBeginShutdown, OnDisconnection, release of the object, and
    // unloading of the library when it allows it.
    void shutDown();

    QStringList problems() const { return problems_; }
    // The contract calls made so far, as "<progId>: <event>".
    QStringList trace() const { return trace_; }
    int loadedCount() const { return int(addins_.size()); }

private:
    struct Loaded;
    void record(const Loaded& addin, const QString& event);

    Application& application_;
    std::vector<std::unique_ptr<Loaded>> addins_;
    QStringList problems_;
    QStringList trace_;
    bool connected_ = false;
};

}  // namespace platform::wordproc
