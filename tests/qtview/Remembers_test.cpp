// What the window remembers between runs (the last HEX files, their folder,
// where it stood) and the files dropped on it.  Every test keeps its settings
// in a file of its own.
#include "loader/ControlIds.h"
#include "loader/qt/FileDrop.h"
#include "loader/qt/LoaderSettings.h"
#include "loader/qt/QtLoaderView.h"
#include "qtview/ScriptedDialogs.h"
#include "qtview/UiDriver.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fixture whose tests each get a fresh temporary folder, so the settings file, and what a view
// remembers in it, never leaks from one test into another.
class Remembers : public ::testing::Test {
protected:
    // Every LoaderSettings and every view of a test opens this same file, so a later object reads
    // what an earlier one wrote, as a next run would.
    QString SettingsFile() const { return dir.filePath(QStringLiteral("kxloader.ini")); }
    // Wires the scripted dialogs and the fields, and records each path handed to the file handler
    // in chosen instead of reading it; calling it again after the old view is gone stands for the
    // next start.
    std::unique_ptr<QtLoaderView> NewView() {
        auto view = std::make_unique<QtLoaderView>(QApplication::font(), std::make_unique<LoaderSettings>(SettingsFile()));
        view->SetModalDialogs(&dialogs);
        view->AttachFields(&fields);
        view->SetFileHandler([this](const std::string& path) { chosen.push_back(path); });
        return view;
    }
    static QComboBox* PathField(QtLoaderView& view) { return qobject_cast<QComboBox*>(view.Control(ctl::HexFilePath)); }
    // Items in combo order, index 0 first, so the result compares directly with the newest-first
    // lists the tests expect.
    static QStringList Offered(QtLoaderView& view) {
        QStringList files;
        for (int i = 0; i < PathField(view)->count(); ++i) files << PathField(view)->itemText(i);
        return files;
    }
    QString File(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    LoaderFields fields;
    std::vector<std::string> chosen;
};

// Traced: seven files with c twice; the cap of five drops a as the oldest, and the repeat moves c
// to the front, giving c, f, e, d, b.
TEST_F(Remembers, TheLastFiveFilesNewestFirstAndTheFolderOfTheLast) {
    LoaderSettings settings(SettingsFile());
    EXPECT_TRUE(settings.RecentFiles().isEmpty());
    EXPECT_EQ(settings.LastFolder(), QString());
    for (const char* name : {"a.hex", "b.hex", "c.hex", "d.hex", "e.hex", "f.hex", "c.hex"})
        settings.RememberFile(File(QString::fromLatin1(name)));
    EXPECT_EQ(settings.RecentFiles(),
              (QStringList{File("c.hex"), File("f.hex"), File("e.hex"), File("d.hex"), File("b.hex")}));
    // The last folder follows the newest remembered file, even outside the test folder; g also
    // pushes b off, leaving g, c, f, e, d before f is forgotten.
    settings.RememberFile(QStringLiteral("/elsewhere/g.hex"));
    EXPECT_EQ(settings.LastFolder(), QStringLiteral("/elsewhere"));
    settings.ForgetFile(File("f.hex"));
    // A new LoaderSettings over the same file proves the forget was written out, not only held in
    // memory.
    EXPECT_EQ(LoaderSettings(SettingsFile()).RecentFiles(),
              (QStringList{QStringLiteral("/elsewhere/g.hex"), File("c.hex"), File("e.hex"), File("d.hex")}))
        << "kept for the next run";
}

TEST_F(Remembers, ThePathFieldOffersTheLastFilesAndPickingOneReadsIt) {
    auto view = NewView();
    // The second argument says the read succeeded; paths go through QFile::encodeName so the
    // umlaut name makes the round trip through std::string.
    for (const char* name : {"a.hex", "b.hex"}) view->RememberHexFile(QFile::encodeName(File(name)).toStdString(), true);
    view->RememberHexFile(QFile::encodeName(File(QString::fromUtf16(u"Zähler.hex"))).toStdString(), true);
    // Setting the field's text must not reorder the list: the field shows b while the list stays
    // newest first.
    view->SetControlText(ctl::HexFilePath, QFile::encodeName(File("b.hex")).toStdString());
    EXPECT_EQ(Offered(*view), (QStringList{File(QString::fromUtf16(u"Zähler.hex")), File("b.hex"), File("a.hex")}));
    EXPECT_EQ(PathField(*view)->currentText(), File("b.hex")) << "the field still shows the file read";

    // A file that could not be read is no longer offered.
    view->RememberHexFile(QFile::encodeName(File("a.hex")).toStdString(), false);
    EXPECT_EQ(Offered(*view), (QStringList{File(QString::fromUtf16(u"Zähler.hex")), File("b.hex")}));

    // The next run offers them too; the arrow key picks the newest.
    view.reset();
    view = NewView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(Offered(*view), (QStringList{File(QString::fromUtf16(u"Zähler.hex")), File("b.hex")}));
    PathField(*view)->lineEdit()->setFocus();
    // The down arrow in the empty field selects item 0, and that selection reaches the file
    // handler as a read of that file.
    QTest::keyClick(PathField(*view)->lineEdit(), Qt::Key_Down);
    EXPECT_EQ(chosen, std::vector<std::string>{QFile::encodeName(File(QString::fromUtf16(u"Zähler.hex"))).toStdString()});
}

TEST_F(Remembers, TheFileDialogOpensInTheFolderOfTheLastFile) {
    auto view = NewView();
    // No file answers are queued, so both dialogs cancel; only the folder each request was given
    // matters.
    view->ChooseOpenFile("t", "d", "*.hex");
    view->RememberHexFile("/data/programs/ampel.hex", true);
    view->ChooseOpenFile("t", "d", "*.hex");
    ASSERT_EQ(dialogs.fileRequests.size(), 2u);
    EXPECT_EQ(dialogs.fileRequests[0].folder, QString()) << "where the toolkit likes, the first time";
    EXPECT_EQ(dialogs.fileRequests[1].folder, QStringLiteral("/data/programs"));
}

// The window opens where it stood when it was last closed, as long as a
// screen still shows that place, and then lies wholly within the screen.
TEST_F(Remembers, TheWindowOpensWhereItStoodInsideTheScreen) {
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint saved;
        bool kept;
    };
    // Three saved points: on the screen and kept; near the bottom-right corner, where the frame
    // would overflow and must be moved in; and far off every screen.
    for (const Case& c : {Case{QPoint(120, 80), true}, Case{available.bottomRight() - QPoint(10, 10), false},
                          Case{QPoint(-5000, -5000), false}}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(c.saved.x()).arg(c.saved.y()).toStdString());
        LoaderSettings(SettingsFile()).SetWindowPosition(c.saved);
        auto view = NewView();
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Only the kept case must match the saved point exactly; the others need only lie within
        // the screen, checked next.
        EXPECT_TRUE(!c.kept || view->pos() == c.saved);
        EXPECT_TRUE(available.contains(view->frameGeometry()));
        // Moved by the user, and closed: the next run opens there.
        view->move(QPoint(200, 150));
        // Lets the move be processed before EndDialog stores the position.
        ui::Settle();
        view->EndDialog(true);
        // Each pass writes its own saved point at the start, so the position stored here never
        // carries over into the next case.
        EXPECT_EQ(LoaderSettings(SettingsFile()).WindowPosition(), QPoint(200, 150));
    }
}

