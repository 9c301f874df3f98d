/*
 * Builds the calculator's main window from a table of designed controls and keeps the widgets in
 * step with the model held in model_. The window is event filter for every control in the tab
 * chain, so its KeyPress rules, input-method handling and GotFocus run before the control acts.
 * Edits feed the model, and render writes the model's state back with rendering_ set, so those
 * writes do not return as edits. The calculate button asks the model for an outcome, then runs the
 * find command, shows a box, or selects the address and reads out the values. setCommandRunning
 * marks a find command in progress, which blocks editing and calculating until it ends.
 */
#include "calculator/frm_main.h"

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

#include "calculator/address_input_rules.h"
#include "calculator/address_model.h"
#include "platform/accessible_texts.h"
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

namespace miravel::calculator {
namespace {

using platform::ColourDesign;
using platform::Face;
using platform::FontDesign;
using platform::rgb;

// Picks the widget makeControl creates: QFrame, QLineEdit for both field kinds, QPushButton,
// QLabel, or ClickableLabel for links.
enum class Kind { Frame, AddressField, ReadOnlyField, CommandButton, Label, Link };

// The window's client area in twips. applyDesign sizes the window from it, and setFixedSize then
// freezes that size.
constexpr double kClientWidthTwips = 5190;
constexpr double kClientHeightTwips = 4635;
constexpr FontDesign kWindowFont{Face::MsSansSerif, 8.25};
constexpr FontDesign kFieldFont{Face::CourierNew, 12, true};
constexpr FontDesign kCaptionFont{Face::CourierNew, 15.75, true};
constexpr FontDesign kLinkFont{Face::MsSansSerif, 8.25, false, true};
constexpr ColourDesign kFieldBackground = rgb(255, 255, 225);
constexpr ColourDesign kLinkBlue = rgb(0, 0, 255);
constexpr ColourDesign kWhite = rgb(255, 255, 255);
// The tooltip of both frames; the Escape it names is handled by Form_KeyPress for any control in
// the tab chain.
constexpr std::string_view kClearTip = "Escape para Limpiar";
// Designed heights are tight for the captions' fonts: the text is anchored at
// the top so only empty space below the capitals can be cut.
constexpr Qt::Alignment kRightTop = Qt::AlignRight | Qt::AlignTop;
constexpr Qt::Alignment kCentreTop = Qt::AlignHCenter | Qt::AlignTop;

// The controls in tab order; a control inside a frame is placed relative to
// the frame's top left corner.
// clang-format off
constexpr platform::ControlDesign<Kind> kControls[] = {
    {.name = "txtIp", .kind = Kind::AddressField, .inside = "FraPrinc", .box = {720, 240, 2535, 375},
     .font = kFieldFont, .back = kFieldBackground, .tooltip = "Escriba IP"},
    {.name = "cmdBuscar", .kind = Kind::CommandButton, .inside = "FraPrinc", .box = {3360, 240, 1215, 375},
     .caption = "&Buscar mi IP"},
    {.name = "txtHostName", .kind = Kind::ReadOnlyField, .inside = "FraPrinc", .box = {1080, 720, 3495, 375},
     .font = kFieldFont, .back = kFieldBackground, .caption = kHostNamePrompt, .tooltip = "Nombre Servidor"},
    {.name = "txtDec", .kind = Kind::ReadOnlyField, .inside = "FraSeg", .box = {1935, 360, 2535, 375},
     .font = kFieldFont, .back = kFieldBackground, .tooltip = "Valor Decimal"},
    {.name = "txtHex", .kind = Kind::ReadOnlyField, .inside = "FraSeg", .box = {1935, 960, 2535, 375},
     .font = kFieldFont, .back = kFieldBackground, .tooltip = "Valor Hexadecimal"},
    {.name = "cmdCalcular", .kind = Kind::CommandButton, .inside = "FraSeg", .box = {1988, 2280, 1215, 495},
     .caption = "&Calcular Valores"},
    {.name = "FraPrinc", .kind = Kind::Frame, .box = {120, 120, 4935, 1335}, .back = platform::kSystemWindowColour,
     .tooltip = kClearTip},
    {.name = "lblIp", .kind = Kind::Label, .inside = "FraPrinc", .box = {120, 240, 495, 255}, .font = kCaptionFont,
     .caption = "IP"},
    {.name = "FraSeg", .kind = Kind::Frame, .box = {120, 1560, 4935, 2895}, .back = kWhite, .tooltip = kClearTip},
    {.name = "lblVisita", .kind = Kind::Label, .inside = "FraSeg", .box = {668, 1560, 3855, 255},
     .font = {Face::CourierNew, 12, true}, .caption = "Visita esta IP navegando:"},
    {.name = "lblHex", .kind = Kind::Label, .inside = "FraSeg", .box = {495, 960, 1335, 255}, .font = kCaptionFont,
     .caption = "IP HEX", .alignment = kRightTop},
    {.name = "lblIpDec", .kind = Kind::Label, .inside = "FraSeg", .box = {615, 360, 1215, 255},
     .font = kCaptionFont, .caption = "IP DEC", .alignment = kRightTop},
    {.name = "lblLink", .kind = Kind::Link, .inside = "FraSeg", .box = {2558, 1920, 75, 195}, .text = kLinkBlue,
     .alignment = kCentreTop},
    {.name = "lblAcerca", .kind = Kind::Link, .box = {0, 4440, 510, 195}, .font = kLinkFont, .text = kLinkBlue,
     .caption = "Acerca"},
    {.name = "lblHost", .kind = Kind::Label, .inside = "FraPrinc", .box = {120, 720, 855, 255},
     .font = kCaptionFont, .caption = "HOST"},
};
// clang-format on

QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

// Creates only the bare widget under the given parent; applyDesign adds the name, box, font and
// colours afterwards. The caption becomes a field's starting text or a button's or label's text,
// and frames ignore it.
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
        // Only ReadOnlyField rows are read-only, so txtIp is the one field the user types in.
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
        // Links are ClickableLabel so they can emit clicked. Plain-text format keeps any caption
        // from being read as rich text.
        QLabel* label =
            kind == Kind::Link ? new platform::ClickableLabel(caption, parent) : new QLabel(caption, parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(alignment);
        if (kind == Kind::Link) label->setCursor(Qt::PointingHandCursor);
        return label;
    }
    }
    // This line is reached only for a Kind value outside the enum.
    return nullptr;
}

