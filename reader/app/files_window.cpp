/*
 * Carries out what a link to an embedded file asks for: save the file, open it through the shell,
 * start a stored program on it, or let the reader choose in a modal window. The constructor
 * derives the extension from the file's name, and ShowFileLink looks up the choice stored for it,
 * then either acts at once or runs the dialog, whose buttons end in the same SaveFile and
 * ExecuteFile. Both routes reach the data only through LinkedFile. The file and the shell are held
 * by reference, so they must outlive the window.
 */
#include "reader/app/files_window.h"

#include "reader/app/localiser.h"

#include "platform/dialogs/dialogs.h"
#include "reader/app/shell.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/util/registry_options.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace readerapp {
namespace {

// The last part of a stored name, which may use "\\" or "/".
QString baseName(const QString& stored) {
    // Cutting at the backslash first and the slash second copes with mixed names: "docs\old/a.pdf"
    // gives "old/a.pdf", then "a.pdf". A name ending in a separator gives an empty text.
    return stored.section(u'\\', -1).section(u'/', -1);
}

}  // namespace

QString AehLinkedFile::Name() const {
    return QString::fromLatin1(object_.FileName());
}

QString AehLinkedFile::Unpack() {
    // The result is kept even when it is empty, so a failed attempt also replaces the path of an
    // earlier one in UnpackedPath.
    unpacked_ = object_.ExtractFile();
    return unpacked_;
}

bool AehLinkedFile::SaveTo(const QString& path) {
    return object_.SaveContentToFile(path);
}

TFFiles::TFFiles(LinkedFile& file, Shell& shell, QWidget* parent) : QDialog(parent), file_(file), shell_(shell) {
    setObjectName(QStringLiteral("FFiles"));
    setWindowTitle(QStringLiteral("Link to file"));
    LabelFile = new QLabel(this);
    LabelFile->setObjectName(QStringLiteral("LabelFile"));
    BExecute = new QPushButton(QStringLiteral("&Execute"), this);
    BSave = new QPushButton(QStringLiteral("&Save..."), this);
    BAdvanced = new QPushButton(QStringLiteral("A&dvanced..."), this);
    BCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BExecute->setObjectName(QStringLiteral("BExecute"));
    BSave->setObjectName(QStringLiteral("BSave"));
    BAdvanced->setObjectName(QStringLiteral("BAdvanced"));
    BCancel->setObjectName(QStringLiteral("BCancel"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {BExecute, BSave, BAdvanced, BCancel}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelFile);
    layout->addLayout(buttons);
    BExecute->setDefault(true);
    // The window closes only when the action succeeded; after a failure or a cancelled save dialog
    // it stays open for another choice.
    connect(BExecute, &QPushButton::clicked, this, [this] {
        if (ExecuteFile()) accept();
    });
    connect(BSave, &QPushButton::clicked, this, [this] {
        if (SaveFile()) accept();
    });
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
    const QString name = baseName(file_.Name());
    // Only the last suffix counts and the dot is put back, since the settings key includes it:
    // "Report.TAR.GZ" gives ".gz". A name without a suffix leaves the extension empty, and
    // ShowFileLink then asks.
    extension_ = QFileInfo(name).suffix().isEmpty() ? QString() : u'.' + QFileInfo(name).suffix().toLower();
    (new TZdLanguager(this))->setLocalizationString(WindowBlock(objectName()));
    LabelFile->setText(name);
}

int TFFiles::StoredChoice(const QString& extension) {
    if (extension.isEmpty()) return 0;
    bool number = false;
    const int choice = engine::ReadSetting(QStringLiteral("ext\\") + extension, QStringLiteral("comp")).toInt(&number);
    // A number outside 1 to 3 is returned as it is; ShowFileLink treats it like 0 and asks.
    return number ? choice : 0;
}

int TFFiles::ShowFileLink() {
    result_ = Cancelled;
    switch (StoredChoice(extension_)) {
        case 1:
            result_ = SaveFile() ? Done : Cancelled;
            return result_;
        case 2:
            result_ = ExecuteFile() ? Done : Cancelled;
            return result_;
        case 3: {
            const QString program = engine::ExtensionViewerPath(extension_);
            // Without a program there is nothing to start it with: ask instead.
            if (program.isEmpty()) break;
            result_ = OpenWithProgram(program) ? Done : Cancelled;
            return result_;
        }
        default:
            break;
    }
    result_ = exec() == QDialog::Accepted ? Done : Cancelled;
    return result_;
}

void TFFiles::showEvent(QShowEvent* event) {
    BAdvanced->hide();
    // Read again at each showing, because unpacking after construction may have given the file
    // another name on disk.
    const QString unpacked = file_.UnpackedPath();
    LabelFile->setText(baseName(unpacked.isEmpty() ? file_.Name() : unpacked));
    QDialog::showEvent(event);
}

bool TFFiles::ExecuteFile() {
    const QString path = file_.Unpack();
    // An empty path means the unpacking failed, and the shell is then not called.
    return !path.isEmpty() && shell_.open(path);
}

bool TFFiles::OpenWithProgram(const QString& program) {
    const QString path = file_.Unpack();
    // The file is the program's argument, whatever blanks either path holds.
    return !path.isEmpty() && shell_.start(program, {path}, QString());
}

bool TFFiles::SaveFile() {
    platform::dialogs::Request request;
    request.kind = platform::dialogs::Kind::SaveFile;
    request.initialText = baseName(file_.Name());
    request.confirmOverwrite = true;
    const platform::dialogs::Reply reply = platform::dialogs::ask(request);
    // Cancelling returns false without a message, unlike a failed write below; under a stored
    // choice both end as Cancelled.
    if (reply.button != platform::dialogs::Button::Ok || reply.files.isEmpty()) return false;
    if (!file_.SaveTo(reply.files.first())) {
        platform::dialogs::error(QString(), QStringLiteral("Could not write ") + reply.files.first());
        return false;
    }
    return true;
}

}  // namespace readerapp
