/*
 * Builds the main window from a constant table of control designs (names, parent frames, boxes,
 * fonts, colours, captions), making the frames before the controls inside them, then wires the
 * fields, buttons and links. Each edit of a field goes to MainWindowModel, and render() copies the
 * model's state back into the controls with rendering_ set, so that those writes are not taken as
 * new edits. An event filter on the controls handles focus, input-method text and every key press
 * before the control sees it. calculate() and findMyAddress() run commands; setCommandRunning()
 * locks the window while a lookup runs and announces its result when it ends.
 */
#include "calculator/main_window.h"

#include <array>
#include <optional>
#include <variant>

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>

#include "app_version.h"
#include "calculator/address_input_rules.h"
#include "calculator/address_model.h"
#include "calculator/calculation_error_box.h"
#include "platform/announcement.h"
#include "platform/clickable_label.h"
#include "platform/control_design.h"
#include "platform/focus_ring.h"
#include "platform/key_codes.h"
#include "platform/maker_site.h"
#include "platform/message_box.h"
#include "platform/pictures.h"
#include "platform/shell_open.h"
#include "platform/twips.h"
#include "platform/window_services.h"
#include "resources/texts.h"

namespace miravel::calculator {
namespace {

using platform::as;
using platform::ColourDesign;
using platform::Face;
using platform::FontDesign;
using platform::rgb;
namespace shown = texts::main_window;

// Chooses the widget class makeControl builds for a row, and whether the row is made in the first
// (frames) pass of buildControls.
enum class Kind { Frame, AddressField, ReadOnlyField, CommandButton, Label, Link };

// The window's client area, passed to applyDesign in the same units as the boxes in kControls.
constexpr double kClientWidthTwips = 5190;
constexpr double kClientHeightTwips = 4635;
constexpr FontDesign kWindowFont{Face::MsSansSerif, 8.25};
constexpr FontDesign kFieldFont{Face::CourierNew, 12, true};
constexpr FontDesign kCaptionFont{Face::CourierNew, 15.75, true};
constexpr FontDesign kLinkFont{Face::MsSansSerif, 8.25, false, true};
constexpr ColourDesign kFieldBackground = rgb(255, 255, 225);
constexpr ColourDesign kLinkBlue = rgb(0, 0, 255);
constexpr ColourDesign kWhite = rgb(255, 255, 255);
// The address checks' boxes read right to left, as they always have.
constexpr platform::MessageStyle kRejectionStyle{platform::MessageIcon::Information,
                                                 platform::MessageLayout::RightToLeft};
// Designed heights are tight for the captions' fonts: the text is anchored at
// the top so only empty space below the capitals can be cut.
constexpr Qt::Alignment kRightTop = Qt::AlignRight | Qt::AlignTop;
constexpr Qt::Alignment kCentreTop = Qt::AlignHCenter | Qt::AlignTop;

// The controls in tab order; a control inside a frame is placed relative to
// the frame's top left corner.
// clang-format off
constexpr platform::ControlDesign<Kind> kControls[] = {
    {.name = "txtIp", .kind = Kind::AddressField, .inside = "FraPrinc", .box = {720, 240, 2535, 375},
     .font = kFieldFont, .back = kFieldBackground, .tooltip = shown::kAddressTip},
    {.name = "cmdBuscar", .kind = Kind::CommandButton, .inside = "FraPrinc", .box = {3360, 240, 1215, 375},
     .caption = shown::kFindButton},
    {.name = "txtHostName", .kind = Kind::ReadOnlyField, .inside = "FraPrinc", .box = {1080, 720, 3495, 375},
     .font = kFieldFont, .back = kFieldBackground, .caption = kHostNamePrompt, .tooltip = shown::kHostNameTip},
    {.name = "txtDec", .kind = Kind::ReadOnlyField, .inside = "FraSeg", .box = {1935, 360, 2535, 375},
     .font = kFieldFont, .back = kFieldBackground, .tooltip = shown::kDecimalTip},
    {.name = "txtHex", .kind = Kind::ReadOnlyField, .inside = "FraSeg", .box = {1935, 960, 2535, 375},
     .font = kFieldFont, .back = kFieldBackground, .tooltip = shown::kHexTip},
    {.name = "cmdCalcular", .kind = Kind::CommandButton, .inside = "FraSeg", .box = {1988, 2280, 1215, 495},
     .caption = shown::kCalculateButton},
    {.name = "FraPrinc", .kind = Kind::Frame, .box = {120, 120, 4935, 1335}, .back = platform::kSystemWindowColour,
     .tooltip = shown::kClearTip},
    {.name = "lblIp", .kind = Kind::Label, .inside = "FraPrinc", .box = {120, 240, 495, 255}, .font = kCaptionFont,
     .caption = shown::kAddressCaption},
    {.name = "FraSeg", .kind = Kind::Frame, .box = {120, 1560, 4935, 2895}, .back = kWhite, .tooltip = shown::kClearTip},
    {.name = "lblVisita", .kind = Kind::Label, .inside = "FraSeg", .box = {668, 1560, 3855, 255},
     .font = {Face::CourierNew, 12, true}, .caption = shown::kLinkCaption},
    {.name = "lblHex", .kind = Kind::Label, .inside = "FraSeg", .box = {495, 960, 1335, 255}, .font = kCaptionFont,
     .caption = shown::kHexCaption, .alignment = kRightTop},
    {.name = "lblIpDec", .kind = Kind::Label, .inside = "FraSeg", .box = {615, 360, 1215, 255},
     .font = kCaptionFont, .caption = shown::kDecimalCaption, .alignment = kRightTop},
    {.name = "lblLink", .kind = Kind::Link, .inside = "FraSeg", .box = {2558, 1920, 75, 195}, .text = kLinkBlue,
     .alignment = kCentreTop},
    {.name = "lblAcerca", .kind = Kind::Link, .box = {0, 4440, 510, 195}, .font = kLinkFont, .text = kLinkBlue,
     .caption = shown::kAboutLink},
    {.name = "lblHost", .kind = Kind::Label, .inside = "FraPrinc", .box = {120, 720, 855, 255},
     .font = kCaptionFont, .caption = shown::kHostCaption},
};
// clang-format on

// A row of the table, by name; a name missing from it fails to compile.
consteval std::size_t rowOf(std::string_view name) { return platform::rowNamed(kControls, name); }

// The row of the frame each row lies in, or the row itself for those on the window.
constexpr auto kParentRows = [] {
    // An entry equal to its own index means the control sits on the window; buildControls checks
    // for this. For example, txtIp (row 0) lies in FraPrinc (row 6), so parents[0] is 6, and
    // FraPrinc has no frame, so parents[6] is 6.
    std::array<std::size_t, std::size(kControls)> parents{};
    for (std::size_t index = 0; index < parents.size(); ++index) {
        const std::string_view inside = kControls[index].inside;
        parents[index] = inside.empty() ? index : platform::rowNamed(kControls, inside);
    }
    return parents;
}();

// A frame ignores `caption`, and only labels and links use `alignment`. A Kind outside the enum
// gets nullptr.
QWidget* makeControl(Kind kind, const QString& caption, Qt::Alignment alignment, QWidget* parent) {
    switch (kind) {
    case Kind::Frame: {
        auto* frame = new QFrame(parent);
        frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        return frame;
    }
    case Kind::AddressField:
    case Kind::ReadOnlyField: {
        auto* field = new QLineEdit(caption, parent);
        // Only the address field can be edited. The other fields can still take focus and have
        // their text selected and copied.
        field->setReadOnly(kind == Kind::ReadOnlyField);
        // The fields' menus are the window's own (see showFieldMenu).
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        return field;
    }
    case Kind::CommandButton: {
        auto* button = new QPushButton(caption, parent);
        // A focused push button takes Enter itself, as push buttons do.
        button->setAutoDefault(true);
        return button;
    }
    case Kind::Label:
    case Kind::Link: {
        QLabel* label =
            kind == Kind::Link ? new platform::ClickableLabel(caption, parent) : new QLabel(caption, parent);
        // Plain text, so a caption or link text is never read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(alignment);
        if (kind == Kind::Link) label->setCursor(Qt::PointingHandCursor);
        return label;
    }
    }
    // Reached only for a Kind value outside the enum.
    return nullptr;
}

// Each field is named, for assistive technology, by the caption beside it.
constexpr std::pair<std::size_t, std::size_t> kFieldCaptions[] = {
    {rowOf("txtIp"), rowOf("lblIp")},
    {rowOf("txtHostName"), rowOf("lblHost")},
    {rowOf("txtDec"), rowOf("lblIpDec")},
    {rowOf("txtHex"), rowOf("lblHex")},
};

// The entries of a text field's menu. None shows a shortcut: the address
// field swallows Ctrl+letter keys, and every entry here runs the field's
// rules like any other change of its text.
struct MenuEntry {
    // A null caption marks a separator slot instead of an entry.
    const char* caption;
    void (*run)(QLineEdit&);
    bool (*enabled)(const QLineEdit&);
    // Entries that change text are dropped for read-only fields and while a command runs. The
    // first separator is flagged too, so it is dropped along with the undo group.
    bool editsText;
};
// Traced: an editable field gets Undo, Redo, a separator, Cut, Copy, Paste, Delete, a separator,
// Select All. A read-only field gets Copy, a separator, Select All, because the first separator
// and every editing entry are skipped.
const MenuEntry kFieldMenu[] = {
    {shown::kUndo, [](QLineEdit& f) { f.undo(); }, [](const QLineEdit& f) { return f.isUndoAvailable(); }, true},
    {shown::kRedo, [](QLineEdit& f) { f.redo(); }, [](const QLineEdit& f) { return f.isRedoAvailable(); }, true},
    {nullptr, nullptr, nullptr, true},
    {shown::kCut, [](QLineEdit& f) { f.cut(); }, [](const QLineEdit& f) { return f.hasSelectedText(); }, true},
    {shown::kCopy, [](QLineEdit& f) { f.copy(); }, [](const QLineEdit& f) { return f.hasSelectedText(); }, false},
    {shown::kPaste, [](QLineEdit& f) { f.paste(); },
     [](const QLineEdit&) { return !QGuiApplication::clipboard()->text().isEmpty(); }, true},
    {shown::kDelete, [](QLineEdit& f) { f.del(); }, [](const QLineEdit& f) { return f.hasSelectedText(); }, true},
    {nullptr, nullptr, nullptr, false},
    {shown::kSelectAll, [](QLineEdit& f) { f.selectAll(); }, [](const QLineEdit& f) { return !f.text().isEmpty(); },
     false},
};

}  // namespace

// The window has no maximise button hint. `boxes` and `shell` are held by reference, so they must
// outlive the window. Placing runs after buildControls because centring needs the fixed size set
// there.
MainWindow::MainWindow(platform::MessageBoxes& boxes, platform::ShellOpener& shell, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      boxes_(boxes),
      shell_(shell) {
    buildControls();
    placeOnScreen();
}

// The controls are Qt children of the window or of its frames, so Qt deletes them with it.
MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    setWindowTitle(QString::fromUtf8(build::kProductName));
    setWindowIcon(platform::programIcon());
    platform::applyDesign(this, "frmMain", {0, 0, kClientWidthTwips, kClientHeightTwips}, kWindowFont, {},
                          platform::kSystemWindowColour, {});
    // Fixes the size applyDesign just set, so the user cannot resize the window.
    setFixedSize(size());
    platform::refuseMaximising(this);

    // Frames first, so the controls inside them have their parent.
    std::vector<QWidget*> controls(std::size(kControls));
    // Two passes are needed because frames follow some of their contents in the table: FraPrinc is
    // row 6 but txtIp is row 0. In a single pass, controls[6] would still be null when txtIp asks
    // for its parent.
    for (const bool framesPass : {true, false}) {
        for (std::size_t index = 0; index < controls.size(); ++index) {
            const auto& design = kControls[index];
            if ((design.kind == Kind::Frame) != framesPass) continue;
            const std::size_t parentRow = kParentRows[index];
            QWidget* parent = parentRow == index ? static_cast<QWidget*>(this) : controls[parentRow];
            controls[index] = makeControl(design.kind, QString::fromUtf8(design.caption), design.alignment, parent);
            platform::applyDesign(controls[index], design);
        }
    }
    // The event filter below is installed only on the controls this returns.
    const std::vector<QWidget*> tabOrder = platform::chainTabOrder(controls);

    // Every rowOf is checked at compile time, so each index here names an existing row.
    addressField_ = as<QLineEdit>(controls[rowOf("txtIp")]);
    findButton_ = as<QPushButton>(controls[rowOf("cmdBuscar")]);
    hostNameField_ = as<QLineEdit>(controls[rowOf("txtHostName")]);
    decimalField_ = as<QLineEdit>(controls[rowOf("txtDec")]);
    hexField_ = as<QLineEdit>(controls[rowOf("txtHex")]);
    calculateButton_ = as<QPushButton>(controls[rowOf("cmdCalcular")]);
    linkCaption_ = as<QLabel>(controls[rowOf("lblVisita")]);
    linkLabel_ = as<platform::ClickableLabel>(controls[rowOf("lblLink")]);
    aboutLink_ = as<platform::ClickableLabel>(controls[rowOf("lblAcerca")]);

    addressField_->setMaxLength(static_cast<int>(kAddressMaxLength));
    // The default button: Enter anywhere but on another button presses it.
    calculateButton_->setDefault(true);
    // The link and its caption stay hidden until render shows them for state.linkShown.
    linkCaption_->hide();
    linkLabel_->hide();
    // Sizes the about link to its caption instead of its designed width.
    aboutLink_->adjustSize();
    for (const auto& [field, caption] : kFieldCaptions) as<QLabel>(controls[caption])->setBuddy(controls[field]);
    platform::showFocusRing(this);

    // Key preview, input methods and focus: the window sees every key
    // before the control does.
    for (QWidget* control : tabOrder) control->installEventFilter(this);
    // textChanged also fires when render calls setText; onFieldEdited ignores those changes
    // through rendering_.
    for (QLineEdit* field : {addressField_, hostNameField_, decimalField_, hexField_}) {
        connect(field, &QWidget::customContextMenuRequested, this,
                [this, field](const QPoint& position) { showFieldMenu(field, position); });
        connect(field, &QLineEdit::textChanged, this, [this, field] { onFieldEdited(field); });
    }

    connect(calculateButton_, &QPushButton::clicked, this, &MainWindow::calculate);
    connect(findButton_, &QPushButton::clicked, this, &MainWindow::findMyAddress);
    connect(linkLabel_, &platform::ClickableLabel::clicked, this, &MainWindow::openLink);
    connect(aboutLink_, &platform::ClickableLabel::clicked, this, &MainWindow::openAbout);

    // The address field takes focus first.
    addressField_->setFocus();
}

void MainWindow::showFieldMenu(QLineEdit* field, const QPoint& position) {
    QMenu menu(field);
    menu.setObjectName(QStringLiteral("menuCampo"));
    bool separatorDue = false;
    for (const MenuEntry& entry : kFieldMenu) {
        // Dropping an entry also drops its place, so no gap is left for it.
        if (entry.editsText && (field->isReadOnly() || commandRunning_)) continue;
        if (!entry.caption) {
            // A separator is only requested, and only after something was added. Repeated
            // separator slots collapse into one, and a trailing separator is never added, because
            // separators are added only in front of a real entry.
            separatorDue = !menu.isEmpty();
            continue;
        }
        if (separatorDue) menu.addSeparator();
        separatorDue = false;
        QAction* action = menu.addAction(QString::fromUtf8(entry.caption));
        action->setEnabled(entry.enabled(*field));
        // The field is the connection's context, so the slot ends with the field. A text change
        // made by an entry fires textChanged and goes through the model's rules like a typed
        // change.
        connect(action, &QAction::triggered, field, [field, run = entry.run] { run(*field); });
    }
    // Blocks until the menu closes. The menu lives on the stack and is destroyed on return.
    menu.exec(field->mapToGlobal(position));
}

void MainWindow::placeOnScreen() {
    platform::centreWithFractionalHalves(this);
    // The outer size is known only once a window manager has framed the window.
    platform::centreAgainWhenFramed(this, platform::centreWithFractionalHalves);
}

// FocusIn always returns false so the control still gets focus. The first FocusIn of any reason
// sets activatedOnce_, so the window's first activation still selects the field's text.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // A control regains the focus it had when the window is reactivated or
        // a context menu closes: that keeps the selection.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool returning =
            reason == Qt::PopupFocusReason || (reason == Qt::ActiveWindowFocusReason && activatedOnce_);
        activatedOnce_ = true;
        if (returning) return false;
        for (QLineEdit* field : {addressField_, hostNameField_, decimalField_, hexField_}) {
            if (watched == field) selectWholeText(field);
        }
        return false;
    }
    // Only the address field's input-method events are turned into key presses.
    if (event->type() == QEvent::InputMethod && watched == addressField_) {
        return typeCommittedText(*static_cast<QInputMethodEvent*>(event));
    }
    if (event->type() != QEvent::KeyPress) return false;
    return handleKeyPress(watched, *static_cast<QKeyEvent*>(event));
}

