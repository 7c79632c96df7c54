/*
 * Builds the main window's controls at fixed places and keeps them in step with the window model.
 * User input goes to model_ or actions_; the model's listener calls Render with the part that
 * changed, and that part alone is redrawn from the model. The countdown timer follows the model's
 * progress, which is looked at after each tick and whenever the progress window reports a
 * rendering. The controls must exist before the listener is set, because rendering uses them. A
 * close asked for during a send is put off until the model allows it.
 */
#include "main_window.h"

#include "outer_size.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include "font_dialog.h"
#include "window/app_title.h"

namespace {

using quav::window::MainWindowModel;

constexpr int kOuterWidth = MainWindowModel::kOuterWidth;
constexpr int kOuterHeight = MainWindowModel::kOuterHeight;
constexpr int kStatusBarHeight = 20;

QStringList Items(const std::vector<std::string>& items)
{
    QStringList list;
    for (const std::string& item : items)
        list << QString::fromStdString(item);
    return list;
}

// Index and text go together because the lists are editable: after typing, the text can differ
// from the entry at the current index.
quav::window::ListChoice ChoiceOf(const QComboBox& list)
{
    return {list.currentIndex(), list.currentText().toStdString()};
}

// The designed face, or the nearest sans-serif this system has, at the
// largest size whose line (ascent and descent) fits the designed height, as
// the designed face's did; a face with taller accents would otherwise clip.
QFont DesignFont(int height, bool bold = false)
{
    // Qt's substitution table belongs to the whole process, so the static fills it once, on the
    // first call.
    static const bool substituted = [] {
        QFont::insertSubstitutions(
            QStringLiteral("MS Sans Serif"),
            {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
             QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(bold);
    // Goes down one pixel at a time and stops at the first size that fits. With height 15 and a
    // face whose line measures 18 at 15 pixels, 16 at 14 and 15 at 13, it stops at 13. If nothing
    // fits, the last size tried, 2, stays.
    for (int pixelSize = height; pixelSize > 1; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetrics(font).height() <= height)
            break;
    }
    return font;
}

// pixelSize is the line height that DesignFont has to fit, so the font's own pixel size can come
// out smaller.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, QRect geometry, int pixelSize)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setFont(DesignFont(pixelSize, true));
    button->setAutoDefault(false);
    return button;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, QRect geometry)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(DesignFont(15));
    // Labels size themselves to their text from the designed corner.
    label->adjustSize();
    // adjustSize changed both sides; the designed height is put back and the text's width kept, so
    // the width in geometry does not limit the caption.
    label->resize(label->width(), geometry.height());
    return label;
}

QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items, QRect geometry)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    // A typed text picks an entry when it names one; it never becomes one.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    // With no items Qt leaves the index at -1, which reads as no choice.
    list->setCurrentIndex(0);
    list->setGeometry(geometry);
    return list;
}

}  // namespace

// actions_ is given model_, the dialogs and events_ by reference, so those members have to stay
// declared before it in the class: they are then built earlier and destroyed later. It also gets
// this window as its shell, through which CloseLater and ReturnKeyboard are called.
MainWindow::MainWindow(const quav::Settings& settings, std::unique_ptr<quav::window::Dialogs> dialogs,
                       QWidget* parent) :
    QMainWindow(parent),
    model_(settings.codeWords),
    dialogs_(std::move(dialogs)),
    actions_(settings, model_, *dialogs_, events_, *this)
{
    setObjectName(QStringLiteral("mainWindow"));
    // Has to come first: the listener, RenderActions and lastFocused_ below use the pointers set
    // here.
    BuildControls();

    // Centred at the designed outer size; the frame is taken off once the
    // window manager has told it.
    resize(kOuterWidth, kOuterHeight);
    CentreOnScreen(*this, {kOuterWidth, kOuterHeight});
    outerSize_ = new OuterSizeKeeper(*this, {kOuterWidth, kOuterHeight});

    // What the creation handler does: the caption, the application's title
    // and the hidden progress window.
    setWindowTitle(QString::fromUtf8(quav::window::kAppTitle));
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(quav::window::kAppTitle));
    progressWindow = new ProgressWindow(this, model_.Progress());
    connect(progressWindow, &ProgressWindow::cancelRequested, this, &MainWindow::CancelRequested);
    connect(progressWindow, &ProgressWindow::rendered, this, &MainWindow::FollowCountdown);
    connect(progressWindow, &ProgressWindow::keyboardReleased, this, &MainWindow::ReturnKeyboard);
    // From here on a change in the model redraws its part. The state the actions already have was
    // not reported to this listener, so RenderActions draws it once by hand.
    model_.SetListener([this](MainWindowModel::Part part) { Render(part); });
    RenderActions();
    fontDialog = new FontDialog(this, *dialogs_);

    // The button took the focus in BuildControls, before the connection below existed, so the
    // first value is set by hand.
    lastFocused_ = firmwareButton;
    // The signal covers the whole application; the window() test leaves out focus moving within
    // dialogs and the progress window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // Disabling the buttons for a send moves the focus on; that move
        // is not the user's.
        if (now && now->window() == this && !model_.IsBusy())
            lastFocused_ = now;
    });
}