// Each field is named, for assistive technology, by the caption beside it.
constexpr std::pair<std::string_view, std::string_view> kFieldCaptions[] = {
    {"txtIp", "lblIp"},
    {"txtHostName", "lblHost"},
    {"txtDec", "lblIpDec"},
    {"txtHex", "lblHex"},
};

// The entries of a text field's menu. None shows a shortcut: the address
// field swallows Ctrl+letter keys, and every entry here runs the field's
// rules like any other change of its text.
struct MenuEntry {
    // Null marks a separator row.
    const char* caption;
    void (*run)(QLineEdit&);
    // Asked once, when the menu opens.
    bool (*enabled)(const QLineEdit&);
    // Rows marked true are dropped on read-only fields and while a command runs, separator rows
    // included.
    bool editsText;
};
const MenuEntry kFieldMenu[] = {
    {"Deshacer", [](QLineEdit& f) { f.undo(); }, [](const QLineEdit& f) { return f.isUndoAvailable(); }, true},
    {"Rehacer", [](QLineEdit& f) { f.redo(); }, [](const QLineEdit& f) { return f.isRedoAvailable(); }, true},
    {nullptr, nullptr, nullptr, true},
    {"Cortar", [](QLineEdit& f) { f.cut(); }, [](const QLineEdit& f) { return f.hasSelectedText(); }, true},
    {"Copiar", [](QLineEdit& f) { f.copy(); }, [](const QLineEdit& f) { return f.hasSelectedText(); }, false},
    {"Pegar", [](QLineEdit& f) { f.paste(); },
     [](const QLineEdit&) { return !QGuiApplication::clipboard()->text().isEmpty(); }, true},
    {"Eliminar", [](QLineEdit& f) { f.del(); }, [](const QLineEdit& f) { return f.hasSelectedText(); }, true},
    {nullptr, nullptr, nullptr, false},
    {"Seleccionar todo", [](QLineEdit& f) { f.selectAll(); }, [](const QLineEdit& f) { return !f.text().isEmpty(); },
     false},
};

}  // namespace

