/*
 * Tests the page setup object: its margins and options, the conversion from paper units to printer
 * pixels, and the saving and loading of named profiles. Lengths are in hundredths of a millimetre,
 * so 2500 is 25 mm. A profile lives either in the registry or in an INI file, and the tests write
 * one through SaveSettings or by hand, then load it by name into a new dialog. The setup dialog
 * itself is replaced by an answerer function, which the test restores afterwards.
 */
#include "reader/print/page_setup.h"

#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

namespace print {
namespace {

using platform::registry::Key;
using platform::registry::Root;

// A profile is a subkey of this one, named PrnSettings_ followed by the name given to
// SetIniSettings.
const QString kReg = QStringLiteral("\\Software\\OW\\printerProfiles");

// The left margin must be greater than its minimum, while the others tested here may equal theirs.
// With a minimum of 1000, setting 1000 leaves the left margin at 2500 but moves the top one to
// 1000. A refused value changes nothing.
TEST(PageSetup, MarginSettersTakeOnlyValuesTheMinimumAllows) {
    struct Case {
        const char* what;
        void (TPageSetupDialog::*setMin)(int);
        void (TPageSetupDialog::*set)(int);
        int (TPageSetupDialog::*get)() const;
        int value;
        int expected;
    };
    // Margins start at 2500, minimums are set to 1000 first.
    const Case cases[] = {
        {"left equal to its minimum", &TPageSetupDialog::SetMinMarginLeft, &TPageSetupDialog::SetMarginLeft,
         &TPageSetupDialog::MarginLeft, 1000, 2500},
        {"left above", &TPageSetupDialog::SetMinMarginLeft, &TPageSetupDialog::SetMarginLeft,
         &TPageSetupDialog::MarginLeft, 1001, 1001},
        {"top equal", &TPageSetupDialog::SetMinMarginTop, &TPageSetupDialog::SetMarginTop,
         &TPageSetupDialog::MarginTop, 1000, 1000},
        {"top below", &TPageSetupDialog::SetMinMarginTop, &TPageSetupDialog::SetMarginTop,
         &TPageSetupDialog::MarginTop, 999, 2500},
        {"right equal", &TPageSetupDialog::SetMinMarginRight, &TPageSetupDialog::SetMarginRight,
         &TPageSetupDialog::MarginRight, 1000, 1000},
        {"bottom below", &TPageSetupDialog::SetMinMarginBottom, &TPageSetupDialog::SetMarginBottom,
         &TPageSetupDialog::MarginBottom, 999, 2500},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so a refused value is seen against the starting 2500 and not
        // against an earlier case.
        TPageSetupDialog d;
        d.SetUpAsMainWindow();
        (d.*c.setMin)(1000);
        (d.*c.set)(c.value);
        EXPECT_EQ((d.*c.get)(), c.expected) << c.what;
    }
    // A minimum above its margin is refused.
    TPageSetupDialog d;
    d.SetUpAsMainWindow();
    // The top margin is 2500, so a minimum of 3000 would lie above it and the old minimum of 0
    // stays.
    d.SetMinMarginTop(3000);
    EXPECT_EQ(d.MinMarginTop(), 0);
}

TEST(PageSetup, OptionsExcludeTheirOpposites) {
    TPageSetupDialog d;
    EXPECT_EQ(d.Options(), poDefaultMinMargins | poMargins | poHundredthsOfMillimeters);
    // The old flags are still set when their opposites are added. The newly added flag wins:
    // poMinMargins replaces poDefaultMinMargins and poThousandthsOfInches replaces
    // poHundredthsOfMillimeters, while poMargins has no opposite here and stays.
    d.SetOptions(d.Options() | poMinMargins | poThousandthsOfInches);
    EXPECT_EQ(d.Options(), poMinMargins | poMargins | poThousandthsOfInches);
}

TEST(PageSetup, FactorsTurnHundredthsOfMillimetresIntoPrinterPixels) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(600);
    TPageSetupDialog d(&printer);
    // 25 mm at 600 dots per inch is 25 / 25.4 × 600 = 590.55 pixels, rounded to 591.
    EXPECT_EQ(Nearest(2500 * d.HorizontalFactor()), 591);
    EXPECT_EQ(Nearest(2500 * d.VerticalFactor()), 591);
    EXPECT_NEAR(d.PaperWidth(), 21000, 1);
    EXPECT_NEAR(d.PaperHeight(), 29700, 1);
}

TEST(PageSetup, NoFactorsFromAZeroOrNegativePaperSize) {
    // The arguments are the width and height in pixels, then in millimetres. A size that is zero
    // or negative gives an empty result instead of a division by it, so callers must test the
    // result before using it.
    EXPECT_FALSE(ComputeFactors(4960, 7016, 0, 297));
    EXPECT_FALSE(ComputeFactors(4960, 7016, 210, -1));
    EXPECT_FALSE(ComputeFactors(0, 7016, 210, 297));
    ASSERT_TRUE(ComputeFactors(4960, 7016, 210, 297));
    // The factor is pixels per hundredth of a millimetre: 210 mm is 21000 units, so 4960 / 21000
    // is about 0.236.
    EXPECT_NEAR(ComputeFactors(4960, 7016, 210, 297)->horizontal, 4960 / 21000.0, 1e-6);
}

TEST(PageSetup, HalvesRoundToEven) {
    // A half goes to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4. Code that expects
    // halves to go away from zero would be one off at 2.5 and -2.5.
    EXPECT_EQ(Nearest(2.5), 2);
    EXPECT_EQ(Nearest(3.5), 4);
    EXPECT_EQ(Nearest(-2.5), -2);
}

TEST(PageSetup, PaperIdsAndPageSizesMapBothWays) {
    // The ids are the Windows paper numbers that a profile stores as dmPaperSize. An id without a
    // page size gives an empty result, which lets loading tell an unknown paper from a real one.
    EXPECT_EQ(PaperIdOf(QPageSize::A4), 9);
    EXPECT_EQ(PaperIdOf(QPageSize::Letter), 1);
    EXPECT_EQ(PageSizeIdOf(11), QPageSize::A5);
    EXPECT_FALSE(PageSizeIdOf(9999));
}

// A printer set up away from the defaults, and the same read back.
void setUpSample(TPageSetupDialog& d) {
    // Comes first because it brings in the starting values, which the lines below then replace.
    d.SetUpAsMainWindow();
    d.Printer().setPageSize(QPageSize(QPageSize::A5));
    d.Printer().setPageOrientation(QPageLayout::Landscape);
    d.Printer().setCopyCount(3);
    // Four different margins, so that two sides swapped in saving or loading would be noticed.
    d.SetMarginLeft(1200);
    d.SetMarginTop(1300);
    d.SetMarginRight(1400);
    d.SetMarginBottom(1500);
}
void expectSample(TPageSetupDialog& d) {
    EXPECT_EQ(d.Printer().outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(d.Printer().pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(d.Printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(d.Printer().copyCount(), 3);
    EXPECT_EQ(d.MarginLeft(), 1200);
    EXPECT_EQ(d.MarginTop(), 1300);
    EXPECT_EQ(d.MarginRight(), 1400);
    EXPECT_EQ(d.MarginBottom(), 1500);
    // A5 is 148 × 210 mm, so on its side it is 21000 units wide; upright it would be 14800.
    EXPECT_NEAR(d.PaperWidth(), 21000, 1);  // landscape A5
}

TEST(PageSetup, ProfileSavedAndLoadedGivesTheSamePrinterPaperAndMargins) {
    // Runs once per store: an empty file name selects the registry, any other name that INI file.
    for (bool ini : {false, true}) {
        const QString file = ini ? testsupport::scratchDir() + QStringLiteral("/profiles.ini") : QString();
        {
            // This dialog is gone before the second one is made, so the values can reach the
            // second only through the store.
            TPageSetupDialog d;
            setUpSample(d);
            d.SetIniFile(file);
            d.SetIniSettings(QStringLiteral("PrinterSettings1"));
            d.SaveSettings();
        }
        TPageSetupDialog d;
        d.SetUpAsMainWindow();
        // The file has to be chosen before the profile is named, because SetIniSettings is also
        // what loads the profile; no separate load call follows.
        d.SetIniFile(file);
        d.SetIniSettings(QStringLiteral("PrinterSettings1"));
        SCOPED_TRACE(ini ? "INI" : "registry");
        expectSample(d);
    }
    // Looks at the raw values that the registry round left behind, since other code depends on
    // these names: 11 is the A5 paper of setUpSample, and PrnParsSaved marks a finished save.
    std::optional<Key> key = Key::open(Root::CurrentUser, kReg + QStringLiteral("\\PrnSettings_PrinterSettings1"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->readString(QStringLiteral("device")), QStringLiteral("PDF"));
    EXPECT_EQ(key->readInteger(QStringLiteral("dmPaperSize")), 11);
    EXPECT_EQ(key->readInteger(QStringLiteral("PrnParsSaved")), 1);
}

// Writes a complete registry profile of an A5 landscape page with 10 mm margins.
void writeProfile(const QString& name, const QString& device) {
    std::optional<Key> key = Key::open(Root::CurrentUser, kReg + QStringLiteral("\\PrnSettings_") + name, true);
    // ASSERT_TRUE returns only from this helper, which must be void for it; the calling test goes
    // on with the failure recorded.
    ASSERT_TRUE(key);
    key->writeString(QStringLiteral("device"), device);
    key->writeString(QStringLiteral("driver"), QStringLiteral("x"));
    key->writeString(QStringLiteral("port"), QStringLiteral("y"));
    const std::pair<const char*, int> values[] = {
        {"dmPaperSize", 11}, {"dmPaperLength", 0}, {"dmPaperWidth", 0},     {"dmOrientation", 2},
        {"dmScale", 100},    {"dmCopies", 1},      {"dmDefaultSource", 7}, {"dmPrintQuality", 600},
        {"dmColor", 2},      {"dmDuplex", 1},      {"Left", 1000},          {"Right", 1000},
        {"Top", 1000},       {"Bottom", 1000},     {"PrnParsSaved", 1}};
    for (auto [n, v] : values) key->writeInteger(QLatin1String(n), v);
}

TEST(PageSetup, IncompleteOrUnsavedRegistryProfilesApplyNothing) {
    writeProfile(QStringLiteral("Unsaved"), QStringLiteral("PDF"));
    // Both profiles start complete and lose a single value, here the mark of a finished save and
    // below one margin. Either gap is enough to refuse the whole registry profile.
    Key::open(Root::CurrentUser, kReg + QStringLiteral("\\PrnSettings_Unsaved"))->removeValue(QStringLiteral("PrnParsSaved"));
    writeProfile(QStringLiteral("Partial"), QStringLiteral("PDF"));
    Key::open(Root::CurrentUser, kReg + QStringLiteral("\\PrnSettings_Partial"))->removeValue(QStringLiteral("Top"));
    for (const QString& name : {QStringLiteral("Unsaved"), QStringLiteral("Partial")}) {
        TPageSetupDialog d;
        d.SetUpAsMainWindow();
        d.SetIniSettings(name);
        // The name is kept even though nothing was applied.
        EXPECT_EQ(d.IniSettings(), name);
        // The profiles say A5 landscape with margins of 1000, so A4, portrait and 2500 show that
        // not even the values present were taken.
        EXPECT_EQ(d.Printer().pageLayout().pageSize().id(), QPageSize::A4) << name.toStdString();
        EXPECT_EQ(d.Printer().pageLayout().orientation(), QPageLayout::Portrait);
        EXPECT_EQ(d.MarginLeft(), 2500);
        EXPECT_EQ(d.MarginTop(), 2500);
    }
}

TEST(PageSetup, AVanishedPrinterKeepsTheCurrentOneAndAppliesPaperAndMargins) {
    // The device name matches no installed printer; the rest of the profile is complete.
    writeProfile(QStringLiteral("Gone"), QStringLiteral("Printer that was removed"));
    TPageSetupDialog d;
    d.SetUpAsMainWindow();
    const QString before = d.Printer().printerName();
    const auto format = d.Printer().outputFormat();
    d.SetIniSettings(QStringLiteral("Gone"));
    EXPECT_EQ(d.Printer().printerName(), before);
    EXPECT_EQ(d.Printer().outputFormat(), format);
    // The paper and margins of the profile still apply, on the printer that was already chosen.
    EXPECT_EQ(d.Printer().pageLayout().pageSize().id(), QPageSize::A5);
    EXPECT_EQ(d.MarginLeft(), 1000);
}

TEST(PageSetup, BadValuesInAnIniProfileAreIgnoredAndTheRestApplies) {
    const QString file = testsupport::scratchDir() + QStringLiteral("/bad.ini");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Unknown paper id, copies 0, a negative margin; missing values take 0 and 2500.
        f.write("[PrnSettings_Bad]\ndevice=PDF\ndmPaperSize=4711\ndmOrientation=2\ndmCopies=0\n"
                "Left=-300\nTop=1700\nPrnParsSaved=1\n");
    }
    TPageSetupDialog d;
    d.SetUpAsMainWindow();
    // Set to 2 before loading so that an ignored count is told apart from one reset to 1.
    d.Printer().setCopyCount(2);
    d.SetIniFile(file);
    d.SetIniSettings(QStringLiteral("Bad"));
    EXPECT_EQ(d.Printer().pageLayout().pageSize().id(), QPageSize::A4);
    // The orientation is taken although the paper id beside it is unknown: unlike a registry
    // profile, an INI profile is judged value by value.
    EXPECT_EQ(d.Printer().pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(d.Printer().copyCount(), 2);
    // The file's -300 is refused, which leaves 2500. Right, checked below, is absent from the file
    // and ends at the same value.
    EXPECT_EQ(d.MarginLeft(), 2500);
    EXPECT_EQ(d.MarginTop(), 1700);
    EXPECT_EQ(d.MarginRight(), 2500);
}

TEST(PageSetup, ExecuteTakesTheMarginsBackThroughTheSetters) {
    // The answerer changes the printer and the margins in place. The margins are in the order
    // left, top, right, bottom, and returning true stands for OK.
    PageSetupAnswerer previous = SetPageSetupAnswerer([](QPrinter& printer, Margins& m, TPageOptions) {
        printer.setPageSize(QPageSize(QPageSize::Letter));
        m = {0, 500, 600, 700};
        return true;
    });
    TPageSetupDialog d;
    d.SetUpAsMainWindow();
    EXPECT_TRUE(d.Execute());
    SetPageSetupAnswerer(previous);
    EXPECT_EQ(d.MarginLeft(), 2500);  // not above its minimum 0
    EXPECT_EQ(d.MarginTop(), 500);
    EXPECT_EQ(d.MarginBottom(), 700);
    // Letter is 215.9 mm wide, so the paper size was read again after the dialog; the A4 it
    // started with would give 21000.
    EXPECT_NEAR(d.PaperWidth(), 21590, 1);
}

}  // namespace
}  // namespace print
