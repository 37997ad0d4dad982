#include "loader/qt/QtLoaderView.h"

#include "loader/ControlIds.h"
#include "loader/qt/AppIcon.h"
#include "loader/qt/Cp1252.h"
#include "loader/qt/DeviceListWidget.h"
#include "loader/qt/DialogFit.h"
#include "loader/qt/FileDrop.h"
#include "loader/qt/LoaderSettings.h"
#include "loader/qt/Mnemonics.h"
#include "loader/qt/PanelBox.h"
#include "loader/qt/RecentFilesField.h"
#include "loader/qt/ScreenFit.h"
#include "loader/qt/ToolTips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// The bound text fields in the order of the exchange; the names are limited
// to 80 characters.
struct BoundText {
    int id;
    std::string& (*field)(LoaderFields&);
    bool limited;
};
constexpr int kMaxNameChars = 80;
const BoundText kBoundTexts[] = {
    {ctl::ProgramName[0], [](LoaderFields& f) -> std::string& { return f.programName[0]; }, true},
    {ctl::ProgramName[1], [](LoaderFields& f) -> std::string& { return f.programName[1]; }, true},
    {ctl::ProgramName[2], [](LoaderFields& f) -> std::string& { return f.programName[2]; }, true},
    {ctl::DownloadName, [](LoaderFields& f) -> std::string& { return f.downloadName; }, true},
    {ctl::ReadAddress, [](LoaderFields& f) -> std::string& { return f.readAddressText; }, false},
    {ctl::WriteAddress, [](LoaderFields& f) -> std::string& { return f.writeAddressText; }, false},
    {ctl::WriteData, [](LoaderFields& f) -> std::string& { return f.writeDataText; }, false},
};

// The button that Enter in a field runs.
struct EnterButton {
    int field;
    int button;
};
constexpr EnterButton kEnterButtons[] = {
    {ctl::ReadAddress, ctl::Read},
    {ctl::WriteAddress, ctl::Write},
    {ctl::WriteData, ctl::Write},
};

// How many stored texts pass between two looks at the clock.
constexpr unsigned kStoresPerClockCheck = 32;

// Sorted position of a new list line: the lines are ordered by text without
// regard to case (ties by case), and a new line goes after its equals.
int SortedInsertPosition(const QListWidget& list, const QString& text) {
    int low = 0, high = list.count();
    while (low < high) {
        const int mid = (low + high) / 2;
        const QString other = list.item(mid)->text();
        int order = QString::compare(other, text, Qt::CaseInsensitive);
        if (order == 0) order = QString::compare(other, text, Qt::CaseSensitive);
        if (order <= 0) low = mid + 1; else high = mid;
    }
    return low;
}

// The text up to its terminating zero.
std::string_view UpToZero(const std::string& text) { return std::string_view(text.data(), strnlen(text.data(), text.size())); }

}  // namespace

QtLoaderView::QtLoaderView() : QtLoaderView(QApplication::font()) {}

QtLoaderView::QtLoaderView(const QFont& dialogFont, QWidget* parent)
    : QtLoaderView(dialogFont, std::make_unique<LoaderSettings>(), parent) {}

QtLoaderView::QtLoaderView(const QFont& dialogFont, std::unique_ptr<LoaderSettings> settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      units_(FittingDialogUnits(dialogFont, *style())),
      settings_(std::move(settings)),
      toolkitDialogs_(std::make_unique<ToolkitDialogs>()),
      dialogs_(toolkitDialogs_.get()) {
    setFont(dialogFont);
    setWindowTitle(QString::fromLatin1(kDialogTitle));
    setWindowIcon(AppIcon());
    CreateCanvas();
    CreateControls();
    // Files are dropped on the window as a whole, not into one of its fields.
    for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);
    setAcceptDrops(true);
    unpaintedSince_.start();
}

// The controls stand on a canvas of the dialog's size inside a scrolling
// area: the window opens at the dialog's size where the screen has room for
// it, and can shrink below it (it then scrolls) but not grow beyond it.
void QtLoaderView::CreateCanvas() {
    canvas_ = new QWidget;
    canvas_->setFixedSize(units_.ToPixels(kDialogWidthDu, kDialogHeightDu));
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(canvas_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(QMargins());
    layout->addWidget(scroll_);
    // Room for a scroll bar beside the dialog, as a window cut short in the
    // other direction needs.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
    setMaximumSize(canvas_->size().grownBy(QMargins(0, 0, bar, bar)));
    resize(canvas_->size());
    // A control that takes the focus (by Tab or its mnemonic) scrolls into
    // view, whole where the window has room for it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !canvas_->isAncestorOf(now)) return;
        const QRect shown = QRect(now->mapTo(canvas_, QPoint(0, 0)), now->size()).marginsAdded(QMargins(4, 4, 4, 4));
        scroll_->ensureVisible(shown.center().x(), shown.center().y(), shown.width() / 2, shown.height() / 2);
    });
}

