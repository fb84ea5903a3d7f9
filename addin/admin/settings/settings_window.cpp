/*
 * Shows the personal settings on four pages and stores them in the registry and in the add-in
 * state. Form_Load() and Form_Activate() fill the controls from modRegistry(); the page handlers
 * then change the controls, except that a picked colour also goes into the state at once. Saving
 * checks the folder, writes the registry through writeAll(), copies the controls into the state
 * and reloads with LoadPersonalSettings(), in that order, and stops at the first step that fails.
 * The window opens either for a first run, with its Cancel button disabled, or from
 * ShowPersonalSettings().
 */
#include "addin/admin/settings/settings_window.h"

#include "addin/admin/settings/admin_controls.h"
#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/colors.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "platform/dialogs/dialogs.h"
#include "platform/registry/registry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <optional>
#include <vector>

namespace addin {
namespace {

using platform::registry::Key;
using platform::registry::Root;

// String ids for the page buttons, index for index with kPageTags; 0 keeps the designed caption,
// here "Fax".
constexpr int kPageButtonCaptions[4] = {483, 481, 0, 482};
const char* const kPageTags[4] = {"Colors", "Misc", "Fax", "Dirs"};
// This order is shared by viewColors_, the state pointers in PickViewColor() and the captions of
// the colour page: text then background, normal then edit. Changing it in one place would swap
// colours.
const char* const kColorTags[4] = {"ForeGroundNormal", "BackGroundNormal", "ForeGroundEdit", "BackGroundEdit"};

// With id 0 the label gets no "Tag" property, as with "Start" on the fax page.
QLabel* captionLabel(const QString& designed, int stringId, QWidget* parent) {
    auto* label = new QLabel(designed, parent);
    if (stringId > 0) label->setProperty("Tag", QStringLiteral("LBL_%1").arg(stringId));
    return label;
}

// One Yes/No pair on its own row, exclusive within the pair only.
std::pair<QRadioButton*, QRadioButton*> yesNoRow(QGridLayout* grid, int row, const QString& caption, int stringId,
                                                 const QString& name, QWidget* page) {
    grid->addWidget(captionLabel(caption, stringId, page), row, 0);
    auto* yes = new QRadioButton(QStringLiteral("Yes"), page);
    auto* no = new QRadioButton(QStringLiteral("No"), page);
    yes->setObjectName(name + "_Yes");
    no->setObjectName(name + "_No");
    yes->setProperty("Tag", "LBL_319");
    no->setProperty("Tag", "LBL_320");
    // Radio buttons with one parent exclude each other, so without a group of its own each pair
    // would clear the choice of the others on the page. The page owns the group.
    auto* group = new QButtonGroup(page);
    group->addButton(yes);
    group->addButton(no);
    grid->addWidget(yes, row, 1);
    grid->addWidget(no, row, 2);
    return {yes, no};
}

// Exactly "Yes" selects Yes; an empty value, "yes" or other text selects No. Checking one button
// is enough, as the group clears its partner.
void choose(QRadioButton* yes, QRadioButton* no, const QString& setting) {
    (setting == QLatin1String("Yes") ? yes : no)->setChecked(true);
}

QString yesNo(const QRadioButton* yes) {
    return yes->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No");
}

// The background shows because the constructor turns on autoFillBackground for the samples; a
// label does not paint its Window colour otherwise.
void paintSample(QLabel* sample, qint32 fore, qint32 back) {
    QPalette palette = sample->palette();
    palette.setColor(QPalette::WindowText, colorFromStored(fore));
    palette.setColor(QPalette::Window, colorFromStored(back));
    sample->setPalette(palette);
}

struct Write {
    QString subKey;
    QString name;
    QString value;
};

}  // namespace

// writeValue is the writer that writeAll() uses for the new values. Restoring after a failure
// calls SetRegistryValue() directly, so a different writer put here does not take part in the
// restore.
frmSettings::frmSettings(QWidget* parent) : AddinForm(parent), writeValue(&SetRegistryValue) {
    setObjectName("frmSettings");
    setProperty("Tag", "EDITREGISTRY");
    setWindowTitle(QStringLiteral("Personal settings"));

    auto* outer = new QVBoxLayout(this);
    auto* middle = new QHBoxLayout;
    outer->addLayout(middle);
    auto* menu = new QVBoxLayout;
    middle->addLayout(menu);
    pages = new QStackedWidget(this);
    middle->addWidget(pages, 1);
    const char* const designed[4] = {"Colors", "Miscell.", "Fax", "Folders"};
    for (int i = 0; i < 4; ++i) {
        cmdMenu[size_t(i)] = new QPushButton(QString::fromLatin1(designed[i]), this);
        cmdMenu[size_t(i)]->setObjectName("cmdMenu");
        cmdMenu[size_t(i)]->setProperty("Index", i);
        cmdMenu[size_t(i)]->setProperty("Tag", kPageTags[i]);
        cmdMenu[size_t(i)]->setAutoDefault(false);
        menu->addWidget(cmdMenu[size_t(i)]);
        // The index is captured by value, since the loop variable is gone when the click arrives.
        connect(cmdMenu[size_t(i)], &QPushButton::clicked, this, [this, i] { guarded([&] { cmdMenu_Click(i); }); });
        SelScreen[size_t(i)] = new QWidget(pages);
        SelScreen[size_t(i)]->setObjectName("SelScreen");
        SelScreen[size_t(i)]->setProperty("Index", i);
        pages->addWidget(SelScreen[size_t(i)]);
    }
    menu->addStretch();

    auto commandButton = [this](const QString& tag, QWidget* page) {
        // The index is the number of buttons made so far: the colour page gets 0 to 3, the folder
        // page 4 and 5. The blocks below therefore have to stay in this order for the indexes to
        // hold.
        QPushButton* button = chooseButton(page, tag, int(Command1.size()));
        Command1.append(button);
        connect(button, &QPushButton::clicked, this, [this, tag] { guarded([&] { Command1_Click(tag); }); });
        return button;
    };

    // Colors: a sample of each pair above the buttons that change its two colours.
    {
        auto* grid = new QGridLayout(SelScreen[0]);
        const char* const samples[2] = {"Normal field", "Field with the focus"};
        const char* const rows[4] = {"Text colour normal", "Background colour normal", "Text colour edit",
                                     "Background colour edit"};
        int row = 0;
        for (int pair = 0; pair < 2; ++pair) {
            QLabel*& sample = txt_ViewColor[size_t(pair)];
            sample = new QLabel(QString::fromLatin1(samples[pair]), SelScreen[0]);
            sample->setObjectName("txt_ViewColor");
            sample->setProperty("Index", pair);
            sample->setAutoFillBackground(true);
            sample->setFrameShape(QFrame::Panel);
            sample->setFrameShadow(QFrame::Sunken);
            sample->setMinimumHeight(24);
            grid->addWidget(sample, row++, 0, 1, 2);
            for (int k = 0; k < 2; ++k) {
                // Pair 1 with k 0 gives 2, which picks "Text colour edit", string 168 and the tag
                // "ForeGroundEdit".
                const int which = pair * 2 + k;
                grid->addWidget(captionLabel(QString::fromLatin1(rows[which]), 166 + which, SelScreen[0]), row, 0);
                grid->addWidget(commandButton(QString::fromLatin1(kColorTags[which]), SelScreen[0]), row++, 1);
            }
        }
        grid->setRowStretch(row, 1);
    }

    // Misc: four switches.
    {
        auto* grid = new QGridLayout(SelScreen[1]);
        std::tie(opt_Yes, opt_No) = yesNoRow(grid, 0, "Fast lookup in lists", 313, "opt", SelScreen[1]);
        std::tie(opt_S_Yes, opt_S_No) = yesNoRow(grid, 1, "Safety on", 314, "opt_S", SelScreen[1]);
        std::tie(opt_Screen_Yes, opt_Screen_No) = yesNoRow(grid, 2, "Startup screen", 318, "opt_Screen", SelScreen[1]);
        std::tie(opt_Animation_Yes, opt_Animation_No) =
            yesNoRow(grid, 3, "Animation", 363, "opt_Animation", SelScreen[1]);
        grid->setRowStretch(4, 1);
        grid->setColumnStretch(3, 1);
    }

    // Fax: the modem switch, the dialling prefix and the sending window.
    {
        auto* grid = new QGridLayout(SelScreen[2]);
        std::tie(opt_Fax_Yes, opt_Fax_No) = yesNoRow(grid, 0, "Faxmodem present", 317, "opt_Fax", SelScreen[2]);
        lbl_Prefix = captionLabel("Prefix for dial", 316, SelScreen[2]);
        lbl_Prefix->setObjectName("lbl_Prefix");
        txt_Prefix = new QLineEdit(SelScreen[2]);
        txt_Prefix->setObjectName("txt_Prefix");
        grid->addWidget(lbl_Prefix, 1, 0);
        grid->addWidget(txt_Prefix, 1, 1, 1, 4);
        chk_Schedule = new QCheckBox(QStringLiteral("Schedule faxes"), SelScreen[2]);
        chk_Schedule->setObjectName("chk_Schedule");
        chk_Schedule->setProperty("Tag", "LBL_460");
        grid->addWidget(chk_Schedule, 2, 0, 1, 5);
        Label2[0] = captionLabel("Hours", 461, SelScreen[2]);
        Label2[1] = captionLabel("Minutes", 462, SelScreen[2]);
        grid->addWidget(Label2[0], 3, 1, 1, 2);
        grid->addWidget(Label2[1], 3, 3, 1, 2);
        Label1[1] = captionLabel("Start", 0, SelScreen[2]);
        Label1[2] = captionLabel("End", 463, SelScreen[2]);
        // Round 0 makes the start and round 1 the end of the window; their labels sit at Label1[1]
        // and Label1[2], hence the i + 1.
        for (int i = 0; i < 2; ++i) {
            Label2[size_t(i)]->setObjectName("Label2");
            Label2[size_t(i)]->setProperty("Index", i);
            Label1[size_t(i + 1)]->setObjectName("Label1");
            Label1[size_t(i + 1)]->setProperty("Index", i + 1);
            // Makes one field and its scroll bar and stores both through the reference parameters.
            // It captures i by reference, which holds because it is called within the same round.
            auto makeTime = [&](const char* name, int maximum, QLineEdit*& text, QScrollBar*& scroll) {
                text = new QLineEdit(SelScreen[2]);
                text->setObjectName(name);
                text->setProperty("Index", i);
                text->setReadOnly(true);  // the scroll bar bounds the value
                text->setFixedWidth(36);
                scroll = new QScrollBar(Qt::Horizontal, SelScreen[2]);
                scroll->setObjectName(QString::fromLatin1(name).replace("Text", "Scroll"));
                scroll->setProperty("Index", i);
                scroll->setRange(0, maximum);
                scroll->setMinimumWidth(70);
                connect(scroll, &QScrollBar::valueChanged, text,
                        [text](int value) { text->setText(QString::number(value)); });
            };
            makeTime("TextHours", 23, TextHours[size_t(i)], ScrollHours[size_t(i)]);
            makeTime("TextMinutes", 59, TextMinutes[size_t(i)], ScrollMinutes[size_t(i)]);
            grid->addWidget(Label1[size_t(i + 1)], 4 + i, 0);
            grid->addWidget(TextHours[size_t(i)], 4 + i, 1);
            grid->addWidget(ScrollHours[size_t(i)], 4 + i, 2);
            grid->addWidget(TextMinutes[size_t(i)], 4 + i, 3);
            grid->addWidget(ScrollMinutes[size_t(i)], 4 + i, 4);
        }
        grid->setRowStretch(6, 1);
        // Listening to the Yes button alone is enough: choosing No unchecks it, which toggles it
        // as well.
        connect(opt_Fax_Yes, &QRadioButton::toggled, this,
                [this] { guarded([&] { ShowFaxControls(opt_Fax_Yes->isChecked()); }); });
        connect(chk_Schedule, &QCheckBox::toggled, this, [this] { guarded([&] { chk_Schedule_Click(); }); });
    }

    // Dirs: the personal work folder and the dialog title, each chosen through a button.
    {
        auto* grid = new QGridLayout(SelScreen[3]);
        // 4 and 6 are positions in lbl_Path that the other methods use directly; they are not the
        // indexes of the buttons, which are 4 and 5.
        const std::pair<int, const char*> rows[2] = {{4, "PersonalDocuments"}, {6, "PersonalDialogTitle"}};
        const std::pair<const char*, int> captions[2] = {{"Personal work-environment", 349}, {"Title dialogs", 312}};
        for (int r = 0; r < 2; ++r) {
            const int index = rows[r].first;
            grid->addWidget(captionLabel(QString::fromLatin1(captions[r].first), captions[r].second, SelScreen[3]),
                            r * 2, 0, 1, 2);
            QLabel*& path = lbl_Path[size_t(index)];
            path = valuePanel(SelScreen[3], "lbl_Path", 220);
            path->setProperty("Index", index);
            grid->addWidget(path, r * 2 + 1, 0);
            grid->addWidget(commandButton(QString::fromLatin1(rows[r].second), SelScreen[3]), r * 2 + 1, 1);
        }
        grid->setRowStretch(4, 1);
    }

    const SaveCancelButtons buttons = addSaveCancelRow(outer, this);
    cmd_Update_Settings = buttons.save;
    cmdCancel = buttons.cancel;
    connect(cmd_Update_Settings, &QPushButton::clicked, this,
            [this] { guarded([&] { cmd_Update_Settings_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { guarded([&] { cmdCancel_Click(); }); });
    // Measured last, when the pages and buttons are in the layout, then fixed at no less than 480
    // by 280.
    setFixedSize(sizeHint().expandedTo(QSize(480, 280)));
}

void frmSettings::Form_Load() {
    // bln_First_Time has to be set before the window loads, since it decides here and at the end.
    if (!bln_First_Time) SetupForm(this);
    const ModRegistry& reg = modRegistry();
    paintSample(txt_ViewColor[0], reg.NormalForeColor, reg.NormalBackColor);
    paintSample(txt_ViewColor[1], reg.EditForeColor, reg.EditBackColor);
    lbl_Path[6]->setText(reg.PersonalTitle);
    lbl_Path[4]->setText(reg.PersonalFolder);
    txt_Prefix->setText(reg.FaxPrefix);
    // Set by hand as well as through the bars: a new bar stands at 0, and setting it to 0 emits no
    // valueChanged, so a start hour of 0 would leave the field blank.
    TextHours[0]->setText(QString::number(reg.FaxWindow.StartHour));
    TextHours[1]->setText(QString::number(reg.FaxWindow.EndHour));
    TextMinutes[0]->setText(QString::number(reg.FaxWindow.StartMinute));
    TextMinutes[1]->setText(QString::number(reg.FaxWindow.EndMinute));
    ScrollHours[0]->setValue(reg.FaxWindow.StartHour);
    ScrollHours[1]->setValue(reg.FaxWindow.EndHour);
    ScrollMinutes[0]->setValue(reg.FaxWindow.StartMinute);
    ScrollMinutes[1]->setValue(reg.FaxWindow.EndMinute);
    // The samples show the colours the pickers start from.
    viewColors_ = {reg.NormalForeColor, reg.NormalBackColor, reg.EditForeColor, reg.EditBackColor};
    if (bln_First_Time) cmdCancel->setEnabled(false);
}

void frmSettings::Form_Activate() {
    for (int i = 0; i < 4; ++i) {
        if (kPageButtonCaptions[i] > 0) cmdMenu[size_t(i)]->setText(LoadResString(kPageButtonCaptions[i]));
    }
    const ModRegistry& reg = modRegistry();
    choose(opt_Fax_Yes, opt_Fax_No, reg.FaxInstalled);
    choose(opt_Screen_Yes, opt_Screen_No, reg.ShowSplash);
    choose(opt_Yes, opt_No, reg.FastLookupOn);
    choose(opt_S_Yes, opt_S_No, reg.SafetyOn);
    choose(opt_Animation_Yes, opt_Animation_No, reg.AnimationOn);
    chk_Schedule->setChecked(reg.FaxSchedule == QLatin1String("Yes"));
    // Only the fax service of the NT family sends in a time window.
    if (!publieken().IsWindowsNT) {
        // Unchecking matters as well as disabling, because ShowFaxControls() goes by the check
        // mark and would otherwise show the time fields.
        chk_Schedule->setChecked(false);
        chk_Schedule->setEnabled(false);
    }
    // Called even though the toggles above may have done it: with the fax off from the start the
    // Yes button does not toggle, and checking the schedule box shows the time controls. With
    // FaxInstalled "No" and FaxSchedule "Yes" this line hides them again.
    ShowFaxControls(opt_Fax_Yes->isChecked());
    bln_Color_Changed = false;
}

void frmSettings::Form_Unload() {
    AnimateClose(this);
}

void frmSettings::cmdMenu_Click(int index) {
    if (index < 0 || index > 3) return;
    const QString tag = cmdMenu[size_t(index)]->property("Tag").toString();
    for (int i = 0; i < 4; ++i) {
        if (tag == QLatin1String(kPageTags[i])) pages->setCurrentWidget(SelScreen[size_t(i)]);
    }
}

void frmSettings::Command1_Click(const QString& tag) {
    for (int which = 1; which <= 4; ++which) {
        if (tag == QLatin1String(kColorTags[which - 1])) {
            // which counts from 1 here and in PickViewColor(), so "BackGroundNormal" is 2.
            PickViewColor(which);
            bln_Color_Changed = true;
            return;
        }
    }
    if (tag == QLatin1String("PersonalDocuments")) {
        const QString folder = BrowseForFolder(false, QString(), LoadResString(348), this);
        // An empty result keeps the folder shown; the choice reaches the state and the registry on
        // saving.
        if (!folder.isEmpty()) lbl_Path[4]->setText(folder);
    } else if (tag == QLatin1String("PersonalDialogTitle")) {
        const QString current = modRegistry().PersonalTitle;
        const std::optional<QString> answer = platform::dialogs::promptText(current, LoadResString(220), current);
        // No answer or one of blanks keeps the title. The trimmed text serves the test only: the
        // title is kept as typed.
        if (answer && !answer->trimmed().isEmpty()) lbl_Path[6]->setText(*answer);
    }
}

// The chosen colour is in use at once (the add-in state), before the window is saved;
// only saving writes it to the registry.
void frmSettings::PickViewColor(int which) {
    ModRegistry& reg = modRegistry();
    // Pointers into the live state, so the assignment below changes it directly; which = 3 reaches
    // EditForeColor.
    qint32* const stateColors[4] = {&reg.NormalForeColor, &reg.NormalBackColor, &reg.EditForeColor, &reg.EditBackColor};
    qint32 colour = *stateColors[which - 1];
    // colour goes in as the starting value and comes back as the choice; on cancel nothing has
    // been assigned yet.
    if (!colorDialog_.VBChooseColor(colour, true, false, false)) return;  // cancelled
    *stateColors[which - 1] = colour;
    viewColors_[size_t(which - 1)] = colour;
    paintSample(txt_ViewColor[0], viewColors_[0], viewColors_[1]);
    paintSample(txt_ViewColor[1], viewColors_[2], viewColors_[3]);
}

void frmSettings::ShowFaxControls(bool visible) {
    txt_Prefix->setVisible(visible);
    lbl_Prefix->setVisible(visible);
    chk_Schedule->setVisible(visible);
    // The time fields need both switches. The schedule box keeps its mark while hidden, so turning
    // the fax back on brings the fields back as they were.
    showScheduleControls(visible && chk_Schedule->isChecked());
}

void frmSettings::chk_Schedule_Click() {
    showScheduleControls(chk_Schedule->isChecked());
}

void frmSettings::showScheduleControls(bool visible) {
    for (size_t i = 0; i < 2; ++i) {
        for (QWidget* control : {static_cast<QWidget*>(TextHours[i]), static_cast<QWidget*>(TextMinutes[i]),
                                 static_cast<QWidget*>(ScrollHours[i]), static_cast<QWidget*>(ScrollMinutes[i]),
                                 static_cast<QWidget*>(Label2[i]), static_cast<QWidget*>(Label1[i + 1])}) {
            control->setVisible(visible);
        }
    }
}

// Writes every value in its order. When a write fails, the values already written get
// back what they held (or go again when they were absent), the user is told which value
// could not be stored, and false comes back.
bool frmSettings::writeAll() {
    // The save handler tests the same two conditions when it fills the state; the two have to
    // agree, or registry and state would differ.
    const bool schedule = publieken().IsWindowsNT && chk_Schedule->isChecked();
    std::vector<Write> writes = {
        {"Colors", "Personal_Normal_ForegroundColor", QString::number(viewColors_[0])},
        {"Colors", "Personal_Normal_BackgroundColor", QString::number(viewColors_[1])},
        {"Colors", "Personal_Edit_ForegroundColor", QString::number(viewColors_[2])},
        {"Colors", "Personal_Edit_BackgroundColor", QString::number(viewColors_[3])},
        {"Colors", "Personal_Animation", yesNo(opt_Animation_Yes)},
        {"Dirs", "Personal_Environment", lbl_Path[4]->text()},
        {"Misc", "Personal_Fastlookup_In_Lists", yesNo(opt_Yes)},
        {"Misc", "Personal_safety_On", yesNo(opt_S_Yes)},
        {"Misc", "Personal_Dialog_Title", lbl_Path[6]->text()},
        {"Misc", "Personal_Show_Screen", yesNo(opt_Screen_Yes)},
        {"Fax", "Personal_Fax_Installed", yesNo(opt_Fax_Yes)},
        {"Fax", "Personal_Fax_Prefix", txt_Prefix->text()},
    };
    // Without a schedule the four times are left as they stand in the registry, not cleared.
    if (schedule) {
        writes.push_back({"Fax", "Personal_Fax_Start_Hour", QString::number(ScrollHours[0]->value())});
        writes.push_back({"Fax", "Personal_Fax_End_Hour", QString::number(ScrollHours[1]->value())});
        writes.push_back({"Fax", "Personal_Fax_Start_Minute", QString::number(ScrollMinutes[0]->value())});
        writes.push_back({"Fax", "Personal_Fax_End_Minute", QString::number(ScrollMinutes[1]->value())});
    }
    // Written last, so "Yes" is stored only after the times it refers to.
    writes.push_back({"Fax", "Personal_Fax_Schedule", schedule ? "Yes" : "No"});

    // Read in full before the first write, and index for index with writes. An empty entry means
    // the value was absent or its key could not be opened.
    std::vector<std::optional<QString>> before;
    before.reserve(writes.size());
    for (const Write& write : writes) {
        const auto key = Key::open(Root::CurrentUser, QString(kSettingsKey) + write.subKey);
        before.push_back(key ? key->readString(write.name) : std::nullopt);
    }
    for (size_t i = 0; i < writes.size(); ++i) {
        const QString keyPath = QString(kSettingsKey) + writes[i].subKey;
        if (writeValue(keyPath, writes[i].name, writes[i].value)) continue;
        // Starts at the value before the failed one and runs back to 0: a failure at i = 2
        // restores 1, then 0, and at i = 0 the loop does nothing. The decrement sits in the
        // condition because size_t cannot go below zero.
        for (size_t k = i; k-- > 0;) {
            const QString earlier = QString(kSettingsKey) + writes[k].subKey;
            if (before[k]) {
                SetRegistryValue(earlier, writes[k].name, *before[k]);
            } else if (auto key = Key::open(Root::CurrentUser, earlier)) {
                // The value did not exist before this save, so setting it to an empty text would
                // not bring the old state back.
                key->removeValue(writes[k].name);
            }
        }
        platform::dialogs::error(messageTitle(), QStringLiteral("The setting %1 could not be stored under "
                                                                "HKEY_CURRENT_USER\\%2: the registry cannot be "
                                                                "written.\r\nNothing was changed.")
                                                     .arg(writes[i].name, keyPath));
        return false;
    }
    return true;
}

void frmSettings::cmd_Update_Settings_Click() {
    // The folder shown is the folder that will be used: one that cannot be used is said
    // so here, with nothing written, and the Folders page comes to the front to choose
    // another (saving it anyway would only fail the reload and ask again).
    const QString folder = lbl_Path[4]->text();
    // The result is the reason the folder cannot be used, and empty when it can.
    if (const QString why = PreparePersonalFolder(folder); !why.isEmpty()) {
        cmdMenu_Click(3);
        platform::dialogs::error(
            messageTitle(),
            QStringLiteral("%1 cannot be your personal work-environment: %2.\r\nChoose a folder with the "
                           "\"...\" button beside it.")
                .arg("\"" + folder + "\"", why));
        return;
    }
    if (!writeAll()) return;  // the window stays open, the add-in state as it was
    ModRegistry& reg = modRegistry();
    // Reached only after the whole list was written; the colours may already stand here from
    // PickViewColor().
    reg.NormalForeColor = viewColors_[0];
    reg.NormalBackColor = viewColors_[1];
    reg.EditForeColor = viewColors_[2];
    reg.EditBackColor = viewColors_[3];
    reg.PersonalFolder = lbl_Path[4]->text();
    reg.PersonalTitle = lbl_Path[6]->text();
    reg.FastLookupOn = yesNo(opt_Yes);
    reg.SafetyOn = yesNo(opt_S_Yes);
    reg.FaxInstalled = yesNo(opt_Fax_Yes);
    reg.FaxPrefix = txt_Prefix->text();
    reg.ShowSplash = yesNo(opt_Screen_Yes);
    reg.AnimationOn = yesNo(opt_Animation_Yes);
    if (publieken().IsWindowsNT && chk_Schedule->isChecked()) {
        reg.FaxWindow.StartHour = qint16(ScrollHours[0]->value());
        reg.FaxWindow.EndHour = qint16(ScrollHours[1]->value());
        reg.FaxWindow.StartMinute = qint16(ScrollMinutes[0]->value());
        reg.FaxWindow.EndMinute = qint16(ScrollMinutes[1]->value());
        reg.FaxSchedule = "Yes";
    } else {
        reg.FaxSchedule = "No";
    }
    // By now registry and state hold the new values. When the reload fails the window stays open
    // after a message, so another choice can be made and saved.
    if (!LoadPersonalSettings()) {
        ShowTimedMessage(2000, 217, 219, 0, 0, {});
        return;
    }
    // A first run ends with the window unloaded. Otherwise it is only hidden:
    // ShowPersonalSettings() still has to read bln_Color_Changed and then unloads it itself.
    if (bln_First_Time) {
        Unload();
    } else {
        AnimateClose(this);
        Hide();
    }
}

void frmSettings::cmdCancel_Click() {
    Unload();
}

void frmSettings::showFirstTime() {
    frmSettings window;
    // Set before ShowModal(), because loading the form already looks at the flag.
    window.bln_First_Time = true;
    window.ShowModal();
}

bool ShowPersonalSettings(QWidget* parent) {
    frmSettings window(parent);
    window.ShowModal();
    // Read before Unload(). The answer can be true after Cancel as well, since a picked colour
    // enters the state without saving.
    const bool changed = window.bln_Color_Changed;
    window.Unload();
    return changed;
}

}  // namespace addin