void MainWindow::RenderConnectionItems()
{
    // Rebuilding the list would otherwise fire followPort with a half-filled list and overwrite
    // the choice that is restored below.
    const QSignalBlocker quiet(portList);
    const QStringList items = Items(model_.ConnectionItems());
    QStringList shown;
    for (int item = 0; item < portList->count(); ++item)
        shown << portList->itemText(item);
    // With A, B shown and A, B, C in the model, the first two match and C alone is appended. With
    // A, C in the model they do not match, and the list is rebuilt.
    if (items.size() >= shown.size() && items.mid(0, shown.size()) == shown) {
        // Only grown at the end: the field, its cursor and an open drop-down
        // stay as the user has them.
        portList->addItems(items.mid(shown.size()));
    } else {
        portList->clear();
        portList->addItems(items);
        // The index is set before the text, because choosing an entry replaces the text of the
        // field, and a text the user typed would be lost.
        const quav::window::ListChoice& choice = model_.PortChoice();
        portList->setCurrentIndex(choice.item);
        portList->setEditText(QString::fromStdString(choice.text));
    }
    // The blocker held the change signals back, so the model is told the list's final state here.
    model_.SetPortChoice(ChoiceOf(*portList));
}

void MainWindow::RenderBrowseNote()
{
    browseNote->setText(QString::fromStdString(model_.BrowseNote()));
    browseNote->setVisible(!model_.BrowseNote().empty());
}

MainWindow::~MainWindow()
{
    // The progress window is a child and would otherwise be destroyed by the base class, after
    // model_, whose progress it was given. Deleting it here keeps that order right. If closeEvent
    // has deleted it already, the QPointer is null and the delete does nothing.
    countdownTimer->stop();
    delete progressWindow;
}