// Returns whether the key is swallowed before it reaches the control.
bool MainWindow::handleKeyPress(QObject* watched, const QKeyEvent& key) {
    // While a command runs, every key is swallowed except Tab and Backtab, so focus can still
    // move.
    if (commandRunning_) return key.key() != Qt::Key_Tab && key.key() != Qt::Key_Backtab;
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // A focused button or link takes Enter itself.
    if (enter && !qobject_cast<QPushButton*>(watched) && !qobject_cast<platform::ClickableLabel*>(watched)) {
        calculateButton_->click();
        return true;
    }
    // Keys with no character code pass through untouched.
    const std::optional<int> code = platform::characterCode(&key);
    if (!code) return false;
    // Escape clears first and then continues, so for the address field the filter sees the already
    // cleared text.
    if (*code == kKeyEscape) clearAll();
    // Outside the address field, a key is swallowed only when its code is 0.
    if (watched != addressField_) return *code == 0;
    // The address rules get the code and the field's text before the key is applied; a result of 0
    // swallows the key.
    return filterAddressKey(*code, addressField_->text().toStdString()) == 0;
}

// Text committed by an input method (a dead key and a letter, a compose
// sequence, an on-screen keyboard) is typed into the address field one
// character at a time, so it passes the same key rules as typed keys.
bool MainWindow::typeCommittedText(const QInputMethodEvent& event) {
    const QString& committed = event.commitString();
    // With nothing committed, the event reaches the field unchanged so it can show the text being
    // composed.
    if (committed.isEmpty()) return false;  // still composing: shown, not yet typed
    // Any preedit text or attributes are sent again without the commit string, so the field keeps
    // showing the composition but never inserts the text directly.
    if (!event.preeditString().isEmpty() || !event.attributes().isEmpty()) {
        QInputMethodEvent composing(event.preeditString(), event.attributes());
        QCoreApplication::sendEvent(addressField_, &composing);
    }
    // Each press is sent to the address field, so it passes through this filter and
    // handleKeyPress. The key code is the upper-case character, as letter keys report: 'é' is sent
    // with the code of 'É' and the text 'é'.
    for (const QChar character : committed) {
        const QString typed(character);
        QKeyEvent press(QEvent::KeyPress, static_cast<int>(typed.toUpper().at(0).unicode()), Qt::NoModifier, typed);
        QCoreApplication::sendEvent(addressField_, &press);
    }
    // Swallows the original event so the committed text is not inserted a second time.
    return true;
}

