/*
 * Keeps the paper, margins and device settings of one printer and stores them as named profiles,
 * in an ini file when one is set and otherwise in the registry. SaveSettings collects the
 * printer's state through ReadDeviceMode and writes it; SetIniSettings goes the other way through
 * readProfile and applyProfile. Margins pass through setters that check them against minimums.
 * After paper or resolution may have changed, UpdateFactors must run so the pixel factors match.
 * The noPrinter flag turns loading, saving and the dialog into no-ops.
 */
#include "reader/print/page_setup.h"

#include "platform/dialogs/dialogs.h"
#include "platform/registry/registry.h"
#include "reader/widgets/ini_file.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <cmath>
#include <utility>

namespace print {

namespace {

// One flag for all dialog objects: each constructor sets it anew, and it is false until the first
// one runs.
bool noPrinter = false;
PageSetupAnswerer& answerer() {
    static PageSetupAnswerer a;
    return a;
}

// Paper ids of the profile format and the page sizes they name.
struct PaperEntry {
    int paperId;
    QPageSize::PageSizeId size;
};
// The ids are written into saved profiles, so an entry must keep its number. Both lookups scan
// this table, and a size without an entry is saved as kUserPaper with its measurements.
constexpr PaperEntry kPapers[] = {
    {1, QPageSize::Letter},
    {3, QPageSize::Tabloid},
    {4, QPageSize::Ledger},
    {5, QPageSize::Legal},
    {6, QPageSize::Statement},
    {7, QPageSize::Executive},
    {8, QPageSize::A3},
    {9, QPageSize::A4},
    {11, QPageSize::A5},
    {12, QPageSize::JisB4},
    {13, QPageSize::JisB5},
    {14, QPageSize::Folio},
    {15, QPageSize::Quarto},
    {16, QPageSize::Imperial10x14},
    {18, QPageSize::Note},
    {19, QPageSize::Envelope9},
    {20, QPageSize::Envelope10},
    {21, QPageSize::Envelope11},
    {22, QPageSize::Envelope12},
    {23, QPageSize::Envelope14},
    {27, QPageSize::EnvelopeDL},
    {28, QPageSize::EnvelopeC5},
    {29, QPageSize::EnvelopeC3},
    {30, QPageSize::EnvelopeC4},
    {31, QPageSize::EnvelopeC6},
    {32, QPageSize::EnvelopeC65},
    {33, QPageSize::EnvelopeB4},
    {34, QPageSize::EnvelopeB5},
    {35, QPageSize::EnvelopeB6},
    {36, QPageSize::EnvelopeItalian},
    {37, QPageSize::EnvelopeMonarch},
    {38, QPageSize::EnvelopePersonal},
    {66, QPageSize::A2},
    {70, QPageSize::A6},
};
constexpr int kUserPaper = 256;

// These names are the keys in saved profiles, and their order must match modeField: index 3 is
// dmOrientation in both. The loops that use them count to 10, and to 4 for the margins, so a new
// entry means changing those as well.
const char* const kModeNames[] = {"dmPaperSize", "dmPaperLength",   "dmPaperWidth",   "dmOrientation", "dmScale",
                                  "dmCopies",    "dmDefaultSource", "dmPrintQuality", "dmColor",       "dmDuplex"};
const char* const kMarginNames[] = {"Left", "Right", "Top", "Bottom"};

// Answers a pointer into m, valid only as long as m lives; i must lie in 0..9.
int* modeField(DeviceMode& m, int i) {
    int* fields[] = {&m.dmPaperSize, &m.dmPaperLength,   &m.dmPaperWidth,   &m.dmOrientation, &m.dmScale,
                     &m.dmCopies,    &m.dmDefaultSource, &m.dmPrintQuality, &m.dmColor,       &m.dmDuplex};
    return fields[i];
}
// Same order as kMarginNames; i must lie in 0..3.
int* marginField(Margins& m, int i) {
    int* fields[] = {&m.left, &m.right, &m.top, &m.bottom};
    return fields[i];
}

// Paper bin ids and the printer's paper sources: 1..11 in order, then two of their own.
std::optional<QPrinter::PaperSource> sourceOf(int bin) {
    // The bins count from 1 and the sources from 0, so bin 7 becomes source 6, QPrinter::Auto.
    if (bin >= 1 && bin <= 11) {
        return static_cast<QPrinter::PaperSource>(bin - 1);
    }
    if (bin == 14) return QPrinter::Cassette;
    if (bin == 15) return QPrinter::FormSource;
    // ApplyDeviceMode then leaves the printer's paper source as it is.
    return std::nullopt;
}
int binOf(QPrinter::PaperSource source) {
    // These two lie outside the run 0..10 and would otherwise end up as bin 7 below.
    if (source == QPrinter::Cassette) return 14;
    if (source == QPrinter::FormSource) return 15;
    int v = static_cast<int>(source);
    // A source without a bin becomes 7, which sourceOf reads back as the automatic one.
    return v >= 0 && v <= 10 ? v + 1 : 7;
}

QString sectionName(const QString& profile) {
    return QStringLiteral("PrnSettings_") + profile;
}

}  // namespace

std::optional<int> PaperIdOf(int qtPageSizeId) {
    for (const PaperEntry& e : kPapers) {
        if (e.size == qtPageSizeId) return e.paperId;
    }
    return std::nullopt;
}

std::optional<int> PageSizeIdOf(int paperId) {
    for (const PaperEntry& e : kPapers) {
        if (e.paperId == paperId) return static_cast<int>(e.size);
    }
    return std::nullopt;
}

std::optional<Factors> ComputeFactors(double widthPixels, double heightPixels, double widthMm, double heightMm) {
    const double paperW = widthMm * 100;
    const double paperH = heightMm * 100;
    // Written as !(x > 0), the paper test also turns away a size that is not a number.
    if (widthPixels <= 0 || heightPixels <= 0 || !(paperW > 0) || !(paperH > 0)) {
        return std::nullopt;
    }
    return Factors{static_cast<float>(widthPixels / paperW), static_cast<float>(heightPixels / paperH)};
}

// Rounds by the current floating-point mode, by default to the even neighbour on a tie: 2.5 gives
// 2 and 3.5 gives 4.
int Nearest(double x) {
    return static_cast<int>(std::nearbyint(x));
}

// Answers the answerer that was installed before, so a caller can put it back later.
PageSetupAnswerer SetPageSetupAnswerer(PageSetupAnswerer a) {
    return std::exchange(answerer(), std::move(a));
}

bool NoPrinter() {
    return noPrinter;
}

// The values of a stored profile as read. Keeping them apart from the printer lets readProfile
// give up halfway without having changed anything.
struct TPageSetupDialog::Profile {
    QString device, driver, port;
    DeviceMode mode;
    Margins margins;
};

// A printer passed in stays the caller's and must outlive this object; with null the object makes
// and owns one.
TPageSetupDialog::TPageSetupDialog(QPrinter* printer) : printer_(printer) {
    if (!printer_) {
        ownPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_ = ownPrinter_.get();
    }
    // Without an installed printer the reader prints to a file.
    if (!printer_->isValid() || QPrinterInfo::availablePrinters().isEmpty()) {
        // An empty printer list alone does not switch to PDF; the printer itself must also be
        // invalid.
        if (printer_->outputFormat() != QPrinter::PdfFormat && !printer_->isValid()) {
            printer_->setOutputFormat(QPrinter::PdfFormat);
        }
    }
    nameFileOutput();
    // The print rectangle is placed at the margins by the renderer, from the paper edge.
    printer_->setFullPage(true);
    // Tested after the switch to PDF, so it is true only when that did not give a usable printer
    // either.
    noPrinter = !printer_->isValid();
    SetOptions(poDefaultMinMargins | poMargins | poMinMargins | poHundredthsOfMillimeters);
    UpdateFactors();
}

TPageSetupDialog::~TPageSetupDialog() = default;

// Each pair holds options that exclude each other, and the one newly switched on wins. If both are
// new, the first named wins: asking for poDefaultMinMargins and poMinMargins with neither in force
// drops poMinMargins.
void TPageSetupDialog::SetOptions(TPageOptions options) {
    auto exclude = [&](unsigned a, unsigned b) {
        if ((options & a) && !(options_ & a)) {
            options &= ~b;
        } else if ((options & b) && !(options_ & b)) {
            options &= ~a;
        }
    };
    exclude(poDefaultMinMargins, poMinMargins);
    exclude(poHundredthsOfMillimeters, poThousandthsOfInches);
    // Stored last, because exclude compares the request with the options still in force.
    options_ = options;
}

void TPageSetupDialog::SetMarginLeft(int v) {
    if (v > min_.left) margins_.left = v;
}
// A value below the minimum is ignored, not raised to it: with a minimum of 500, 499 leaves the
// margin as it was and 500 is taken.
void TPageSetupDialog::SetMarginTop(int v) {
    if (v >= min_.top) margins_.top = v;
}
void TPageSetupDialog::SetMarginRight(int v) {
    if (v >= min_.right) margins_.right = v;
}
void TPageSetupDialog::SetMarginBottom(int v) {
    if (v >= min_.bottom) margins_.bottom = v;
}
// The mirror of the margin setters: a minimum above its margin is ignored. To raise both, set the
// margin first; to lower both, set the minimum first.
void TPageSetupDialog::SetMinMarginLeft(int v) {
    if (v <= margins_.left) min_.left = v;
}
void TPageSetupDialog::SetMinMarginTop(int v) {
    if (v <= margins_.top) min_.top = v;
}
void TPageSetupDialog::SetMinMarginRight(int v) {
    if (v <= margins_.right) min_.right = v;
}
void TPageSetupDialog::SetMinMarginBottom(int v) {
    if (v <= margins_.bottom) min_.bottom = v;
}

void TPageSetupDialog::SetUpAsMainWindow() {
    SetOptions(poDefaultMinMargins | poMargins | poHundredthsOfMillimeters);
    // 2500 hundredths of a millimetre are 25 mm. The setters still check against the minimums, so
    // a larger minimum keeps the earlier margin.
    SetMarginLeft(2500);
    SetMarginTop(2500);
    SetMarginRight(2500);
    SetMarginBottom(2500);
    // The registry path under which profiles are kept while iniFile_ is empty.
    SetRegString(QStringLiteral("\\Software\\OW\\printerProfiles"));
    SetIniFile({});
}

QString DefaultPdfFileName() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A documents folder that is unknown or does not exist is replaced by the home folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    const QString stem = folder + QStringLiteral("/Tarnview");
    QString name = stem + QStringLiteral(".pdf");
    // The first free name is taken: the plain one, then the same with " (2)", " (3)" and so on.
    // Nothing is created here, so a second call answers the same name until that file exists.
    for (int n = 2; QFileInfo::exists(name); ++n) {
        name = stem + QStringLiteral(" (%1).pdf").arg(n);
    }
    return name;
}