void QtLoaderView::setVisible(bool visible) {
    if (visible && !isVisible()) FitToScreen();
    QDialog::setVisible(visible);
}

// The frame is known once the window exists and the window manager has
// framed it; until then a title bar and a border are estimated.
QMargins QtLoaderView::FrameMargins() {
    create();
    const QMargins known = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (!known.isNull()) return known;
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return QMargins(border, title + border, border, border);
}

// Where the window stood when it last closed, if a screen still shows that
// place; else where the toolkit puts it (centred), unless placed already.
void QtLoaderView::FitToScreen() {
    const std::optional<QPoint> remembered = settings_->WindowPosition();
    QScreen* rememberedScreen = remembered ? QGuiApplication::screenAt(*remembered) : nullptr;
    if (rememberedScreen) setScreen(rememberedScreen);
    QScreen* screen = this->screen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = FrameMargins();
    resize(ClientSizeOnScreen(canvas_->size(), available, frame,
                              style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_)));
    if (rememberedScreen) move(*remembered);
    if (testAttribute(Qt::WA_Moved)) {
        move(FramePositionOnScreen(pos(), size().grownBy(frame), available));
    }
}

void QtLoaderView::done(int result) {
    if (isVisible()) settings_->SetWindowPosition(pos());
    QDialog::done(result);
}

// A dropped file is read as if chosen in the file dialog, and only where
// "Read *.hex File" could be clicked; anything else is refused.
std::optional<QString> QtLoaderView::AcceptableDrop(const QMimeData* data) const {
    const QWidget* readButton = Control(ctl::ReadHexFile);
    if (!fileHandler_ || !readButton->isEnabled() || !readButton->isVisible()) return std::nullopt;
    return DroppedFile(data);
}