void MainWindow::clearAll() {
    model_.escape();
    render();
}

void MainWindow::onAddressEdited() {
    const QString text = addressField_->text();
    // Converts the caret from a UTF-16 position to a UTF-8 byte offset, since the model works on
    // UTF-8 std::string. For example, with the text "é1" and the cursor at 1, the left part "é" is
    // 2 bytes, so caret is 2.
    const auto caret = static_cast<std::size_t>(text.left(addressField_->cursorPosition()).toUtf8().size());
    model_.editAddress(text.toStdString(), caret, addressField_->hasFocus());
    render();
}

void MainWindow::onFieldEdited(QLineEdit* field) {
    // Ignores the changes render itself makes.
    if (rendering_) return;
    const std::string text = field->text().toStdString();
    if (field == addressField_) onAddressEdited();
    else if (field == hostNameField_) model_.setHostName(text);
    else if (field == decimalField_) model_.setDecimal(text);
    else if (field == hexField_) model_.setHexadecimal(text);
}

// The model applies the address field's Change rules; the focus flag is passed as for an edit.
void MainWindow::writeAddress(const std::string& text) {
    model_.writeAddress(text, addressField_->hasFocus());
    render();
}

void MainWindow::writeHostName(const std::string& text) {
    model_.setHostName(text);
    render();
}

