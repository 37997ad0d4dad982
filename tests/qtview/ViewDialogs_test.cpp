// Message boxes, the open-file dialog, and the ways the dialog ends.
#include "loader/ControlIds.h"
#include "qtview/ViewFixture.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using Dialogs = ViewFixture;

TEST_F(Dialogs, MessagesReachTheBoxInUnicode) {
    // The message bytes are read as Windows-1252. Trailing spaces and the empty line are kept.
    view.ShowMessage("FEHLER\nDieses Produkt wird nicht unterst\xFCtzt   \n\nERROR");
    EXPECT_EQ(dialogs.messages, QStringList{QString::fromUtf16(u"FEHLER\nDieses Produkt wird nicht unterstützt   \n\nERROR")});
}

TEST_F(Dialogs, TheMessageBoxHasTheCaptionOneOkButtonAndNoIcon) {
    const QString text = QStringLiteral("FEHLER bei InitKxLib(): <KXLIB_ERR_LIB_IS_INITIALIZED> \nText\n(#E0001286)");
    // The box is built directly rather than through ShowMessage, so its caption, icon, buttons and
    // text format can be inspected. open() does not block, so the test can press Return itself.
    auto box = BuildMessageBox(&view, text);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("KxLoader"));
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), text);
    box->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QTest::keyClick(box.get(), Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->result(), QMessageBox::Ok);
}

// A question whose matter ended while it was open closes as unanswered.
TEST_F(Dialogs, AWithdrawnQuestionClosesAndCountsAsNo) {
    // The toolkit dialogs are used here rather than the scripted ones. AskYesNo blocks in the
    // box's modal loop, and the zero-delay timer runs inside that loop, checks that the box is up,
    // then withdraws the question.
    ToolkitDialogs toolkit;
    bool wasOpen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        wasOpen = box && box->isVisible();
        toolkit.WithdrawQuestion();
    });
    EXPECT_FALSE(toolkit.AskYesNo(&view, QStringLiteral("Stop the download?")));
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    toolkit.WithdrawQuestion();  // none open: nothing happens
}

TEST_F(Dialogs, TheChosenFileComesBackAsTheFileSystemSpellsIt) {
    // Answers are used in turn: the path for this request, then the empty string, which the second
    // request at 423 reports as cancelled.
    dialogs.fileAnswers = {QString::fromUtf16(u"/home/jürgen/Ампель.hex"), QString()};
    const auto chosen = view.ChooseOpenFile("Select Tavo-Interface Downloadfile", "Tavo-Downloadfile *.hex", "*.hex");
    ASSERT_TRUE(chosen);
    // The chosen path comes back as UTF-8 bytes, not Windows-1252, so names with Cyrillic letters
    // survive.
    EXPECT_EQ(*chosen, QString::fromUtf16(u"/home/jürgen/Ампель.hex").toUtf8().toStdString());
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].title, QStringLiteral("Select Tavo-Interface Downloadfile"));
    EXPECT_EQ(dialogs.fileRequests[0].filter, QStringLiteral("Tavo-Downloadfile *.hex (*.[hH][eE][xX]);;All files (*)"));
    // The path field shows the path the way it came.
    view.SetControlText(ctl::HexFilePath, *chosen);
    EXPECT_EQ(FieldEdit(ctl::HexFilePath)->text(),
              QString::fromUtf16(u"/home/jürgen/Ампель.hex"));
    EXPECT_FALSE(view.ChooseOpenFile("t", "d", "*.hex"));  // cancelled
}

// Formerly one filter, "*.hex" in lower case only.
TEST_F(Dialogs, TheFilterNamesEveryPatternInAnyLetterCaseAndThenAllFiles) {
    // Each letter of a pattern becomes a class of its lower and upper case. Patterns separated by
    // ";" are joined by a space inside the parentheses, and "All files (*)" always follows after
    // ";;".
    EXPECT_EQ(FileDialogFilter(QStringLiteral("Tavo-Downloadfile *.hex"), QStringLiteral("*.hex")),
              QStringLiteral("Tavo-Downloadfile *.hex (*.[hH][eE][xX]);;All files (*)"));
    EXPECT_EQ(FileDialogFilter(QStringLiteral("Programs"), QStringLiteral("*.hex;*.ihx")),
              QStringLiteral("Programs (*.[hH][eE][xX] *.[iI][hH][xX]);;All files (*)"));
}

// The files the open-file dialog lists under its current filter, once it has
// listed as many as expected (the folder is read in the background).
QStringList ListedFiles(QFileDialog& dialog, int expected) {
    // The dialog's list view and the combo at 461 are found by the object names used in Qt's own
    // widget-based file dialog. Without the view the list comes back empty and the test fails.
    auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
    EXPECT_NE(view, nullptr);
    QStringList names;
    if (!view) return names;
    const auto rows = [&] { return view->model()->rowCount(view->rootIndex()); };
    // The folder is listed in the background, so this waits up to five seconds for the expected
    // row count and reports the last count on timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows() == expected; }, 5000)) << rows();
    for (int row = 0; row < rows(); ++row) names << view->model()->index(row, 0, view->rootIndex()).data().toString();
    // The sort is case-sensitive, so upper-case names come first, which gives the order of the
    // list at 466.
    names.sort();
    return names;
}