// The client widget has no layout: places are pixels within it, and a control added here needs a
// free rectangle of its own. MakeButton, MakeLabel and MakeList also set the object names by which
// the controls can be found.
void MainWindow::BuildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFont(DesignFont(10));
    client->setBackgroundRole(QPalette::Button);
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    setFont(DesignFont(10));

    firmwareButton = MakeButton(client, "firmwareButton", "Download Firmware", {0, 11, 177, 33}, 15);
    fontButton = MakeButton(client, "fontButton", "Download True Type Font", {0, 54, 177, 33}, 11);
    initializeButton = MakeButton(client, "initializeButton", "Initializing the Printer", {0, 96, 177, 33}, 11);
    dlFirmwareButton = MakeButton(client, "dlFirmwareButton", "Download DL Firmware", {0, 136, 176, 32}, 15);
    binaryButton = MakeButton(client, "binaryButton", "Download Binary File", {0, 170, 176, 33}, 15);
    changeModeButton = MakeButton(client, "changeModeButton", "Change Mode", {182, 143, 118, 33}, 15);

    portLabel = MakeLabel(client, "portLabel", "Connection Port", {182, 7, 94, 16});
    fontLetterLabel = MakeLabel(client, "fontLetterLabel", "Font  Number", {182, 51, 80, 16});

    portList = MakeList(client, "portList", Items(quav::window::PortItems()), {181, 24, 119, 21});
    fontLetterList = MakeList(client, "fontLetterList", Items(quav::window::FontLetterItems()), {182, 67, 118, 21});
    // Below the two lists, in the room before "Change Mode": the designed
    // controls keep their places.
    browseNote = new QLabel(client);
    browseNote->setObjectName(QStringLiteral("browseNote"));
    // The font list ends at 67 + 21 = 88 and "Change Mode" starts at 143; the note takes 92 to 136
    // between them.
    browseNote->setGeometry(182, 92, kOuterWidth - 182 - 16, 44);
    browseNote->setFont(DesignFont(11));
    browseNote->setWordWrap(true);
    browseNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    browseNote->hide();
    // The model follows every change, typed or picked.
    const auto followPort = [this] { model_.SetPortChoice(ChoiceOf(*portList)); };
    // Picking an entry changes the index, while typing may change the text alone, so both signals
    // are followed. A pick can call the function twice; each call hands over the complete choice.
    connect(portList, &QComboBox::currentIndexChanged, this, followPort);
    connect(portList, &QComboBox::editTextChanged, this, followPort);
    const auto followLetter = [this] { model_.SetFontLetterChoice(ChoiceOf(*fontLetterList)); };
    connect(fontLetterList, &QComboBox::currentIndexChanged, this, followLetter);
    connect(fontLetterList, &QComboBox::editTextChanged, this, followLetter);

    // The package size of the firmware download; never shown.
    packageSizeList = new QComboBox(client);
    packageSizeList->setObjectName(QStringLiteral("packageSizeList"));
    // Doubling from 4 gives nine sizes up to 1024. The size selected below must be one of them,
    // because this list is not editable and setCurrentText ignores a text it does not hold.
    // DownloadFirmware reads the current text from here.
    for (int size = 4; size <= 1024; size *= 2)
        packageSizeList->addItem(QString::number(size));
    packageSizeList->setCurrentText(QStringLiteral("512"));
    packageSizeList->hide();

    statusBarWidget = new QStatusBar(this);
    statusBarWidget->setObjectName(QStringLiteral("statusBarWidget"));
    statusBarWidget->setFixedHeight(kStatusBarHeight);
    statusText_ = new QLabel(statusBarWidget);
    statusText_->setObjectName(QStringLiteral("statusText"));
    statusBarWidget->addWidget(statusText_, 1);
    setStatusBar(statusBarWidget);

    countdownTimer = new QTimer(this);
    countdownTimer->setObjectName(QStringLiteral("countdownTimer"));
    // FollowCountdown replaces this interval with the progress model's before it starts the timer.
    countdownTimer->setInterval(2000);
    connect(countdownTimer, &QTimer::timeout, this, &MainWindow::CountdownTick);

    // Each call puts its second control after its first, so the calls form one chain and must stay
    // in this order. It differs from the order of creation, which Tab would follow otherwise.
    QWidget::setTabOrder(firmwareButton, dlFirmwareButton);
    QWidget::setTabOrder(dlFirmwareButton, fontButton);
    QWidget::setTabOrder(fontButton, portList);
    QWidget::setTabOrder(portList, fontLetterList);
    QWidget::setTabOrder(fontLetterList, changeModeButton);
    QWidget::setTabOrder(changeModeButton, binaryButton);
    QWidget::setTabOrder(binaryButton, initializeButton);

    connect(firmwareButton, &QPushButton::clicked, this, &MainWindow::DownloadFirmware);
    connect(dlFirmwareButton, &QPushButton::clicked, this, &MainWindow::DownloadDlFirmware);
    connect(fontButton, &QPushButton::clicked, this, &MainWindow::DownloadFont);
    connect(changeModeButton, &QPushButton::clicked, this, &MainWindow::ChangeMode);
    connect(binaryButton, &QPushButton::clicked, this, &MainWindow::DownloadBinaryFile);
    connect(initializeButton, &QPushButton::clicked, this, &MainWindow::InitializePrinter);
    // Lets eventFilter see the button's key presses before the button handles them.
    firmwareButton->installEventFilter(this);
    firmwareButton->setFocus();
}