// Only those three are kept: nothing that would act by itself at the next start.
TEST_F(Remembers, NothingElseIsKept) {
    auto view = NewView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->RememberHexFile("/data/a.hex", true);
    // A connection choice set through the fields before the exchange; no key for it may appear
    // among those stored.
    fields.connectionChoice = 1;
    view->ExchangeData(false);
    view->EndDialog(true);
    // Sorted so the comparison does not depend on the order QSettings lists its keys.
    QStringList keys = QSettings(SettingsFile(), QSettings::IniFormat).allKeys();
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"hexFiles/lastFolder", "hexFiles/recent", "window/position"}));
}

// A drag carries one local file, or nothing the window takes.
TEST(DroppedFile, IsOneLocalFileAndNothingElse) {
    QTemporaryDir dir;
    // An empty URL list or a null text leaves that format unset, so a case can carry URLs only,
    // text only, or both.
    auto mime = [](const QList<QUrl>& urls, const QString& text = QString()) {
        auto data = std::make_unique<QMimeData>();
        if (!urls.isEmpty()) data->setUrls(urls);
        if (!text.isNull()) data->setText(text);
        return data;
    };
    const QString file = dir.filePath(QStringLiteral("prog.hex"));
    EXPECT_EQ(DroppedFile(mime({QUrl::fromLocalFile(file)}).get()), file);
    EXPECT_EQ(DroppedFile(mime({QUrl::fromLocalFile(file)}, QStringLiteral("text too")).get()), file);
    // Two URLs are refused even though each alone would be a valid file.
    EXPECT_FALSE(DroppedFile(mime({QUrl::fromLocalFile(file), QUrl::fromLocalFile(file + "2")}).get()));
    EXPECT_FALSE(DroppedFile(mime({QUrl::fromLocalFile(dir.path())}).get())) << "a folder";
    EXPECT_FALSE(DroppedFile(mime({QUrl(QStringLiteral("https://example.org/prog.hex"))}).get()));
    EXPECT_FALSE(DroppedFile(mime({}, QStringLiteral("/tmp/prog.hex")).get())) << "text is no file";
    EXPECT_FALSE(DroppedFile(nullptr));
}

class Drops : public Remembers {
protected:
    // Sends a drag-enter and then a drop at the window's centre; false when the window refuses the
    // enter.
    static bool Drop(QtLoaderView& view, const QMimeData& data) { return ui::Drop(&view, data); }
    // Builds drag data with local file URLs and no text.
    static std::unique_ptr<QMimeData> Files(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
        data->setUrls(urls);
        return data;
    }
};

// Read as if chosen in the file dialog, and only where that button could be
// clicked; no field of the window takes the drop for itself.
TEST_F(Drops, AFileDroppedOnTheWindowIsReadWhenReadHexFileCouldBeClicked) {
    auto view = NewView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // No child takes drops, so every drag over the window reaches the window itself.
    for (QWidget* child : view->findChildren<QWidget*>()) EXPECT_FALSE(child->acceptDrops());
    const QString file = File(QString::fromUtf16(u"Ampel Süd.hex"));

    // With the read button disabled, even a single valid file is refused.
    view->EnableControl(ctl::ReadHexFile, false);
    EXPECT_FALSE(Drop(*view, *Files({file})));
    EXPECT_TRUE(chosen.empty());

    view->EnableControl(ctl::ReadHexFile, true);
    EXPECT_FALSE(Drop(*view, *Files({file, File("b.hex")}))) << "two files";
    EXPECT_FALSE(Drop(*view, *Files({dir.path()}))) << "a folder";
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(Drop(*view, *Files({file})));
    // The handler gets the path in the local 8-bit file encoding, with its space and umlaut
    // intact.
    EXPECT_EQ(chosen, std::vector<std::string>{QFile::encodeName(file).toStdString()});
}

}  // namespace
