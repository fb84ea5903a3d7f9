#pragma once
// Page margins, the printer choice and named printer profiles. The component keeps the
// four margins (hundredths of a millimetre), the printer the reader prints on and the
// factors that turn hundredths of a millimetre into printer pixels. A profile stores the
// printer, its paper settings and the margins, in the user registry or in an INI file.
//
// The printer's settings are stored under the device-mode names the profile format uses:
// "device" is the printer name ("PDF" for file output); "driver" and "port" are stored as
// the printing system reports them and never used to select a printer.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;

namespace print {

enum TPageSetupFlags : unsigned {
    poDefaultMinMargins = 1u << 0,
    poDisableMargins = 1u << 1,
    poMargins = 1u << 2,
    poMinMargins = 1u << 3,
    poDisableOrientation = 1u << 4,
    poDisablePaper = 1u << 5,
    poDisablePrinter = 1u << 6,
    poHundredthsOfMillimeters = 1u << 7,
    poThousandthsOfInches = 1u << 8,
};
using TPageOptions = unsigned;

// The device-mode values of a printer, as a profile stores them.
struct DeviceMode {
    int dmPaperSize = 9;    // paper id; 256 = user-defined size from length and width
    int dmPaperLength = 0;  // tenths of a millimetre, portrait
    int dmPaperWidth = 0;
    int dmOrientation = 1;  // 1 portrait, 2 landscape
    int dmScale = 100;      // kept only
    int dmCopies = 1;
    int dmDefaultSource = 7;   // paper bin id (7 = automatic)
    int dmPrintQuality = 600;  // dots per inch; negative = quality level
    int dmColor = 2;           // 1 monochrome, 2 colour
    int dmDuplex = 1;          // 1 simplex, 2 long side, 3 short side
};

// The paper id of a page size and back, through one table. Unknown ids answer nothing.
std::optional<int> PaperIdOf(int qtPageSizeId);
std::optional<int> PageSizeIdOf(int paperId);

// Printer pixels per hundredth of a millimetre from a page's size in pixels and in
// millimetres. Nothing when a size is zero or negative.
struct Factors {
    float horizontal = 0;
    float vertical = 0;
};
std::optional<Factors> ComputeFactors(double widthPixels, double heightPixels, double widthMm, double heightMm);

// The integer nearest to x, halves to even.
int Nearest(double x);

// What the page setup dialog answers: whether the user confirmed. It may change the
// printer and the margins (left, top, right, bottom, hundredths of a millimetre).
struct Margins {
    int left = 0, top = 0, right = 0, bottom = 0;
};
using PageSetupAnswerer = std::function<bool(QPrinter& printer, Margins& margins, TPageOptions options)>;
// The program installs one that shows the platform's dialog; tests install scripted ones.
// Answers the previous one.
PageSetupAnswerer SetPageSetupAnswerer(PageSetupAnswerer answerer);

// Set when the printer cannot be obtained; cleared when it can.
bool NoPrinter();

// Where printing to a file goes when nothing named a file: "Tarnview.pdf" in the user's
// documents folder (the home folder when there is none), numbered " (2)", " (3)", ...
// past a file that is already there, so that no file of the user's is overwritten.
QString DefaultPdfFileName();

class TPageSetupDialog {
public:
    // Prints on the given printer, or on one of its own when none is given.
    explicit TPageSetupDialog(QPrinter* printer = nullptr);
    ~TPageSetupDialog();
    TPageSetupDialog(const TPageSetupDialog&) = delete;
    TPageSetupDialog& operator=(const TPageSetupDialog&) = delete;

    TPageOptions Options() const { return options_; }
    void SetOptions(TPageOptions options);

    int MarginLeft() const { return margins_.left; }
    int MarginTop() const { return margins_.top; }
    int MarginRight() const { return margins_.right; }
    int MarginBottom() const { return margins_.bottom; }
    void SetMarginLeft(int value);
    void SetMarginTop(int value);
    void SetMarginRight(int value);
    void SetMarginBottom(int value);
    int MinMarginLeft() const { return min_.left; }
    int MinMarginTop() const { return min_.top; }
    int MinMarginRight() const { return min_.right; }
    int MinMarginBottom() const { return min_.bottom; }
    void SetMinMarginLeft(int value);
    void SetMinMarginTop(int value);
    void SetMinMarginRight(int value);
    void SetMinMarginBottom(int value);

    QString IniFile() const { return iniFile_; }
    void SetIniFile(const QString& file) { iniFile_ = file; }
    QString RegString() const { return regString_; }
    void SetRegString(const QString& key) { regString_ = key; }
    QString IniSettings() const { return iniSettings_; }
    // Stores the name and loads that profile when it is complete.
    void SetIniSettings(const QString& name);

    // Shows the page setup dialog through the installed answerer. True when confirmed.
    bool Execute();
    void SaveSettings();
    void UpdateFactors();

    float HorizontalFactor() const { return factors_.horizontal; }
    float VerticalFactor() const { return factors_.vertical; }
    int PaperWidth() const { return paperWidth_; }  // hundredths of a millimetre
    int PaperHeight() const { return paperHeight_; }

    QPrinter& Printer() { return *printer_; }
    DeviceMode ReadDeviceMode() const;
    // Applies the values that are valid; unknown paper ids, copies below 1 and the like
    // are left as they are.
    void ApplyDeviceMode(const DeviceMode& mode);

    // The main window's settings: margins 25 mm, registry key of the reader's profiles.
    void SetUpAsMainWindow();

private:
    struct Profile;
    std::optional<Profile> readProfile(const QString& name) const;
    void applyProfile(const Profile& profile);
    QString deviceName() const;
    // Printing to a file without a file name gets the default one.
    void nameFileOutput();

    std::unique_ptr<QPrinter> ownPrinter_;
    QPrinter* printer_;
    TPageOptions options_ = 0;
    Margins margins_;
    Margins min_;
    QString iniFile_;
    QString regString_;
    QString iniSettings_;
    Factors factors_;
    int paperWidth_ = 0;
    int paperHeight_ = 0;
    int scale_ = 100;
};

}  // namespace print