// The title bar has a system menu, a minimise button and a close button, and nothing else.
// buildControls must run before Form_Load, which centres the window by its fixed size.
frmMain::frmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    buildControls();
    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::buildControls() {
    setWindowTitle(QStringLiteral("Miravel"));
    setWindowIcon(platform::programIcon());
    // The window is designed like a control, from its client box in twips.
    platform::applyDesign(this, "frmMain", {0, 0, kClientWidthTwips, kClientHeightTwips}, kWindowFont, {},
                          platform::kSystemWindowColour, {});
    // The size that applyDesign produced is frozen here.
    setFixedSize(size());
    platform::refuseMaximising(this);

    // Frames first, so the controls inside them have their parent.
    for (const bool framesPass : {true, false}) {
        for (const auto& row : kControls) {
            // Each pass skips the rows of the other kind.
            if ((row.kind == Kind::Frame) != framesPass) continue;
            // A row names its frame rather than pointing to it, so the frame is looked up among
            // the window's descendants.
            QWidget* parent = row.inside.empty() ? static_cast<QWidget*>(this) : findChild<QFrame*>(text(row.inside));
            QWidget* control = makeControl(row.kind, text(row.caption), row.alignment, parent);
            platform::applyDesign(control, row);
        }
    }
    std::vector<QWidget*> controls;
    // Controls are collected in table order, which is the tab order. Only the widgets that
    // chainTabOrder returns get the event filter below.
    for (const auto& row : kControls) controls.push_back(findChild<QWidget*>(text(row.name)));
    const std::vector<QWidget*> tabOrder = platform::chainTabOrder(controls);

    // The kept pointers are looked up by row name, so a name changed in kControls must change here
    // too.
    txtIp_ = findChild<QLineEdit*>(QStringLiteral("txtIp"));
    cmdBuscar_ = findChild<QPushButton*>(QStringLiteral("cmdBuscar"));
    txtHostName_ = findChild<QLineEdit*>(QStringLiteral("txtHostName"));
    txtDec_ = findChild<QLineEdit*>(QStringLiteral("txtDec"));
    txtHex_ = findChild<QLineEdit*>(QStringLiteral("txtHex"));
    cmdCalcular_ = findChild<QPushButton*>(QStringLiteral("cmdCalcular"));
    lblVisita_ = findChild<QLabel*>(QStringLiteral("lblVisita"));
    lblLink_ = findChild<platform::ClickableLabel*>(QStringLiteral("lblLink"));
    lblAcerca_ = findChild<platform::ClickableLabel*>(QStringLiteral("lblAcerca"));

    // kAddressMaxLength bounds typed and pasted text alike.
    txtIp_->setMaxLength(static_cast<int>(kAddressMaxLength));
    // The default button: Enter anywhere but on another button presses it.
    cmdCalcular_->setDefault(true);
    // The visit line and the link start hidden; render shows them when the state's linkShown is
    // set.
    lblVisita_->hide();
    lblLink_->hide();
    // This label is sized to its caption rather than to its designed box.
    lblAcerca_->adjustSize();
    for (const auto& [field, caption] : kFieldCaptions) {
        findChild<QLabel*>(text(caption))->setBuddy(findChild<QLineEdit*>(text(field)));
    }
    platform::showFocusRing(this);

    // Key preview, input methods and GotFocus: the window sees every key
    // before the control does.
    for (QWidget* control : tabOrder) control->installEventFilter(this);
    for (QLineEdit* field : {txtIp_, txtHostName_, txtDec_, txtHex_}) {
        // The CustomContextMenu policy set in makeControl makes the fields emit this signal
        // instead of showing Qt's own menu.
        connect(field, &QWidget::customContextMenuRequested, this,
                [this, field](const QPoint& position) { showFieldMenu(field, position); });
    }

    connect(cmdCalcular_, &QPushButton::clicked, this, &frmMain::cmdCalcular_Click);
    connect(cmdBuscar_, &QPushButton::clicked, this, &frmMain::cmdBuscar_Click);
    for (QLineEdit* field : {txtIp_, txtHostName_, txtDec_, txtHex_}) {
        // textChanged fires on setText as well as on typing, which is why fieldEdited first checks
        // rendering_.
        connect(field, &QLineEdit::textChanged, this, [this, field] { fieldEdited(field); });
    }
    connect(lblLink_, &platform::ClickableLabel::clicked, this, &frmMain::lblLink_Click);
    connect(lblAcerca_, &platform::ClickableLabel::clicked, this, &frmMain::lblAcerca_Click);

    txtIp_->setFocus();
}