TEST_F(Dialogs, TheOpenFileDialogFindsHexFilesInAnyLetterCaseAndIhxFilesAndOffersAllFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The files are created empty. "f.txt" and "g.hex.bak" match no program pattern, so only "All
    // files" lists them.
    const QStringList files = {"a.hex", "B.HEX", "c.Hex", "d.ihx", "E.IHX", "f.txt", "g.hex.bak"};
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString filter = FileDialogFilter(QStringLiteral("Tavo-Downloadfile *.hex"), QStringLiteral("*.hex;*.ihx"));
    auto dialog = BuildOpenFileDialog(nullptr, QStringLiteral("Select Tavo-Interface Downloadfile"), filter, false);
    dialog->setDirectory(dir.path());
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(filters, nullptr);
    ASSERT_EQ(filters->count(), 2);
    // The filter combo shows each filter's name without its pattern list.
    EXPECT_EQ(filters->itemText(0), QStringLiteral("Tavo-Downloadfile *.hex"));
    EXPECT_EQ(filters->itemText(1), QStringLiteral("All files"));
    const QStringList programs = {"B.HEX", "E.IHX", "a.hex", "c.Hex", "d.ihx"};
    EXPECT_EQ(ListedFiles(*dialog, 5), programs);
    dialog->selectNameFilter(dialog->nameFilters().at(1));
    EXPECT_EQ(ListedFiles(*dialog, 7), (programs + QStringList{"f.txt", "g.hex.bak"}));
    dialog->reject();
}

TEST_F(Dialogs, TheOpenFileDialogTakesATypedNameOfAMissingFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto dialog = BuildOpenFileDialog(nullptr, QStringLiteral("Select Tavo-Interface Downloadfile"),
                                      QStringLiteral("Tavo-Downloadfile *.hex (*.hex)"), false);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select Tavo-Interface Downloadfile"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Tavo-Downloadfile *.hex (*.hex)")});
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    dialog->setDirectory(dir.path());
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, QStringLiteral("missing.hex"));
    // Return in the name field accepts the typed name although no such file exists.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->selectedFiles(), QStringList{dir.filePath(QStringLiteral("missing.hex"))});
}

TEST_F(Dialogs, EscapeAndTheCloseControlEndTheDialogWithoutAnEvent) {
    // The loop shows the window again for each way of ending it. With no cancel handler set,
    // Escape and closing both finish as Rejected and send no control event.
    for (bool escape : {true, false}) {
        Show();
        QSignalSpy finished(&view, &QDialog::finished);
        if (escape) {
            QTest::keyClick(&view, Qt::Key_Escape);
        } else {
            view.close();
        }
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
        EXPECT_FALSE(view.isVisible());
        EXPECT_TRUE(events.empty());
    }
}

TEST_F(Dialogs, TheCancelPathGoesToItsHandlerWhichEndsTheDialog) {
    for (bool escape : {true, false}) {
        Show();
        int cancels = 0;
        // The handler refuses the first cancel by doing nothing and ends the dialog on the second,
        // so exactly one finished signal, Rejected, comes out of the two attempts.
        view.SetCancelHandler([&] {
            ++cancels;
            if (cancels == 2) view.EndDialog(false);
        });
        QSignalSpy finished(&view, &QDialog::finished);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (escape) {
                QTest::keyClick(&view, Qt::Key_Escape);
            } else {
                view.close();
            }
            // The first cancel is refused: the dialog stays.
            EXPECT_EQ(view.isVisible(), attempt == 0);
        }
        EXPECT_EQ(cancels, 2);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
        EXPECT_TRUE(events.empty());
    }
}

// Formerly Enter anywhere outside a push button was "Exit": it closed the
// library and lost the image.
TEST_F(Dialogs, EnterNeverEndsTheDialogAndRunsTheRowsButtonInItsFields) {
    Show();
    view.activateWindow();
    QSignalSpy finished(&view, &QDialog::finished);
    struct Case {
        int focus;
        std::vector<int> events;
    };
    // Enter in an address or data field runs that row's button (Read or Write). Other fields do
    // nothing, and a focused button runs itself. Exit only sends its event: the dialog stays open,
    // because this handler never calls EndDialog.
    const Case cases[] = {
        {ctl::ReadAddress, {ctl::Read}},   {ctl::WriteAddress, {ctl::Write}}, {ctl::WriteData, {ctl::Write}},
        {ctl::DownloadName, {}},           {ctl::ProgramName[0], {}},         {ctl::DeviceList, {}},
        {ctl::Com1, {}},                   {ctl::Autostart, {}},              {ctl::HexFilePath, {}},
        {ctl::Read, {ctl::Read}},          {ctl::Exit, {ctl::Exit}},
    };
    for (const Case& c : cases) {
        // Both the main Return key and the keypad Enter key are checked for every case.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            events.clear();
            view.Control(c.focus)->setFocus();
            QTest::keyClick(view.Control(c.focus), key);
            EXPECT_EQ(events, c.events) << "focus on " << c.focus;
        }
    }
    // A disabled button is not run from its field.
    view.EnableControl(ctl::Read, false);
    events.clear();
    view.Control(ctl::ReadAddress)->setFocus();
    QTest::keyClick(view.Control(ctl::ReadAddress), Qt::Key_Return);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(view.isVisible());  // only EndDialog ends it
}

TEST_F(Dialogs, EndDialogEndsItAsConfirmed) {
    Show();
    QSignalSpy finished(&view, &QDialog::finished);
    // The handler ends the dialog on Exit with true, which finishes it as Accepted.
    view.SetCommandHandler([this](int id) {
        if (id == ctl::Exit) view.EndDialog(true);
    });
    Click(ctl::Exit);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
    EXPECT_FALSE(view.isVisible());
}

}  // namespace