void MainWindow::render() {
    const MainWindowState& state = model_.state();
    // The rollback restores the previous value on every exit, so a nested render does not clear
    // the flag early.
    const QScopedValueRollback<bool> rendering(rendering_, true);
    const QString address = QString::fromStdString(state.address);
    // Only changed text is written, so an unchanged field keeps its caret, selection and undo
    // history.
    if (addressField_->text() != address) {
        addressField_->setText(address);
        // Turns the model's byte caret back into characters by decoding its first `caret` bytes.
        // For "é1" with caret 2, that gives "é", so the position is 1.
        addressField_->setCursorPosition(
            static_cast<int>(QString::fromUtf8(state.address.data(), static_cast<qsizetype>(state.caret)).size()));
    }
    const std::pair<QLineEdit*, const std::string*> outputs[] = {
        {hostNameField_, &state.hostName}, {decimalField_, &state.decimal}, {hexField_, &state.hexadecimal}};
    for (const auto& [field, value] : outputs) {
        const QString shown = QString::fromStdString(*value);
        if (field->text() != shown) field->setText(shown);
    }
    const QString link = QString::fromStdString(state.link);
    // The link is resized and recentred only when its text changes.
    if (linkLabel_->text() != link) setLinkCaption(link);
    linkCaption_->setVisible(state.linkShown);
    linkLabel_->setVisible(state.linkShown);
}

