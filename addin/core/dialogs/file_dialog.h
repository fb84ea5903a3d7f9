#pragma once
// CFileDialog: the open and save file dialogs for the add-in's windows. The caller sets
// the mode, filter, start folder and options; reading Filename shows the dialog and
// answers the chosen name (a text) or names (a list, with AllowMultiSelect). A cancelled
// dialog answers an empty text and leaves LastError at kCancelled. Folders end in "/".

#include <QString>
#include <QStringList>
#include <QVariant>

namespace addin {

class CFileDialog {
public:
    static constexpr qint32 kCancelled = 32755;
    // Flag bits.
    static constexpr qint32 kOverwritePrompt = 0x2;
    static constexpr qint32 kHideReadOnly = 0x4;
    static constexpr qint32 kNoChangeDir = 0x8;
    static constexpr qint32 kAllowMultiSelect = 0x200;
    static constexpr qint32 kPathMustExist = 0x800;
    static constexpr qint32 kFileMustExist = 0x1000;
    static constexpr qint32 kCreatePrompt = 0x2000;
    static constexpr qint32 kExplorer = 0x80000;
    static constexpr qint32 kOpenFlags = 0x8180C;
    static constexpr qint32 kSaveFlags = 0x8280E;

    qint32 LastError() const { return lastError_; }
    qint16 FileOffset() const { return fileOffset_; }
    qint16 ExtensionOffset() const { return extensionOffset_; }
    QString CustomFilter() const { return customFilter_; }
    QString FileTitle() const { return fileTitle_; }
    qint32 Flags() const { return flags_; }
    void setFlags(qint32 flags) { flags_ = flags; }
    qint16 DialogMode() const { return dialogMode_; }
    // 1 open, 2 save; also sets Flags for that mode (any other mode: 0).
    void setDialogMode(qint16 mode);
    qint16 DefaultFilterIndex() const { return filterIndex_; }
    void setDefaultFilterIndex(qint16 index) { filterIndex_ = index; }
    QString Extension() const { return extension_; }
    void setExtension(const QString& extension) { extension_ = extension; }
    qint32 hwndOwner() const { return owner_; }
    void setHwndOwner(qint32 owner) { owner_ = owner; }
    void setTitle(const QString& title) { title_ = title; }
    QString Title() const { return title_; }
    QString Path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }
    // Only a text is taken; any other value is ignored.
    void setFilename(const QVariant& name);
    // Shows the dialog: "" when cancelled (or no mode is set), else the full name, or the
    // list of full names with AllowMultiSelect.
    QVariant Filename();
    bool AllowMultiSelect() const { return multiSelect_; }
    void setAllowMultiSelect(bool on) { multiSelect_ = on; }
    QString Mask() const { return mask_; }
    // "description|pattern" pairs, e.g. "Letters (*.doc)|*.doc|All Files (*.*)|*.*".
    void setMask(const QString& mask) { mask_ = mask; }

    // The name under which the file is shown: its last path component.
    static QString GetFileTitle(const QString& path);

    // The filter of a mask as the dialog shows it.
    static QStringList nameFilters(const QString& mask);

private:
    void clear();

    qint32 lastError_ = 0;
    qint16 fileOffset_ = 0;
    qint16 extensionOffset_ = 0;
    QString customFilter_;
    QString fileTitle_;
    qint32 flags_ = 0;
    qint16 dialogMode_ = 0;
    qint16 filterIndex_ = 0;
    QString extension_;
    qint32 owner_ = 0;
    QString title_;
    QString path_;
    QString filename_;
    bool multiSelect_ = false;
    QString mask_;
};

}  // namespace addin
