// The whole application (controller and Qt window, wired as kxloader wires
// them) against the virtual box: a box on a pseudo-terminal as COM1 and the
// simulated USB driver with a direct and two radio-linked boxes.  Modal
// dialogs are scripted.
#pragma once

#include "kxlib/KxLib.h"
#include "loader/ControlIds.h"
#include "loader/qt/KxLoaderApp.h"
#include "qtview/ScriptedDialogs.h"
#include "qtview/UiDriver.h"
#include "sim/DemoBox.h"
#include "sim/VirtualRadioLink.h"
#include "sim/SimUsbDriver.h"
#include "sim/platform/posix/VirtualBoxPty.h"
#include "tests/ProcessSerial.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The USB devices of the day: a Tavo Interface, and a VU Vede Vazi with Tavo
// Interfaces on radio sub-channels 3 and 5, each holding the demo program.
// Their serial numbers belong to this process: device mutexes are named
// after them, so test processes running side by side never meet.
struct UsbBoxes {
    static std::shared_ptr<kxsim::VirtualBox> Interface(uint32_t serial) {
        kxsim::BoxIdentity identity = kxsim::DemoIdentity();
        identity.serialNumbers = {serial, serial + 1, serial + 2};
        return kxsim::MakeDemoBox(identity);
    }
    explicit UsbBoxes(kxsim::SimUsbDriver& driver) {
        kxsim::BoxIdentity linkIdentity = kxsim::RadioLinkIdentity();
        linkIdentity.serialNumbers[0] = usbtest::ProcessSerial(0x10);
        link = std::make_shared<kxsim::VirtualRadioLink>(linkIdentity);
        link->Attach(3, radio3);
        link->Attach(5, radio5);
        driver.AddDevice(kxsim::MakeSimUsbDevice(direct->Identity(), direct));
        driver.AddDevice(kxsim::MakeSimUsbDevice(link->Identity(), link));
    }
    std::shared_ptr<kxsim::VirtualBox> direct = Interface(usbtest::ProcessSerial(0x00));
    std::shared_ptr<kxsim::VirtualBox> radio3 = Interface(usbtest::ProcessSerial(0x30));
    std::shared_ptr<kxsim::VirtualBox> radio5 = Interface(usbtest::ProcessSerial(0x50));
    std::shared_ptr<kxsim::VirtualRadioLink> link;
};

class AppFixture : public ::testing::Test {
protected:
    AppFixture() {
        for (const char* name : {"KXLIB_COM2", "KXLIB_COM3", "KXLIB_COM4"}) unsetenv(name);
        // Without the simulated driver: no USB support, not this machine's boxes.
        setenv("KXLIB_USB_DRIVER", "none", 1);
        setenv("KXLIB_COM1", comBox.SlavePath().c_str(), 1);
        EXPECT_EQ(KxSetUsbDriver(usbDriver.Ops()), 0u);
        app.View().SetModalDialogs(&dialogs);
    }
    ~AppFixture() override {
        if (IsKxLibInit() == KXLIB_ERR_LIB_IS_INITIALIZED) CloseKxLib();
        KxSetUsbDriver(nullptr);
        unsetenv("KXLIB_COM1");
        unsetenv("KXLIB_USB_DRIVER");
    }

    void Start() {
        app.Dialog().StartUp();
        app.View().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.View()));
        Settle();
    }

    // Lets the event loop run what it has queued, the window's background
    // work to its end included.
    void Settle() {
        ui::Settle();
        QDeadlineTimer deadline(30000);
        while (app.View().Busy() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        ui::Settle();
    }

    // No message box came up since the last look.
    void ExpectNoMessage() {
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(u'|').toStdString();
        dialogs.messages.clear();
    }
    QWidget* Control(int id) { return app.View().Control(id); }
    // Every text the window shows now is whole: no label cuts its text.
    void ExpectTextsWhole() {
        for (auto* label : app.View().findChildren<QLabel*>()) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(ui::WithoutMnemonic(label->text())),
                      label->contentsRect().width())
                << "cut: \"" << label->text().toStdString() << "\"";
        }
    }
    void Click(int id) {
        ui::Click(Control(id));
        Settle();
    }
    void Retype(int id, const QString& text) { ui::Retype(Control(id), text); }
    // What a control shows, in Unicode, as the user reads it.
    QString Shown(int id) {
        QWidget* widget = Control(id);
        if (auto* label = qobject_cast<QLabel*>(widget)) return ui::WithoutMnemonic(label->text());
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
        if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) return ui::WithoutMnemonic(button->text());
        return {};
    }
    bool Checked(int id) { return qobject_cast<QAbstractButton*>(Control(id))->isChecked(); }
    bool Enabled(int id) { return Control(id)->isEnabled(); }
    QListWidget* List() { return qobject_cast<QListWidget*>(Control(ctl::DeviceList)); }
    // The first line of the device list holding text, -1 when none does.
    int ListRowWith(const QString& text) {
        for (int row = 0; row < List()->count(); ++row)
            if (List()->item(row)->text().contains(text)) return row;
        return -1;
    }

    std::shared_ptr<kxsim::VirtualBox> box = kxsim::MakeDemoBox();
    kxsim::VirtualBoxPty comBox{box};
    kxsim::SimUsbDriver usbDriver;
    UsbBoxes usbBoxes{usbDriver};
    // Drags a file over the window and drops it; true when the window took it.
    static bool DropFile(QtLoaderView& view, const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        return ui::Drop(&view, data);
    }

    ScriptedDialogs dialogs;
    // What the window remembers goes to a file of this test.
    QTemporaryDir settingsDir;
    QString SettingsFile() const { return settingsDir.filePath(QStringLiteral("kxloader.ini")); }
    KxLoaderApp app{QApplication::font(), std::make_unique<LoaderSettings>(SettingsFile())};
};