void MainWindow::calculate() {
    // Enter and the button both reach this, so the guard covers both while a command runs.
    if (commandRunning_) return;
    const CalculateOutcome outcome = model_.calculate();
    // Rendered before any box, so the box appears over the updated fields.
    render();

    if (!outcome) {
        // A failed outcome is shown as an error number and a description.
        const ErrorPair error = errorPairOf(outcome.error());
        platform::showErrorPair(boxes_, error.number, error.description);
    } else if (std::holds_alternative<RunFindCommand>(*outcome)) {
        // The model may ask for the find command; findMyAddress does nothing if none is set.
        findMyAddress();
    } else if (const auto* rejection = std::get_if<Rejection>(&*outcome)) {
        // The box's callback runs after it closes, and the QPointer skips reselecting if the
        // window is gone by then.
        boxes_.show(rejection->message, kRejectionStyle, shown::kRejectionTitle, [window = QPointer<MainWindow>(this)] {
            if (window) selectWholeText(window->addressField_);
        });
    } else {
        // On success, the address is reselected and the two results are announced.
        selectWholeText(addressField_);
        platform::announceValues(this, {decimalField_, hexField_});
    }
}

void MainWindow::findMyAddress() {
    if (!findCommand_ || commandRunning_) return;
    ipBeforeLookup_ = addressField_->text();
    hostNameBeforeLookup_ = hostNameField_->text();
    // setCommandRunning(true) sets this again if the command keeps running after it returns. If it
    // stays false, the command finished inside the call.
    lookupRunning_ = false;
    // The command may destroy the window, so the window is checked before anything is announced.
    const QPointer<MainWindow> window(this);
    findCommand_();
    // A command that ran to its end in there is told now; one that runs on
    // is told when it ends.
    if (window && !lookupRunning_) announceLookup();
}

