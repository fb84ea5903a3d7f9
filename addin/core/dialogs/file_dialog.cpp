/*
 * Turns the caller's settings into a request for an open or save dialog and splits the answer into
 * folder, title, extension and offsets. Filename() does the work: it settles the flags, asks, and
 * then either stores the parts of the chosen file or clears the settings after a cancel. Masks are
 * rewritten on the way into filters in Qt's form.
 */
#include "addin/core/dialogs/file_dialog.h"

#include "platform/dialogs/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace addin {
namespace {

// "*.doc;*.dot" as Qt reads patterns; "*.*" means every file, with or without a dot.
QString qtPatterns(const QString& patterns) {
    QStringList result;
    for (QString pattern : patterns.split(QRegularExpression("[;\\s]+"), Qt::SkipEmptyParts)) {
        result << (pattern == "*.*" ? QStringLiteral("*") : pattern);
    }
    return result.isEmpty() ? QStringLiteral("*") : result.join(' ');
}

}  // namespace

QStringList CFileDialog::nameFilters(const QString& mask) {
    const QString trimmed = mask.trimmed();
    if (trimmed.isEmpty()) return {QStringLiteral("All Files (*.*) (*)")};
    const QStringList parts = trimmed.split('|');
    QStringList filters;
    // Parts are taken in pairs, and a last description without a pattern is dropped:
    // "Texts|*.txt|Rest" gives just "Texts (*.txt)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const QString patterns = qtPatterns(parts[i + 1]);
        // Qt takes the patterns from the last parentheses of a filter.
        filters << (description.isEmpty() ? patterns : description) + " (" + patterns + ")";
    }
    if (filters.isEmpty()) filters << QStringLiteral("All Files (*.*) (*)");
    return filters;
}

void CFileDialog::setDialogMode(qint16 mode) {
    dialogMode_ = mode;
    flags_ = mode == 1 ? kOpenFlags : mode == 2 ? kSaveFlags : 0;
}

void CFileDialog::setFilename(const QVariant& name) {
    if (name.typeId() == QMetaType::QString) filename_ = name.toString();
}

QString CFileDialog::GetFileTitle(const QString& path) {
    return QFileInfo(path).fileName();
}

// The mode, the multi-select setting and the last error survive. With flags_ at 0 the next
// Filename() falls back on the mode's own flags.
void CFileDialog::clear() {
    fileOffset_ = 0;
    extensionOffset_ = 0;
    customFilter_.clear();
    fileTitle_.clear();
    flags_ = 0;
    filterIndex_ = 0;
    extension_.clear();
    owner_ = 0;
    title_.clear();
    path_.clear();
    filename_.clear();
    mask_.clear();
}

QVariant CFileDialog::Filename() {
    qint32 flags = flags_;
    if (flags == 0) {
        // These defaults lack the multi-select bit, so the dialog then takes one file even with
        // AllowMultiSelect on; the answer is still a list.
        flags = dialogMode_ == 1 ? kOpenFlags : dialogMode_ == 2 ? kSaveFlags : 0;
    } else if (multiSelect_) {
        flags |= kAllowMultiSelect;
    }
    lastError_ = 0;
    platform::dialogs::Reply reply;
    if (dialogMode_ == 1 || dialogMode_ == 2) {
        platform::dialogs::Request request;
        request.kind = dialogMode_ == 1 ? platform::dialogs::Kind::OpenFile : platform::dialogs::Kind::SaveFile;
        request.caption = title_;
        // A full name left by an earlier run is absolute, and filePath returns it unchanged
        // whatever path_ holds.
        request.initialText = filename_.isEmpty() ? path_ : QDir(path_).filePath(filename_);
        request.nameFilters = nameFilters(mask_);
        // The caller counts filters from 1, the request from 0; 0 and 1 both mean the first.
        request.selectedFilter = qMax(0, filterIndex_ - 1);
        request.multiple = dialogMode_ == 1 && (flags & kAllowMultiSelect);
        request.fileMustExist = flags & kFileMustExist;
        request.confirmOverwrite = flags & kOverwritePrompt;
        reply = platform::dialogs::ask(request);
    }
    // A run without a valid mode asks nothing and ends here too, with its untouched reply.
    if (reply.button != platform::dialogs::Button::Ok || reply.files.isEmpty()) {
        lastError_ = kCancelled;
        clear();
        return QString();
    }
    if (multiSelect_) {
        fileTitle_.clear();
        const QString folder = QFileInfo(reply.files.first()).absolutePath();
        path_ = folder.endsWith('/') ? folder : folder + '/';
        return reply.files;
    }
    filename_ = reply.files.first();
    const QFileInfo chosen(filename_);
    fileTitle_ = chosen.fileName();
    // For "/docs/a.txt" this is 11 - 5 = 6, the path is "/docs/" and the extension offset is 6 + 1
    // + 1 = 8. Both offsets are capped to fit 16 bits.
    fileOffset_ = qint16(qMin<qsizetype>(filename_.size() - fileTitle_.size(), 0x7FFF));
    path_ = filename_.left(fileOffset_);
    const qsizetype dot = fileTitle_.lastIndexOf('.');
    extension_ = dot < 0 ? QString() : fileTitle_.mid(dot + 1);
    extensionOffset_ = dot < 0 ? 0 : qint16(qMin<qsizetype>(fileOffset_ + dot + 1, 0x7FFF));
    return filename_;
}

}  // namespace addin