// A new menu is built for every request, so its rows reflect the field and commandRunning_ at that
// moment. exec blocks until the menu closes.
void frmMain::showFieldMenu(QLineEdit* field, const QPoint& position) {
    QMenu menu(field);
    menu.setObjectName(QStringLiteral("menuCampo"));
    bool separatorDue = false;
    for (const MenuEntry& entry : kFieldMenu) {
        // Editing rows, including the first separator, are dropped before the separator test
        // below.
        if (entry.editsText && (field->isReadOnly() || commandRunning_)) continue;
        if (!entry.caption) {
            // A separator is only noted here. It is added before the next entry shown, and only if
            // an entry precedes it, so the menu never starts, ends or doubles with a line.
            separatorDue = !menu.isEmpty();
            continue;
        }
        if (separatorDue) menu.addSeparator();
        separatorDue = false;
        QAction* action = menu.addAction(QString::fromUtf8(entry.caption));
        action->setEnabled(entry.enabled(*field));
        // The action's context is the field, so the connection ends with the field. An edit run
        // here changes the text, which reaches fieldEdited through textChanged.
        connect(action, &QAction::triggered, field, [field, run = entry.run] { run(*field); });
    }
    // The request position is in field coordinates, hence the mapping to the screen.
    menu.exec(field->mapToGlobal(position));
}

void frmMain::Form_Load() {
    platform::centreWithFractionalHalves(this);
    // The outer size is known only once a window manager has framed the window.
    platform::centreAgainWhenFramed(this, platform::centreWithFractionalHalves);
}

// Returning true swallows the event before the watched control sees it; returning false lets it
// through.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        // A control regains the focus it had when the window is reactivated or
        // a context menu closes: that is no GotFocus, and keeps the selection.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A first FocusIn with the activation reason is not a return, because activatedOnce_ is
        // still false. It counts as GotFocus and selects the field's text.
        const bool returning =
            reason == Qt::PopupFocusReason || (reason == Qt::ActiveWindowFocusReason && activatedOnce_);
        // Any FocusIn sets this flag, so only the first FocusIn in the window's life can take that
        // exception.
        activatedOnce_ = true;
        if (returning) return false;
        if (watched == txtIp_) txtIp_GotFocus();
        else if (watched == txtHostName_) txtHostName_GotFocus();
        else if (watched == txtDec_) txtDec_GotFocus();
        else if (watched == txtHex_) txtHex_GotFocus();
        return false;
    }
    // With committed text, the event is replaced by synthetic key presses and swallowed. While
    // still composing, it passes through.
    if (event->type() == QEvent::InputMethod && watched == txtIp_) {
        return typeCommittedText(*static_cast<QInputMethodEvent*>(event));
    }
    if (event->type() != QEvent::KeyPress) return false;

    auto* key = static_cast<QKeyEvent*>(event);
    // While a command runs, every key but Tab and Backtab is swallowed. Focus can move, but
    // nothing is typed or pressed.
    if (commandRunning_) return key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // A focused button or link takes Enter itself.
    if (enter && !qobject_cast<QPushButton*>(watched) && !qobject_cast<platform::ClickableLabel*>(watched)) {
        // click() runs cmdCalcular_Click through the clicked signal. The Enter is consumed, so no
        // field acts on it as well.
        cmdCalcular_->click();
        return true;
    }
    // Keys without a character code pass on untouched.
    std::optional<int> code = platform::characterCode(key);
    if (!code) return false;
    // Form_KeyPress sees every code, and txtIp_KeyPress then sees the address field's. Both can
    // set the code to 0. A letter in txtIp becomes 0 and never reaches the field; Escape stays 27
    // and reaches the control.
    Form_KeyPress(*code);
    if (watched == txtIp_) txtIp_KeyPress(*code);
    // A handler can only swallow the key. A changed non-zero code is not written back into the
    // event.
    return *code == 0;
}