void TPageSetupDialog::nameFileOutput() {
    // Only an empty name is filled in, so a file name already chosen stays.
    if (printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty()) {
        printer_->setOutputFileName(DefaultPdfFileName());
    }
}

QString TPageSetupDialog::deviceName() const {
    // "PDF" is also the marker applyProfile looks for, so both places must use the same word.
    return printer_->outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF") : printer_->printerName();
}

// Lengths are in tenths of a millimetre and describe the upright sheet whatever the orientation:
// A4 gives paper id 9, width 2100 and length 2970, and landscape shows only in dmOrientation.
DeviceMode TPageSetupDialog::ReadDeviceMode() const {
    DeviceMode m;
    const QPageLayout layout = printer_->pageLayout();
    const QPageSize size = layout.pageSize();
    const QSizeF mm = size.size(QPageSize::Millimeter);  // portrait
    const std::optional<int> id = PaperIdOf(size.id());
    m.dmPaperSize = id.value_or(kUserPaper);
    m.dmPaperWidth = Nearest(mm.width() * 10);
    m.dmPaperLength = Nearest(mm.height() * 10);
    m.dmOrientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    // The scale lives in this object, not in the printer, and is carried along so that it survives
    // saving and loading.
    m.dmScale = scale_;
    m.dmCopies = printer_->copyCount();
    m.dmDefaultSource = binOf(printer_->paperSource());
    m.dmPrintQuality = printer_->resolution();
    m.dmColor = printer_->colorMode() == QPrinter::GrayScale ? 1 : 2;
    switch (printer_->duplex()) {
        case QPrinter::DuplexLongSide:
            m.dmDuplex = 2;
            break;
        case QPrinter::DuplexShortSide:
            m.dmDuplex = 3;
            break;
        // Covers no duplex as well as the automatic setting, so the latter comes back from a
        // profile as no duplex.
        default:
            m.dmDuplex = 1;
            break;
    }
    return m;
}

