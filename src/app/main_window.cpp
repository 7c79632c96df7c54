/*
 * Builds the main window's controls and ties them to the actions, the typed code words and the
 * progress window's countdown. Key presses on the firmware button pass through the event filter to
 * TypeOnFirmwareButton, which collects them and reveals hidden buttons. The countdown timer
 * advances the progress window's gauge until it is full or the countdown is stopped. The busy_
 * flag decides what Cancel, Esc and closing mean: during an action they ask the host to cancel,
 * and a close is remembered in closePending_ and refused for the moment.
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
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include "app_title.h"
#include "gui_host.h"
#include "font_dialog.h"
#include "port/system_port.h"

namespace {

constexpr int kOuterWidth = 400;
constexpr int kOuterHeight = 260;
// A client height, unlike the two outer sizes above, so no frame is subtracted from it.
constexpr int kRevealedClientHeight = 240;
// The 21st collected character clears everything, itself included, so a longer code word could not
// match.
constexpr int kTypedWordLimit = 20;
constexpr int kStatusBarHeight = 20;

// The designed face, or the nearest sans-serif this system has, at the
// largest size whose line (ascent and descent) fits the designed height, as
// the designed face's did; a face with taller accents would otherwise clip.
QFont DesignFont(int height, bool bold = false)
{
    // The static initialiser runs once, so the substitutions are entered a single time however
    // many fonts are made.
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
    // Steps down one pixel at a time. For a height of 15, if size 15 gives a line of 18, size 14
    // one of 16 and size 13 one of 15, then 13 is taken. Size 2 is the last one tried and is kept
    // even if its line is too tall.
    for (int pixelSize = height; pixelSize > 1; --pixelSize) {
        font.setPixelSize(pixelSize);
        if (QFontMetrics(font).height() <= height)
            break;
    }
    return font;
}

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
    // adjustSize() has set both dimensions; the width stays with the text and the height goes back
    // to the designed one.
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
    list->setCurrentIndex(0);
    list->setGeometry(geometry);
    return list;
}

}  // namespace

// Takes over the dialogs, which must not be null: the pointer is dereferenced below without a
// check.
MainWindow::MainWindow(const quav::Settings& settings, std::unique_ptr<Dialogs> dialogs, QWidget* parent) :
    QMainWindow(parent),
    codeWords_(settings.codeWords),
    fontNameEncoding_(settings.fontNameEncoding),
    dialogs_(std::move(dialogs))
{
    setObjectName(QStringLiteral("mainWindow"));
    BuildControls();

    // The lambdas hold their own copies of the ports and the vendor id, so they stay valid after
    // the caller's settings are gone.
    const std::map<std::string, std::string> ports = settings.ports;
    makeDevice_ = [ports] { return quav::MakeSystemDevice(ports); };
    const std::string vendor = settings.usbVendorId;
    findUsbPrinter_ = [vendor] { return quav::FindSystemUsbPrinter(vendor); };
    host_ = std::make_unique<GuiHost>(*this, *dialogs_);

    // Centred at the designed outer size; the frame is taken off once the
    // window system has told its size.
    resize(kOuterWidth, kOuterHeight);
    // A first placement that takes the client size for the whole window; showEvent corrects size
    // and place when the frame is known. Without a screen the position is left to the window
    // system.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    // What the creation handler does: the caption, the application's title
    // and the hidden progress window.
    setWindowTitle(QString::fromUtf8(kAppTitle));
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(kAppTitle));
    progressWindow = new ProgressWindow(this, 0, 0, 0);
    connect(progressWindow, &ProgressWindow::cancelRequested, this, &MainWindow::CancelRequested);
    fontDialog = new FontDialog(this, [this](QWidget* parent, const std::string& text, const std::string& detail) {
        dialogs_->Message(parent, text, detail);
    });
}

MainWindow::~MainWindow()
{
    // closeEvent may have deleted the progress window already; the QPointer is null then and the
    // delete does nothing.
    countdownTimer->stop();
    delete progressWindow;
}

void MainWindow::BuildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFont(DesignFont(10));
    client->setBackgroundRole(QPalette::Button);
    client->setAutoFillBackground(true);
    setCentralWidget(client);
    setFont(DesignFont(10));

    // The controls have fixed places and no layout. The braces give x, y, width and height: this
    // button ends at 11 + 33 = 44 and the next one starts at 54.
    firmwareButton = MakeButton(client, "firmwareButton", "Download Firmware", {0, 11, 177, 33}, 15);
    fontButton = MakeButton(client, "fontButton", "Download True Type Font", {0, 54, 177, 33}, 11);
    initializeButton = MakeButton(client, "initializeButton", "Initializing the Printer", {0, 96, 177, 33}, 11);
    dlFirmwareButton = MakeButton(client, "dlFirmwareButton", "Download DL Firmware", {0, 136, 176, 32}, 15);
    binaryButton = MakeButton(client, "binaryButton", "Download Binary File", {0, 170, 176, 33}, 15);
    changeModeButton = MakeButton(client, "changeModeButton", "Change Mode", {182, 143, 118, 33}, 15);
    // These three wait for their code words in TypeOnFirmwareButton.
    dlFirmwareButton->hide();
    binaryButton->hide();
    changeModeButton->hide();

    portLabel = MakeLabel(client, "portLabel", "Connection Port", {182, 7, 94, 16});
    fontLetterLabel = MakeLabel(client, "fontLetterLabel", "Font  Number", {182, 51, 80, 16});

    // GetPortIndex goes by position, so the order matters: USB at 0, LPT1 at 1 and COM1 to COM8 at
    // 2 to 9.
    QStringList ports{QStringLiteral("USB"), QStringLiteral("LPT1")};
    for (int n = 1; n <= 8; ++n)
        ports << QStringLiteral("COM%1 115200").arg(n);
    portList = MakeList(client, "portList", ports, {181, 24, 119, 21});

    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QStringLiteral("T") + QLatin1Char(c);
    fontLetterList = MakeList(client, "fontLetterList", letters, {182, 67, 118, 21});

    // The package size of the firmware download; never shown.
    packageSizeList = new QComboBox(client);
    packageSizeList->setObjectName(QStringLiteral("packageSizeList"));
    for (int size = 4; size <= 1024; size *= 2)
        packageSizeList->addItem(QString::number(size));
    // On a list that cannot be edited this selects the entry with that text, so it has to be one
    // of the sizes added above.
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
    // StartCountdownTimer sets one second instead before it starts the timer.
    countdownTimer->setInterval(2000);
    connect(countdownTimer, &QTimer::timeout, this, &MainWindow::CountdownTick);

    // Each call links one pair, so together they form a chain. Hidden buttons keep their place in
    // it and are passed over until they are shown.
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
    // The filter sees the button's keys before the button does. The focus starts here so that a
    // code word can be typed at once.
    firmwareButton->installEventFilter(this);
    firmwareButton->setFocus();
}

// Turns the list position into a port index. Position 4, which is COM3, gives 4 - 1 = 3; a text
// that matches no entry gives -1.
int MainWindow::GetPortIndex() const
{
    int index = portList->currentIndex();
    // An edited text counts only when it names an entry exactly.
    if (index >= 0 && portList->currentText() != portList->itemText(index))
        index = portList->findText(portList->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    switch (index) {
    case 0:
        return quav::kPortIndexUsb;
    case 1:
        return quav::kPortIndexLpt1;
    default:
        return index >= 2 && index <= 9 ? index - 1 : index;
    }
}

quav::DownloadHost& MainWindow::Host()
{
    return *host_;
}

QString MainWindow::StatusText() const
{
    return statusText_->text();
}

// The signal goes out on every call, even when the text is the one already shown.
void MainWindow::SetStatusText(const QString& text)
{
    statusText_->setText(text);
    emit statusTextChanged(text);
}

// Only listens: the event still goes on to the base class, so the button reacts to its keys as
// usual.
bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == firmwareButton && event->type() == QEvent::KeyPress && firmwareButton->hasFocus()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab moves the focus and is no character of the button's.
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            TypeOnFirmwareButton(key->text());
    }
    return QMainWindow::eventFilter(watched, event);
}

// Compares the whole collected text with each code word, not just its end. For a word "abc",
// typing "xabc" collects "xabc" and does not match; the stray letter stays until the limit clears
// the text. One key press may bring several characters or none, hence the loop.
void MainWindow::TypeOnFirmwareButton(const QString& text)
{
    for (const QChar c : text) {
        typedWord_ += c;
        if (typedWord_.size() > kTypedWordLimit)
            typedWord_.clear();
        const auto matches = [this](const std::string& word) {
            // An empty code word has to be ruled out, since it would equal the collected text
            // whenever that has just been cleared by the limit.
            return !word.empty() && typedWord_ == QString::fromStdString(word);
        };
        if (matches(codeWords_.dlFirmware)) {
            SetClientHeight(kRevealedClientHeight);
            // The DL firmware and binary file buttons take turns, each word hiding the other's
            // button. The Change Mode button is independent of both.
            binaryButton->hide();
            dlFirmwareButton->show();
            typedWord_.clear();
        } else if (matches(codeWords_.changeMode)) {
            SetClientHeight(kRevealedClientHeight);
            changeModeButton->show();
            typedWord_.clear();
        } else if (matches(codeWords_.binaryFile)) {
            SetClientHeight(kRevealedClientHeight);
            dlFirmwareButton->hide();
            binaryButton->show();
            typedWord_.clear();
        }
    }
}

void MainWindow::SetClientHeight(int height)
{
    // This is the main window's height without its frame, so the status bar is part of it.
    resize(width(), height);
}

// The frame can be measured only once the window is shown. The flag is set whether or not a frame
// was found, so this happens on the first show alone and later shows leave the user's size and
// position as they are.
void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (outerSizeApplied_)
        return;
    outerSizeApplied_ = true;
    if (ResizeToOuterSize(*this, {kOuterWidth, kOuterHeight}))
        CentreOnScreen(*this, {kOuterWidth, kOuterHeight});
}

// The gauge's range and progress are not touched here, so they must be set before the first tick.
void MainWindow::StartCountdownTimer()
{
    countdownTimer->setInterval(1000);
    if (progressWindow)
        progressWindow->ShowProgress();
    countdownTimer->start();
}

// Adds one step per tick. With a maximum of 30 the countdown goes on at 29, since 29 > 29 is
// false, and ends at 30. If the progress window has been deleted, the timer just stops.
void MainWindow::CountdownTick()
{
    if (!progressWindow) {
        countdownTimer->stop();
        return;
    }
    quav::Gauge& gauge = progressWindow->gaugeWidget->gauge();
    gauge.SetProgress(gauge.Progress() + 1);
    if (gauge.Progress() > gauge.MaxValue() - 1) {
        countdownTimer->stop();
        progressWindow->hide();
    }
}

// Ends a countdown early by filling the gauge and hiding the window. When the timer is not running
// it returns first, leaving the gauge and window alone.
void MainWindow::StopCountdown()
{
    if (!countdownTimer->isActive())
        return;
    countdownTimer->stop();
    if (progressWindow) {
        quav::Gauge& gauge = progressWindow->gaugeWidget->gauge();
        gauge.SetProgress(gauge.MaxValue());
        progressWindow->hide();
    }
}

// During an action the host is asked to stop and the window stays up for now; otherwise the
// request can only concern a countdown.
void MainWindow::CancelRequested()
{
    if (busy_)
        host_->Cancel();
    else
        StopCountdown();
}

// Esc is taken only while an action runs; at other times it goes to the base class and does not
// end a countdown from here.
void MainWindow::keyPressEvent(QKeyEvent* event)
{
    if (busy_ && event->key() == Qt::Key_Escape) {
        host_->Cancel();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (busy_) {
        // The send stops at its next chance; the window closes once the
        // action has unwound and nothing touches the progress window.
        closePending_ = true;
        host_->Cancel();
        event->ignore();
        return;
    }
    // Reached only when no action runs. Deleting the window sets the QPointer to null, which the
    // countdown methods and the destructor allow for.
    countdownTimer->stop();
    delete progressWindow;
    event->accept();
}