// Text committed by an input method (a dead key and a letter, a compose
// sequence, an on-screen keyboard) is typed into the address field one
// character at a time, so it passes the same KeyPress rules as typed keys.
bool frmMain::typeCommittedText(const QInputMethodEvent& event) {
    const QString committed = event.commitString();
    if (committed.isEmpty()) return false;  // still composing: shown, not yet typed
    // The preedit part is forwarded on its own, without the commit, so the field's composing
    // display still updates.
    if (!event.preeditString().isEmpty() || !event.attributes().isEmpty()) {
        QInputMethodEvent composing(event.preeditString(), event.attributes());
        QCoreApplication::sendEvent(txtIp_, &composing);
    }
    for (const QChar character : committed) {
        const QString typed(character);
        // sendEvent runs the synthetic press through this window's event filter too. The key code
        // is the upper-case character: "é" gives key É with text "é".
        QKeyEvent press(QEvent::KeyPress, static_cast<int>(typed.toUpper().at(0).unicode()), Qt::NoModifier, typed);
        QCoreApplication::sendEvent(txtIp_, &press);
    }
    // The original event is swallowed so that the committed text is not inserted a second time.
    return true;
}

void frmMain::Form_KeyPress(int& keyAscii) {
    // Only Escape acts here. The code is left as it is, so Escape still reaches the control
    // afterwards.
    if (keyAscii != kKeyEscape) return;
    model_.escape();
    render();
}

// The rule judges the text as it stands before the key applies.
void frmMain::txtIp_KeyPress(int& keyAscii) { keyAscii = filterAddressKey(keyAscii, txtIp_->text().toStdString()); }

void frmMain::txtIp_Change() {
    const QString text = txtIp_->text();
    // The model works on UTF-8 bytes, so the caret goes from a UTF-16 index to a byte offset. "é1"
    // with the caret after "é" gives 2.
    const auto caret = static_cast<std::size_t>(text.left(txtIp_->cursorPosition()).toUtf8().size());
    // The field's focus goes to the model with the text and caret; render then shows whatever text
    // the model keeps.
    model_.editAddress(text.toStdString(), caret, txtIp_->hasFocus());
    render();
}

void frmMain::fieldEdited(QLineEdit* field) {
    // Without this guard, each setText in render would return to the model as an edit.
    if (rendering_) return;
    const std::string text = field->text().toStdString();
    // Only the address goes through the Change handler. The other fields' text is stored in the
    // model as it stands.
    if (field == txtIp_) txtIp_Change();
    else if (field == txtHostName_) model_.setHostName(text);
    else if (field == txtDec_) model_.setDecimal(text);
    else if (field == txtHex_) model_.setHexadecimal(text);
}

// Text set by the program rather than typed goes through the model's writeAddress; render then
// shows the result.
void frmMain::writeAddress(const std::string& text) {
    model_.writeAddress(text, txtIp_->hasFocus());
    render();
}

void frmMain::writeHostName(const std::string& text) {
    model_.setHostName(text);
    render();
}

void frmMain::render() {
    const MainWindowState& state = model_.state();
    // rendering_ stays true for the whole method and returns to its former value on any exit.
    const QScopedValueRollback<bool> rendering(rendering_, true);
    const QString address = QString::fromStdString(state.address);
    // A field is rewritten only when its text differs, since setText clears QLineEdit's undo
    // history and moves the caret. Typing the model accepted is left untouched.
    if (txtIp_->text() != address) {
        txtIp_->setText(address);
        // The model's caret, a UTF-8 byte offset, is turned back into a UTF-16 position: "é1" with
        // caret 2 gives 1.
        txtIp_->setCursorPosition(
            static_cast<int>(QString::fromUtf8(state.address.data(), static_cast<qsizetype>(state.caret)).size()));
    }
    const std::pair<QLineEdit*, const std::string*> outputs[] = {
        {txtHostName_, &state.hostName}, {txtDec_, &state.decimal}, {txtHex_, &state.hexadecimal}};
    for (const auto& [field, value] : outputs) {
        const QString shown = QString::fromStdString(*value);
        if (field->text() != shown) field->setText(shown);
    }
    const QString link = QString::fromStdString(state.link);
    // The link is set only when it changes, since setLinkCaption resizes and re-centres it.
    if (lblLink_->text() != link) setLinkCaption(link);
    lblVisita_->setVisible(state.linkShown);
    lblLink_->setVisible(state.linkShown);
}