// The reverse of ReadDeviceMode. Apart from the scale, which is taken as it stands, a field
// outside its known range leaves the printer's setting alone, so the zeros readProfile fills in
// for missing ini values change nothing else.
void TPageSetupDialog::ApplyDeviceMode(const DeviceMode& m) {
    if (m.dmPaperSize == kUserPaper) {
        if (m.dmPaperWidth > 0 && m.dmPaperLength > 0) {
            // Tenths back to millimetres: 2100 becomes 210.0.
            printer_->setPageSize(
                QPageSize(QSizeF(m.dmPaperWidth / 10.0, m.dmPaperLength / 10.0), QPageSize::Millimeter));
        }
    } else if (std::optional<int> id = PageSizeIdOf(m.dmPaperSize)) {
        printer_->setPageSize(QPageSize(static_cast<QPageSize::PageSizeId>(*id)));
    }
    if (m.dmOrientation == 1 || m.dmOrientation == 2) {
        printer_->setPageOrientation(m.dmOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    scale_ = m.dmScale;
    if (m.dmCopies >= 1) {
        printer_->setCopyCount(m.dmCopies);
    }
    if (std::optional<QPrinter::PaperSource> source = sourceOf(m.dmDefaultSource)) {
        printer_->setPaperSource(*source);
    }
    if (m.dmPrintQuality > 0) {
        printer_->setResolution(m.dmPrintQuality);
    }
    if (m.dmColor == 1 || m.dmColor == 2) {
        printer_->setColorMode(m.dmColor == 1 ? QPrinter::GrayScale : QPrinter::Color);
    }
    if (m.dmDuplex >= 1 && m.dmDuplex <= 3) {
        static constexpr QPrinter::DuplexMode kDuplex[] = {QPrinter::DuplexNone, QPrinter::DuplexLongSide,
                                                           QPrinter::DuplexShortSide};
        // The stored values start at 1 and the table at 0: 2 picks the long side.
        printer_->setDuplex(kDuplex[m.dmDuplex - 1]);
    }
}

bool TPageSetupDialog::Execute() {
    if (noPrinter) {
        return false;
    }
    if (!printer_->isValid()) {
        platform::dialogs::error(QString(),
                                 QStringLiteral("No printers available in Windows.\rPlease exit from the application "
                                                "and use Control Panel in order to add printers."));
        return false;
    }
    // The answerer works on a copy, so its margins still have to pass the setters' checks below.
    Margins chosen = margins_;
    const bool confirmed = answerer() ? answerer()(*printer_, chosen, options_) : false;
    // Set again because the answerer may have changed the printer, and margins count from the
    // paper edge.
    printer_->setFullPage(true);
    // The margins are taken over whatever the answer, so an answerer that is cancelled must leave
    // its copy untouched.
    SetMarginLeft(chosen.left);
    SetMarginTop(chosen.top);
    SetMarginRight(chosen.right);
    SetMarginBottom(chosen.bottom);
    UpdateFactors();
    return confirmed;
}

void TPageSetupDialog::SaveSettings() {
    if (noPrinter) {
        return;
    }
    const QPrinterInfo info(*printer_);
    const bool pdf = printer_->outputFormat() == QPrinter::PdfFormat;
    const QString driver = pdf ? QString() : info.makeAndModel();
    // For a PDF the port entry holds the output file's name.
    const QString port = pdf ? printer_->outputFileName() : info.location();
    DeviceMode mode = ReadDeviceMode();
    Margins margins = margins_;
    const QString section = sectionName(iniSettings_);
    if (!iniFile_.isEmpty()) {
        widgets::TIniFile ini(iniFile_);
        ini.WriteString(section, QStringLiteral("device"), deviceName());
        ini.WriteString(section, QStringLiteral("driver"), driver);
        ini.WriteString(section, QStringLiteral("port"), port);
        for (int i = 0; i < 10; ++i) {
            ini.WriteString(section, QLatin1String(kModeNames[i]), QString::number(*modeField(mode, i)));
        }
        for (int i = 0; i < 4; ++i) {
            ini.WriteString(section, QLatin1String(kMarginNames[i]), QString::number(*marginField(margins, i)));
        }
        // Written after all other values, as the mark by which readProfile recognises a complete
        // profile.
        ini.WriteString(section, QStringLiteral("PrnParsSaved"), QStringLiteral("1"));
        ini.Flush();
        // With an ini file set, the registry is not touched.
        return;
    }
    std::optional<platform::registry::Key> key = platform::registry::Key::open(
        platform::registry::Root::CurrentUser, regString_ + QLatin1Char('\\') + section, true);
    // If the key cannot be opened, nothing is saved and no message appears.
    if (!key) {
        return;
    }
    key->writeString(QStringLiteral("device"), deviceName());
    key->writeString(QStringLiteral("driver"), driver);
    key->writeString(QStringLiteral("port"), port);
    for (int i = 0; i < 10; ++i) {
        key->writeInteger(QLatin1String(kModeNames[i]), *modeField(mode, i));
    }
    for (int i = 0; i < 4; ++i) {
        key->writeInteger(QLatin1String(kMarginNames[i]), *marginField(margins, i));
    }
    key->writeInteger(QStringLiteral("PrnParsSaved"), 1);
}

// Answers nothing when the profile is absent or not marked as saved. The two stores differ on
// gaps: the ini file fills in defaults, while the registry rejects the whole profile.
std::optional<TPageSetupDialog::Profile> TPageSetupDialog::readProfile(const QString& name) const {
    Profile p;
    const QString section = sectionName(name);
    if (!iniFile_.isEmpty()) {
        widgets::TIniFile ini(iniFile_);
        bool ok = false;
        // A missing mark reads as "0", and text that is no number fails the conversion; both mean
        // there is no profile.
        if (ini.ReadString(section, QStringLiteral("PrnParsSaved"), QStringLiteral("0")).toInt(&ok) == 0 || !ok) {
            return std::nullopt;
        }
        p.device = ini.ReadString(section, QStringLiteral("device"), {});
        p.driver = ini.ReadString(section, QStringLiteral("driver"), {});
        p.port = ini.ReadString(section, QStringLiteral("port"), {});
        auto readInt = [&](const char* value, int def) {
            bool good = false;
            const int v = ini.ReadString(section, QLatin1String(value), QString::number(def)).toInt(&good);
            // A damaged number counts like a missing one and gives the default.
            return good ? v : def;
        };
        for (int i = 0; i < 10; ++i) *modeField(p.mode, i) = readInt(kModeNames[i], 0);
        // Margins default to 25 mm, while the mode fields above default to 0.
        for (int i = 0; i < 4; ++i) *marginField(p.margins, i) = readInt(kMarginNames[i], 2500);
        return p;
    }
    const QString path = regString_ + QLatin1Char('\\') + section;
    if (!platform::registry::Key::exists(platform::registry::Root::CurrentUser, path)) {
        return std::nullopt;
    }
    std::optional<platform::registry::Key> key =
        platform::registry::Key::open(platform::registry::Root::CurrentUser, path, false);
    if (!key || key->readInteger(QStringLiteral("PrnParsSaved")).value_or(0) == 0) {
        return std::nullopt;
    }
    // Every value is read before any is applied: a profile missing one applies nothing.
    std::optional<QString> device = key->readString(QStringLiteral("device"));
    std::optional<QString> driver = key->readString(QStringLiteral("driver"));
    std::optional<QString> port = key->readString(QStringLiteral("port"));
    if (!device || !driver || !port) {
        return std::nullopt;
    }
    p.device = *device;
    p.driver = *driver;
    p.port = *port;
    // One loop over both name lists: 0..9 are the mode fields and 10..13 the margins, so i = 12
    // reads kMarginNames[2], "Top".
    for (int i = 0; i < 14; ++i) {
        std::optional<qint64> v = key->readInteger(QLatin1String(i < 10 ? kModeNames[i] : kMarginNames[i - 10]));
        if (!v) {
            return std::nullopt;
        }
        *(i < 10 ? modeField(p.mode, i) : marginField(p.margins, i - 10)) = static_cast<int>(*v);
    }
    return p;
}

void TPageSetupDialog::applyProfile(const Profile& p) {
    if (p.device == QLatin1String("PDF")) {
        printer_->setOutputFormat(QPrinter::PdfFormat);
        // The saved port is not used here; a name is made up only if the printer has none.
        nameFileOutput();
    } else if (!p.device.isEmpty() && !QPrinterInfo::printerInfo(p.device).isNull()) {
        // Reached only when the named printer is still installed; this leaves PDF output if it was
        // on.
        printer_->setOutputFormat(QPrinter::NativeFormat);
        printer_->setPrinterName(p.device);
    }
    // A printer that no longer exists leaves the current one; paper and margins still apply.
    ApplyDeviceMode(p.mode);
    printer_->setFullPage(true);
    // Negative margins are skipped, and the others must still pass the setter's minimum check.
    if (p.margins.left >= 0) SetMarginLeft(p.margins.left);
    if (p.margins.top >= 0) SetMarginTop(p.margins.top);
    if (p.margins.right >= 0) SetMarginRight(p.margins.right);
    if (p.margins.bottom >= 0) SetMarginBottom(p.margins.bottom);
    // Comes last, since the factors depend on the paper and resolution just applied.
    UpdateFactors();
}

void TPageSetupDialog::SetIniSettings(const QString& name) {
    if (noPrinter) {
        return;
    }
    // Remembered even when no such profile exists yet, so the next SaveSettings creates it under
    // this name.
    iniSettings_ = name;
    if (std::optional<Profile> p = readProfile(name)) {
        applyProfile(*p);
    }
}

void TPageSetupDialog::UpdateFactors() {
    if (noPrinter) {
        return;
    }
    const QPageLayout layout = printer_->pageLayout();
    const QRectF mm = layout.fullRect(QPageLayout::Millimeter);
    // The page in device pixels, unrounded, so that the factors are those of the resolution.
    const double dotsPerMm = printer_->resolution() / 25.4;
    // A zero or negative paper size keeps the factors in force.
    if (std::optional<Factors> f =
            ComputeFactors(mm.width() * dotsPerMm, mm.height() * dotsPerMm, mm.width(), mm.height())) {
        // Factors and paper size change together or not at all. For upright A4 the paper becomes
        // 21000 by 29700 hundredths of a millimetre.
        factors_ = *f;
        paperWidth_ = Nearest(mm.width() * 100);
        paperHeight_ = Nearest(mm.height() * 100);
    }
}

}  // namespace print