void QtLoaderView::dragEnterEvent(QDragEnterEvent* event) {
    if (AcceptableDrop(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void QtLoaderView::dragMoveEvent(QDragMoveEvent* event) {
    if (AcceptableDrop(event->mimeData())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void QtLoaderView::dropEvent(QDropEvent* event) {
    const std::optional<QString> path = AcceptableDrop(event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    fileHandler_(QFile::encodeName(*path).toStdString());
}

void QtLoaderView::RememberHexFile(const std::string& path, bool readable) {
    const QString file = QFile::decodeName(QByteArray::fromStdString(path));
    if (readable) {
        settings_->RememberFile(file);
    } else {
        settings_->ForgetFile(file);
    }
    pathField_->SetFiles(settings_->RecentFiles());
}

// Work still running when the window goes is waited for; its done is dropped.
QtLoaderView::~QtLoaderView() {
    if (worker_.joinable()) worker_.join();
}

void QtLoaderView::CreateControls() {
    radios_ = new QButtonGroup(this);
    const auto templates = DialogControls();
    controls_.reserve(templates.size());
    indexOfId_.fill(-1);
    for (const ControlTemplate& t : templates) {
        const QString caption = WithMnemonic(t.id, Cp1252ToUnicode(t.caption));
        QWidget* widget = nullptr;
        switch (t.kind) {
        case ControlKind::Radio: {
            // The template lists the radio group in the order of connectionChoice.
            auto* radio = new QRadioButton(caption, canvas_);
            const int index = static_cast<int>(radios_->buttons().size());
            radioButtons_[index] = radio;
            radios_->addButton(radio, index);
            widget = radio;
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            auto* button = new QPushButton(caption, canvas_);
            button->setDefault(t.kind == ControlKind::DefaultPushButton);
            widget = button;
            break;
        }
        case ControlKind::CheckBox:
            autostart_ = new QCheckBox(caption, canvas_);
            widget = autostart_;
            break;
        case ControlKind::ListBox:
            list_ = new DeviceListWidget(canvas_);
            list_->setUniformItemSizes(true);
            widget = list_;
            break;
        case ControlKind::GroupBox:
            widget = new PanelBox(caption, canvas_);
            break;
        case ControlKind::PathField:
            pathField_ = new RecentFilesField(canvas_);
            pathField_->SetFiles(settings_->RecentFiles());
            pathField_->SetChosenHandler([this](const QString& path) {
                if (fileHandler_) fileHandler_(QFile::encodeName(path).toStdString());
            });
            widget = pathField_;
            break;
        case ControlKind::Edit:
        case ControlKind::ReadOnlyEdit: {
            auto* edit = new QLineEdit(canvas_);
            edit->setReadOnly(t.kind == ControlKind::ReadOnlyEdit);
            edit->setTextMargins(0, 0, 0, 0);
            widget = edit;
            break;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(canvas_);
            bar->setTextVisible(true);
            bar->setAlignment(Qt::AlignCenter);
            widget = bar;
            break;
        }
        case ControlKind::Text: {
            auto* label = new QLabel(canvas_);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setText(caption);
            widget = label;
            break;
        }
        }
        widget->setGeometry(units_.ToPixels(t.rect));
        widget->setToolTip(ControlToolTip(t.id, Cp1252ToUnicode(t.caption)));
        if (t.kind == ControlKind::GroupBox) widget->lower();
        controls_.push_back(Slot{t.id, t.kind, widget, t.caption, false});
        if (t.id >= kFirstId && t.id <= kLastId) indexOfId_[t.id - kFirstId] = static_cast<int>(controls_.size() - 1);
    }
    for (Slot& control : controls_) {
        const int id = control.id;
        if (auto* button = qobject_cast<QAbstractButton*>(control.widget)) {
            connect(button, &QAbstractButton::clicked, this, [this, id] { Dispatch(id); });
        } else if (auto* edit = qobject_cast<QLineEdit*>(control.widget)) {
            Slot* self = &control;
            connect(edit, &QLineEdit::textEdited, this, [self](const QString& text) { self->text = UnicodeToCp1252(text); });
        }
    }
    for (const LabelledField& pair : LabelledFields()) {
        if (auto* label = qobject_cast<QLabel*>(Control(pair.label))) label->setBuddy(Control(pair.field));
    }
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { Dispatch(ctl::DeviceList); });
    list_->SetSelectedLineClickedHandler([this] { Dispatch(ctl::DeviceList); });
    // The exchange reads the states kept here, not the widgets: it runs on
    // every progress step of a HEX read.
    connect(radios_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked) {
            checkedRadio_ = index;
        } else if (checkedRadio_ == index) {
            checkedRadio_ = -1;
        }
    });
    connect(autostart_, &QCheckBox::toggled, this, [this](bool checked) { autostartChecked_ = checked; });
    for (size_t i = 0; i < std::size(kBoundTexts); ++i) boundSlots_[i] = Find(kBoundTexts[i].id);
}

QtLoaderView::Slot* QtLoaderView::Find(int id) {
    if (id < kFirstId || id > kLastId) return nullptr;
    const int index = indexOfId_[id - kFirstId];
    return index < 0 ? nullptr : &controls_[index];
}

const QtLoaderView::Slot* QtLoaderView::Find(int id) const { return const_cast<QtLoaderView*>(this)->Find(id); }

QWidget* QtLoaderView::Control(int id) const {
    const auto* control = Find(id);
    return control ? control->widget : nullptr;
}

QLineEdit* QtLoaderView::Edit(const Slot& control) const {
    switch (control.kind) {
    case ControlKind::Edit:
    case ControlKind::ReadOnlyEdit: return static_cast<QLineEdit*>(control.widget);
    case ControlKind::PathField: return static_cast<RecentFilesField*>(control.widget)->lineEdit();
    default: return nullptr;
    }
}

void QtLoaderView::SetModalDialogs(ModalDialogs* dialogs) { dialogs_ = dialogs ? dialogs : toolkitDialogs_.get(); }

void QtLoaderView::EndDialog(bool confirmed) { done(confirmed ? QDialog::Accepted : QDialog::Rejected); }

void QtLoaderView::reject() {
    if (cancelHandler_) {
        cancelHandler_();
    } else {
        QDialog::reject();
    }
}

// Enter in a field of the read or the write row runs that row's button; on a
// push button it is that button (the button takes it itself); anywhere else
// it does nothing.  The dialog ends only by "Exit", Escape or its close control.
void QtLoaderView::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    for (const EnterButton& row : kEnterButtons) {
        if (focusWidget() == Control(row.field)) {
            if (auto* button = qobject_cast<QAbstractButton*>(Control(row.button))) button->click();
            return;
        }
    }
}

void QtLoaderView::Dispatch(int id) {
    if (commandHandler_) commandHandler_(id);
}

void QtLoaderView::ShowControl(int id, bool visible) {
    if (auto* control = Find(id)) control->widget->setVisible(visible);
}

void QtLoaderView::EnableControl(int id, bool enabled) {
    if (auto* control = Find(id)) control->widget->setEnabled(enabled);
}

void QtLoaderView::SetControlText(int id, const std::string& text) {
    auto* control = Find(id);
    if (!control) return;
    const std::string_view bytes = UpToZero(text);
    if (Edit(*control)) {
        SetEditText(*control, bytes);
    } else {
        StoreText(*control, bytes);
    }
}

// An edit shows its text at once; what the user types replaces the stored
// text.  The stored text may be longer than the edit's limit, as a text set
// by the program may be, and the exchange then refuses it.
void QtLoaderView::SetEditText(Slot& control, std::string_view text) {
    if (control.text == text) return;
    control.text = text;
    Edit(control)->setText(ShownText(control));
}

// The path field holds a path as ChooseOpenFile handed it out, in the file
// system's spelling; every other text is Windows-1252.
QString QtLoaderView::ShownText(const Slot& control) {
    if (control.id == ctl::HexFilePath) return QFile::decodeName(QByteArray::fromStdString(control.text));
    return Cp1252ToUnicode(control.text);
}

void QtLoaderView::StoreText(Slot& control, std::string_view text) {
    if (control.text == text) return;
    control.text = text;
    if (!control.pending) {
        control.pending = true;
        if (pendingTexts_.empty()) unpaintedSince_.restart();
        pendingTexts_.push_back(&control);
    }
    if (!applyQueued_) {
        applyQueued_ = true;
        QMetaObject::invokeMethod(this, [this] { ApplyPendingTexts(); }, Qt::QueuedConnection);
    }
    PaintIfBusyTooLong();
}

// While an operation keeps the event loop from running, its latest texts are
// still painted now and then.
void QtLoaderView::PaintIfBusyTooLong() {
    if (++storesSinceClockCheck_ < kStoresPerClockCheck && paintIntervalMs_ > 0) return;
    storesSinceClockCheck_ = 0;
    if (unpaintedSince_.elapsed() < paintIntervalMs_) return;
    RedrawNow();
}

void QtLoaderView::ApplyPendingTexts() {
    applyQueued_ = false;
    for (Slot* control : pendingTexts_) {
        control->pending = false;
        const QString text = ShownText(*control);
        const QString help = ControlToolTip(control->id, text);
        if (auto* label = qobject_cast<QLabel*>(control->widget)) {
            label->setText(WithMnemonic(control->id, text));
            // A text wider than its place in the template is cut; the whole
            // text is a hover away, above what the text means.
            const bool cut = label->fontMetrics().horizontalAdvance(text) > label->width();
            label->setToolTip(cut ? text + (help.isEmpty() ? QString() : QStringLiteral("\n\n") + help) : help);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control->widget)) {
            button->setText(WithMnemonic(control->id, text));
            button->setToolTip(help);
        } else if (auto* bar = qobject_cast<QProgressBar*>(control->widget)) {
            bar->setFormat(text);
        } else if (auto* group = qobject_cast<QGroupBox*>(control->widget)) {
            group->setTitle(text);
        }
    }
    pendingTexts_.clear();
    unpaintedSince_.restart();
}

// Paints what changed since the last paint at once, and nothing else: a
// whole window costs more than reading a large HEX file.
void QtLoaderView::RedrawNow() {
    ApplyPendingTexts();
    if (listLinesChanged_) {
        // The list lays out new lines only when the event loop runs.
        listLinesChanged_ = false;
        list_->doItemsLayout();
    }
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

int QtLoaderView::ListAddString(const std::string& text) {
    const QString line = Cp1252ToUnicode(text);
    const QSignalBlocker quiet(list_);
    const int row = SortedInsertPosition(*list_, line);
    list_->insertItem(row, line);
    listLinesChanged_ = true;
    return row;
}

void QtLoaderView::ListResetContent() {
    const QSignalBlocker quiet(list_);
    list_->clear();
    listLinesChanged_ = true;
}

void QtLoaderView::ListSetCurSel(int index) {
    const QSignalBlocker quiet(list_);
    if (index < 0 || index >= list_->count()) {
        list_->clearSelection();
        return;
    }
    list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollToItem(list_->item(index));
}

int QtLoaderView::ListGetCurSel() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

void QtLoaderView::ListSetItemData(int index, uint32_t data) {
    if (QListWidgetItem* item = list_->item(index)) item->setData(Qt::UserRole, QVariant::fromValue(data));
}

uint32_t QtLoaderView::ListItemData(int index) const {
    const QListWidgetItem* item = list_->item(index);
    return item ? item->data(Qt::UserRole).value<uint32_t>() : 0;
}

void QtLoaderView::ShowMessage(const std::string& text) {
    ApplyPendingTexts();
    dialogs_->ShowMessage(this, Cp1252ToUnicode(text));
}

bool QtLoaderView::AskYesNo(const std::string& text) {
    ApplyPendingTexts();
    return dialogs_->AskYesNo(this, Cp1252ToUnicode(text));
}

void QtLoaderView::WithdrawQuestion() { dialogs_->WithdrawQuestion(); }

// The bar counts in steps of at most 2^31: the toolkit's values are int.
void QtLoaderView::SetProgress(int id, uint32_t done, uint32_t total) {
    auto* control = Find(id);
    auto* bar = control ? qobject_cast<QProgressBar*>(control->widget) : nullptr;
    if (!bar) return;
    const uint32_t maximum = std::max<uint32_t>(total, 1);
    const int shift = maximum > 0x7FFFFFFFu ? 1 : 0;
    bar->setRange(0, static_cast<int>(maximum >> shift));
    bar->setValue(static_cast<int>(std::min(done, maximum) >> shift));
}

// The chosen path is handed on as the file system spells it, so that the
// file opens whatever characters its name holds (Windows-1252 cannot spell
// every name); the path field shows it the same way.
std::optional<std::string> QtLoaderView::ChooseOpenFile(const std::string& title, const std::string& filterDescription,
                                                        const std::string& filterPattern) {
    ApplyPendingTexts();
    const auto path = dialogs_->ChooseOpenFile(
        this, Cp1252ToUnicode(title), FileDialogFilter(Cp1252ToUnicode(filterDescription), Cp1252ToUnicode(filterPattern)),
        settings_->LastFolder());
    if (!path) return std::nullopt;
    return QFile::encodeName(*path).toStdString();
}

std::string QtLoaderView::PathAsText(const std::string& path) {
    return UnicodeToCp1252(QFile::decodeName(QByteArray::fromStdString(path)));
}

void QtLoaderView::RunInBackground(std::function<void()> work, std::function<void()> done) {
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([this, work = std::move(work), done = std::move(done)]() mutable {
        work();
        PostToWindow([this, done = std::move(done)] {
            worker_.join();
            done();
        });
    });
}

void QtLoaderView::PostToWindow(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void QtLoaderView::CheckRadioIndex(int index) {
    if (index < 0 || index >= 6) index = -1;
    if (checkedRadio_ == index) return;
    radios_->setExclusive(false);
    for (int i = 0; i < 6; ++i) radioButtons_[i]->setChecked(i == index);
    radios_->setExclusive(true);
}

bool QtLoaderView::ExchangeData(bool save) {
    if (!fields_) return true;
    if (!save) {
        CheckRadioIndex(fields_->connectionChoice);
        if (!limitsSet_) {
            // Setting a limit re-sets the edit's text: once is enough.
            for (size_t i = 0; i < std::size(kBoundTexts); ++i) {
                if (kBoundTexts[i].limited) Edit(*boundSlots_[i])->setMaxLength(kMaxNameChars);
            }
            limitsSet_ = true;
        }
        for (size_t i = 0; i < std::size(kBoundTexts); ++i) SetEditText(*boundSlots_[i], kBoundTexts[i].field(*fields_));
        if (autostartChecked_ != (fields_->autostart != 0)) autostart_->setChecked(fields_->autostart != 0);
        return true;
    }
    // Saving is all or nothing: a name over the limit leaves every field as
    // it was and puts the user back into that control.
    for (size_t i = 0; i < std::size(kBoundTexts); ++i) {
        Slot& control = *boundSlots_[i];
        if (kBoundTexts[i].limited && control.text.size() > kMaxNameChars) {
            ShowMessage("Geben Sie bitte nicht mehr als " + std::to_string(kMaxNameChars) + " Zeichen ein.");
            control.widget->setFocus();
            Edit(control)->selectAll();
            return false;
        }
    }
    fields_->connectionChoice = checkedRadio_;
    for (size_t i = 0; i < std::size(kBoundTexts); ++i) {
        std::string& field = kBoundTexts[i].field(*fields_);
        const std::string& text = boundSlots_[i]->text;
        if (field != text) field = text;
    }
    fields_->autostart = autostartChecked_ ? 1 : 0;
    return true;
}
