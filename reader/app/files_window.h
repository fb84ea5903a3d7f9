#pragma once
// The link-to-file window: what to do with a file embedded in the book behind a file
// link. A choice stored for the file's extension ("comp" under
// "\SOFTWARE\OW\Quillane_E\ext\.<extension>": 1 save, 2 open, 3 open with the program
// "appPath") is carried out at once; otherwise the window asks.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace engine {
class TAEHoggetto;
}

namespace readerapp {

class Shell;

// The embedded file a file link leads to.
class LinkedFile {
public:
    virtual ~LinkedFile() = default;
    virtual QString Name() const = 0;          // the stored file name
    virtual QString UnpackedPath() const = 0;  // empty until unpacked
    virtual QString Unpack() = 0;              // into the work folder; empty on failure
    virtual bool SaveTo(const QString& path) = 0;
};

// An embedded-file object (kind 3) of the document set.
class AehLinkedFile final : public LinkedFile {
public:
    explicit AehLinkedFile(engine::TAEHoggetto& object) : object_(object) {}
    QString Name() const override;
    QString UnpackedPath() const override { return unpacked_; }
    QString Unpack() override;
    bool SaveTo(const QString& path) override;

private:
    engine::TAEHoggetto& object_;
    QString unpacked_;
};

class TFFiles : public QDialog {
public:
    enum Result { Done = 1, Cancelled = 2 };

    TFFiles(LinkedFile& file, Shell& shell, QWidget* parent = nullptr);

    // Acts by the extension's stored choice, or shows the window modally; answers the
    // result (Done, or Cancelled also when nothing was chosen).
    int ShowFileLink();
    int FileResult() const { return result_; }

    // The stored choice for an extension (with its dot): 0 when none, empty or not a
    // number.
    static int StoredChoice(const QString& extension);

    QLabel* LabelFile = nullptr;
    QPushButton* BExecute = nullptr;
    QPushButton* BSave = nullptr;
    QPushButton* BAdvanced = nullptr;
    QPushButton* BCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ExecuteFile();
    bool SaveFile();
    bool OpenWithProgram(const QString& program);

    LinkedFile& file_;
    Shell& shell_;
    QString extension_;
    int result_ = Cancelled;
};

}  // namespace readerapp