void frmMain::cmdCalcular_Click() {
    // A click while a command runs does nothing.
    if (commandRunning_) return;
    const CalculateOutcome outcome = model_.calculate();
    // Rendered first, so the fields show the outcome before any box appears.
    render();

    if (std::holds_alternative<RunFindCommand>(outcome)) {
        cmdBuscar_Click();
    } else if (const auto* rejection = std::get_if<Rejection>(&outcome)) {
        // The QPointer turns null if the window is destroyed before the box closes. The callback
        // then does nothing; otherwise it reselects the address.
        platform::messageBoxes().show(rejection->message, platform::kMessageInformation | platform::kMessageRightToLeft,
                                      kRejectionTitle, [window = QPointer<frmMain>(this)] {
                                          if (window) window->txtIp_GotFocus();
                                      });
    } else if (const auto* error = std::get_if<TrappedError>(&outcome)) {
        platform::showErrorPair(error->number, error->description);
    } else {
        // On success the address is selected again, and the decimal and hexadecimal values are
        // read out to assistive technology.
        txtIp_GotFocus();
        platform::announceValues(this, {txtDec_, txtHex_});
    }
}

void frmMain::cmdBuscar_Click() {
    // Without a find command, or while one runs, the click does nothing.
    if (!findCommand_ || commandRunning_) return;
    // The texts before the lookup are kept so that announceLookup can tell whether anything
    // changed.
    ipBeforeLookup_ = txtIp_->text();
    hostNameBeforeLookup_ = txtHostName_->text();
    // Cleared here, and set by setCommandRunning(true) if the command goes on running after this
    // call returns.
    lookupRunning_ = false;
    // The command may destroy the window, so it is watched through a QPointer.
    const QPointer<frmMain> window(this);
    findCommand_();
    // A command that ran to its end in there is told now; one that runs on
    // is told when it ends.
    if (window && !lookupRunning_) announceLookup();
}

void frmMain::announceLookup() {
    // If both texts are unchanged, the result is announced as no answer; otherwise both fields are
    // read out.
    if (txtIp_->text() == ipBeforeLookup_ && txtHostName_->text() == hostNameBeforeLookup_) {
        platform::announce(this, QString::fromUtf8(platform::accessible_texts::kNoAnswer));
    } else {
        platform::announceValues(this, {txtIp_, txtHostName_});
    }
}

void frmMain::setCommandRunning(bool running) {
    // Only a change from running to not running counts as an end. A repeated false, or a false
    // with no command running, announces nothing.
    const bool ended = commandRunning_ && !running;
    commandRunning_ = running;
    if (running) {
        // Tells cmdBuscar_Click that the announcement is left for the command's end.
        lookupRunning_ = true;
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
    if (ended) announceLookup();
}

void frmMain::setBusyPointer(bool busy) { setCursor(busy ? Qt::WaitCursor : Qt::BusyCursor); }

// The length is counted in UTF-16 units, as QLineEdit counts.
void frmMain::selectWholeText(QLineEdit* field) { field->setSelection(0, static_cast<int>(field->text().size())); }

// Each GotFocus selects the whole field, as do the return from a rejection box and a successful
// calculate.
void frmMain::txtIp_GotFocus() { selectWholeText(txtIp_); }
void frmMain::txtHostName_GotFocus() { selectWholeText(txtHostName_); }
void frmMain::txtDec_GotFocus() { selectWholeText(txtDec_); }
void frmMain::txtHex_GotFocus() { selectWholeText(txtHex_); }

void frmMain::lblLink_Click() {
    // The link's caption is appended as it stands to the maker site base and the link page path.
    platform::shellOpen(std::string(platform::kMakerWebBase) + kLinkPagePath + lblLink_->text().toStdString());
}

void frmMain::lblAcerca_Click() {
    // Without an about command, the click does nothing.
    if (aboutCommand_) aboutCommand_();
}

// The link sizes itself to its caption and keeps its horizontal centre under
// the centre of the caption line above it.
void frmMain::setLinkCaption(const QString& caption) {
    lblLink_->setText(caption);
    // An empty link, left showing after a rejection, is no stop for Tab.
    lblLink_->setFocusPolicy(caption.isEmpty() ? Qt::NoFocus : Qt::TabFocus);
    lblLink_->adjustSize();
    const QRect line = lblVisita_->geometry();
    // The halving is integer: a caption line at x 44 and 257 wide, with a link 120 wide, gives
    // left = 44 + 68 = 112.
    const int left = line.x() + (line.width() - lblLink_->width()) / 2;
    // Only the left edge moves; the top keeps its designed place.
    lblLink_->move(left, lblLink_->y());
}

}  // namespace miravel::calculator