void MainWindow::announceLookup() {
    // If both fields still hold what they held when the lookup started, it found nothing.
    if (addressField_->text() == ipBeforeLookup_ && hostNameField_->text() == hostNameBeforeLookup_) {
        platform::announce(this, QString::fromUtf8(shown::kNoAnswer));
    } else {
        platform::announceValues(this, {addressField_, hostNameField_});
    }
}

void MainWindow::setCommandRunning(bool running) {
    // Only a change from running to stopped announces, so a repeated setCommandRunning(false)
    // announces once.
    const bool ended = commandRunning_ && !running;
    commandRunning_ = running;
    if (running) {
        // Marks the lookup as ongoing for findMyAddress, so it leaves the announcement to the end
        // of the command.
        lookupRunning_ = true;
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
    if (ended) announceLookup();
}

// Clearing the busy pointer goes back to the running pointer, not the normal one; only
// setCommandRunning(false) restores the normal pointer.
void MainWindow::setBusyPointer(bool busy) { setCursor(busy ? Qt::WaitCursor : Qt::BusyCursor); }

// Selects from the start to the end of the field's text.
void MainWindow::selectWholeText(QLineEdit* field) { field->setSelection(0, static_cast<int>(field->text().size())); }

void MainWindow::openLink() {
    // The address is the maker's web base, then kLinkPagePath, then the link's shown text.
    platform::shellOpen(shell_,
                        std::string(platform::kMakerWebBase) + kLinkPagePath + linkLabel_->text().toStdString());
}

void MainWindow::openAbout() {
    if (aboutCommand_) aboutCommand_();
}

// The link sizes itself to its caption and keeps its horizontal centre under
// the centre of the caption line above it.
void MainWindow::setLinkCaption(const QString& caption) {
    linkLabel_->setText(caption);
    // An empty link, left showing after a rejection, is no stop for Tab.
    linkLabel_->setFocusPolicy(caption.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    // The link's width now matches its text, which the centring below needs.
    linkLabel_->adjustSize();
    const QRect line = linkCaption_->geometry();
    // For example, a caption line at x 45 and width 257 with a link 61 wide gives 45 + (257 - 61)
    // / 2 = 143.
    const int left = line.x() + (line.width() - linkLabel_->width()) / 2;
    // Only the horizontal position changes; the designed top is kept.
    linkLabel_->move(left, linkLabel_->y());
}

}  // namespace miravel::calculator