QString MainWindow::StatusText() const
{
    return QString::fromStdString(model_.StatusText());
}

void MainWindow::SetStatusText(const QString& text)
{
    // Changes the model only; the label and statusTextChanged follow when the model reports the
    // StatusText part.
    model_.SetStatusText(text.toStdString());
}

void MainWindow::Render(MainWindowModel::Part part)
{
    switch (part) {
    case MainWindowModel::Part::Actions:
        RenderActions();
        break;
    case MainWindowModel::Part::ClientHeight:
        // Without a height from the model the window keeps its size. The keeper was made for the
        // designed outer size, so it is released before another height is set. The height is that
        // of the window without its frame, as resize takes it.
        if (const auto height = model_.ClientHeight()) {
            outerSize_->Release();
            resize(width(), *height);
        }
        break;
    case MainWindowModel::Part::ConnectionItems:
        RenderConnectionItems();
        break;
    case MainWindowModel::Part::BrowseNote:
        RenderBrowseNote();
        break;
    case MainWindowModel::Part::StatusText: {
        const QString text = QString::fromStdString(model_.StatusText());
        statusText_->setText(text);
        emit statusTextChanged(text);
        break;
    }
    }
}

void MainWindow::RenderActions()
{
    using Id = quav::window::Action;
    // An action needs its row here to have its button shown, hidden, enabled or disabled with the
    // model.
    const std::pair<QPushButton*, Id> buttons[] = {
        {firmwareButton, Id::Firmware},     {dlFirmwareButton, Id::DlFirmware}, {fontButton, Id::Font},
        {changeModeButton, Id::ChangeMode}, {binaryButton, Id::BinaryFile},     {initializeButton, Id::Initialize},
    };
    for (const auto& [button, action] : buttons) {
        button->setVisible(model_.IsShown(action));
        button->setEnabled(model_.IsEnabled(action));
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The typed text is copied to the model, and the event still goes on to the base class, so the
    // button reacts to its keys as usual. A key without a character, such as Shift, hands over an
    // empty text.
    if (watched == firmwareButton && event->type() == QEvent::KeyPress && firmwareButton->hasFocus()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab moves the focus and is no character of the button's.
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            model_.TypeOnFirmwareButton(key->text().toStdString());
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The keyboard's place is shown from the start, not only once the
    // keyboard has moved it, so a user knows that typing goes to "Download
    // Firmware". Activation takes the cue away, so it is given once active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !focusCueShown_) {
        // The flag makes this a single event; later activations leave the cue as it is.
        focusCueShown_ = true;
        setAttribute(Qt::WA_KeyboardFocusChange);
        // Setting the attribute repaints nothing, so the focused control is asked to draw itself
        // again with the cue.
        if (QWidget* focused = focusWidget())
            focused->update();
    }
}

void MainWindow::CountdownTick()
{
    // A tick can end the countdown, so the timer is brought in line right after it.
    model_.Progress().Tick();
    FollowCountdown();
}

// Can be called at any time and as often as wanted. A timer that already runs is left alone,
// because starting it again would push the next tick back each time the progress window is
// rendered.
void MainWindow::FollowCountdown()
{
    if (!model_.Progress().CountdownRunning()) {
        countdownTimer->stop();
    } else if (!countdownTimer->isActive()) {
        countdownTimer->setInterval(quav::window::ProgressModel::kCountdownIntervalMs);
        countdownTimer->start();
    }
}

void MainWindow::CancelRequested()
{
    model_.Cancel();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc stops a send, or ends the countdown; the keyboard stays here for both.
    if (event->key() == Qt::Key_Escape) {
        model_.Cancel();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open. CloseLater queues a new close, which comes through
    // here and asks the model again.
    if (model_.RequestClose() == MainWindowModel::CloseDecision::AfterTheSend) {
        // The send stops at its next chance; the window closes once the
        // action has unwound and nothing touches the progress window.
        event->ignore();
        return;
    }
    countdownTimer->stop();
    // The QPointer turns null with this, so the destructor can delete it again without effect.
    delete progressWindow;
    event->accept();
}
