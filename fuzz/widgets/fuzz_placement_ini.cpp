// Reads a window placement and stored properties (numbers, texts, a list with its
// count) from an INI file of arbitrary bytes onto a form.

#include "reader/widgets/ini_file.h"
#include "reader/widgets/placement_io.h"
#include "reader/widgets/props_store.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstddef>
#include <cstdint>

namespace {

// Q_OBJECT in a .cpp file needs the moc include at the end of the file. MEMBER lets the property
// system read and write the fields directly, so no setter filters what the store assigns.
class Panel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(bool Checked MEMBER Checked)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(QStringList Lines MEMBER Lines)

public:
    using QWidget::QWidget;
    int Count = 0;
    QString Caption;
    bool Checked = false;
    double Ratio = 0;
    QStringList Lines;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "fuzz_placement_ini";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Has to be set before the constructor runs, which is when Qt picks its platform plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("placement.ini"));
    {
        // The inner scope closes the file, flushing its bytes to disk before the readers open the
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QWidget form;
    form.setObjectName(QStringLiteral("TMainForm"));
    // The form owns the panel and deletes it when the call returns.
    auto* panel = new Panel(&form);
    panel->setObjectName(QStringLiteral("Panel1"));

    // Fixed figures keep a result independent of the machine's real screen.
    widgets::ScreenFacts screen;
    screen.size = QSize(1920, 1080);
    screen.workArea = QRect(0, 0, 1920, 1040);
    screen.pixelsPerInch = 96;
    {
        auto storage = widgets::OpenIniPlacementStorage(path);
        widgets::ReadPlacement(&form, *storage, QStringLiteral("TMainForm"), true, true, screen);
        const QRect placed = form.geometry();
        // Only the size is checked, not the position: 1920 by 1040 passes, a height of 1041 traps.
        if (placed.width() > screen.workArea.width() || placed.height() > screen.workArea.height()) {
            __builtin_trap();
        }
    }
    widgets::TIniFile ini(path);
    widgets::TPropsStore store;
    store.setSection(QStringLiteral("TMainForm"));
    // The lambda holds ini by reference; ini is declared before store and so outlives it.
    store.OnReadString = [&ini](const QString& section, const QString& key, const QString& def) {
        return ini.ReadString(section, key, def);
    };
    widgets::TStoredProps lines = widgets::ResolveStoredProps(
        &form, {QStringLiteral("Panel1.Count"), QStringLiteral("Panel1.Caption"), QStringLiteral("Panel1.Checked"),
                QStringLiteral("Panel1.Ratio"), QStringLiteral("Panel1.Lines")});
    store.ReadComponentProps(&form, lines);
    return 0;
}

#include "fuzz_placement_ini.moc"
