#include "ScreenPane.h"

#include "FileLocations.h"
#include "FileNodeData.h"
#include "IniFile.h"
#include "IniText.h"
#include "ScreenRecordingSettings.h"
#include "Settings.h"
#include "uLog.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("AUDIOPLAY");

void Log(const QString& text)
{
    if (tUniLog* log = UniLog())
        log->Write(text);
}

QString ScreenDirectoryFromSettings()
{
    const std::optional<IniText> ini = IniText::load(SettingsFileName());
    const TScreenRecordingSettings settings = ini ? TScreenRecordingSettings::Read(*ini) : TScreenRecordingSettings();
    return ResolveScreenDirectory(settings.Directory, ProgramLocations().dataDir);
}

QImage ToImage(const TScreenFilePicture& p)
{
    if (p.Width <= 0 || p.Height <= 0 || p.Rgb32.size() < qsizetype(p.Width) * p.Height * 4)
        return {};
    return QImage(reinterpret_cast<const uchar*>(p.Rgb32.constData()), p.Width, p.Height, p.Width * 4,
                  QImage::Format_RGB32)
        .copy();
}

} // namespace

TScreenSplitter::TScreenSplitter(std::function<int()> listNeeds, std::function<int()> listWants, QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), m_listNeeds(std::move(listNeeds)), m_listWants(std::move(listWants))
{
    setChildrenCollapsible(false);
}

void TScreenSplitter::Arrange()
{
    const int room = (orientation() == Qt::Horizontal ? width() : height()) - handleWidth();
    if (count() < 2 || room <= 0)
        return;
    const int list = orientation() == Qt::Horizontal ? std::clamp(m_listWants(), 0, room - kPaneWidth) : room * 11 / 20;
    setSizes({list, room - list});
}

void TScreenSplitter::resizeEvent(QResizeEvent* event)
{
    const Qt::Orientation wanted =
        width() >= m_listNeeds() + handleWidth() + kPaneWidth ? Qt::Horizontal : Qt::Vertical;
    if (wanted != orientation())
        setOrientation(wanted);
    QSplitter::resizeEvent(event);
    Arrange();
}

void TScreenView::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void TScreenView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (m_picture.isNull())
        return;
    QSize size = m_picture.size();
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, size != m_picture.size());
    painter.drawImage(target, m_picture);
}

TScreenPane::TScreenPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ScreenPane"));
    m_clock.start();
    m_body = new QWidget(this);
    auto* layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    m_title = new QLabel(Message(436), m_body);
    // A long file name is cut rather than widen the window.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setMinimumWidth(40);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_windowBox = new QCheckBox(Message(438), m_body);
    m_windowBox->setObjectName(QStringLiteral("cbScreenWindow"));
    connect(m_windowBox, &QCheckBox::clicked, this, [this](bool on) {
        SetInWindow(on);
        TIniFile ini(SettingsFileName());
        if (!ini.WriteBool(kSection, kKeyWindow, on))
            ReportSettingsWriteError(ini.FileName());
    });
    top->addWidget(m_title, 1);
    top->addWidget(m_windowBox);
    layout->addLayout(top);
    m_view = new TScreenView(m_body);
    m_view->setObjectName(QStringLiteral("ScreenView"));
    m_view->setMinimumSize(160, 100);
    layout->addWidget(m_view, 1);
    auto* controls = new QHBoxLayout;
    m_play = new QToolButton(m_body);
    m_play->setObjectName(QStringLiteral("btnScreenPlay"));
    m_play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_play->setToolTip(Message(439));
    connect(m_play, &QToolButton::clicked, this, [this] {
        if (m_sync.State(Now()) == TScreenSync::TState::Playing)
            PauseAlone();
        else
            PlayAlone();
    });
    m_slider = new QSlider(Qt::Horizontal, m_body);
    m_slider->setObjectName(QStringLiteral("slScreen"));
    connect(m_slider, &QSlider::sliderMoved, this, [this](int v) { SeekAlone(v); });
    m_time = new QLabel(m_body);
    controls->addWidget(m_play);
    controls->addWidget(m_slider, 1);
    controls->addWidget(m_time);
    layout->addLayout(controls);
    m_note = new QLabel(m_body);
    m_note->setObjectName(QStringLiteral("lScreenNote"));
    m_note->setWordWrap(true);
    m_note->hide();
    layout->addWidget(m_note);
    auto* own = new QVBoxLayout(this);
    own->setContentsMargins(0, 0, 0, 0);
    own->addWidget(m_body);

    m_open = new QToolButton(parent);
    m_open->setObjectName(QStringLiteral("btnScreenOpen"));
    m_open->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    m_open->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_open->setText(Message(437));
    connect(m_open, &QToolButton::clicked, this, &TScreenPane::ChooseAndOpen);

    m_window = new QWidget(nullptr, Qt::Window);
    m_window->setObjectName(QStringLiteral("ScreenWindow"));
    m_window->setWindowTitle(Message(436));
    // The program ends with its main window, whether or not the screen's window is open.
    m_window->setAttribute(Qt::WA_QuitOnClose, false);
    auto* windowLayout = new QVBoxLayout(m_window);
    windowLayout->setContentsMargins(2, 2, 2, 2);

    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &TScreenPane::Tick);
    m_worker = std::make_unique<TScreenPictureWorker>(
        [this](const TScreenPictureWorker::Opened& o) {
            QMetaObject::invokeMethod(
                this, [this, o] { Opened(o); }, Qt::QueuedConnection);
        },
        [this](int64_t at, const std::optional<TScreenFilePicture>& p) {
            QMetaObject::invokeMethod(
                this, [this, at, p] { Shown(at, p); }, Qt::QueuedConnection);
        });

    m_dir = ScreenDirectoryFromSettings();
    const TIniFile ini(SettingsFileName());
    m_windowBox->setChecked(ini.ReadBool(kSection, kKeyWindow, false));
    m_inWindow = m_windowBox->isChecked();
    PlaceView();
    ShowAloneControls();
    hide();
}

TScreenPane::~TScreenPane()
{
    // Neither worker posts to a pane that is going.
    m_worker.reset();
    if (m_scanThread.joinable())
        m_scanThread.join();
    delete m_window;
}

void TScreenPane::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (auto* splitter = dynamic_cast<TScreenSplitter*>(parentWidget()))
        splitter->Arrange();
}

int64_t TScreenPane::Now() const
{
    return m_clock.elapsed();
}

void TScreenPane::SetDirectory(const QString& dir)
{
    m_dir = dir.isEmpty() || dir.endsWith(u'/') ? dir : dir + u'/';
    Rescan();
}

void TScreenPane::Rescan()
{
    if (m_scanning) {
        m_scanAgain = true;
        return;
    }
    if (m_scanThread.joinable())
        m_scanThread.join();
    m_scanning = true;
    m_scanThread = std::thread([this, index = m_index, dir = QFile::encodeName(m_dir)] {
        index->Scan(dir);
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_scanning = false;
                if (m_scanThread.joinable())
                    m_scanThread.join();
                emit IndexChanged();
                if (m_scanAgain) {
                    m_scanAgain = false;
                    Rescan();
                }
            },
            Qt::QueuedConnection);
    });
}

std::optional<TScreenMatch> TScreenPane::ScreenOf(int32_t operatorNumber, const TArchiveTime& recordTime) const
{
    // The recordings' names carry the local time; the screens' their UTC.
    return m_index->Find(operatorNumber, recordTime.ToDateTime().toMSecsSinceEpoch());
}

std::optional<TScreenMatch> TScreenPane::ScreenOf(const TFileNodeData& recording) const
{
    if (!recording.RecordTime)
        return std::nullopt;
    return ScreenOf(recording.OperatorNumber, *recording.RecordTime);
}

void TScreenPane::FollowRecording(const TFileNodeData* recording)
{
    const std::optional<TScreenMatch> match = recording ? ScreenOf(*recording) : std::nullopt;
    if (!match) {
        if (!m_sync.IsAlone())
            Close();
        return;
    }
    if (match->Screen.NativePath == m_path && !m_sync.IsAlone()) {
        m_sync.Follow(match->OffsetMs, m_sync.DurationMs());
        return;
    }
    Open(match->Screen.NativePath, false, match->OffsetMs);
}

void TScreenPane::OpenAlone(const QByteArray& nativePath)
{
    Open(nativePath, true, 0);
}

void TScreenPane::ChooseAndOpen()
{
    // Qt's own dialog, in the system's language whatever the desktop's.
    QFileDialog dialog(window(), Message(437), m_dir, Message(440));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Файл:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип:"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Открыть"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        OpenAlone(QFile::encodeName(dialog.selectedFiles().first()));
}

void TScreenPane::FileDeleted(const QByteArray& nativePath)
{
    if (!m_path.isEmpty() && nativePath == m_path)
        Close();
}

void TScreenPane::Open(const QByteArray& nativePath, bool alone, int64_t offsetMs)
{
    m_path = nativePath;
    m_opened = false;
    m_awaiting = true;
    m_problem.clear();
    m_pictureTime = -1;
    m_windowSized = false;
    m_view->SetPicture(QImage());
    if (alone)
        m_sync.Alone(0);
    else
        m_sync.Follow(offsetMs, 0);
    m_title->setText(Message(436) + QStringLiteral(": ") +
                     QFile::decodeName(nativePath.mid(nativePath.lastIndexOf('/') + 1)));
    m_title->setToolTip(m_title->text());
    m_worker->Open(QFile::decodeName(nativePath));
    ShowAloneControls();
    PlaceView();
    m_tick.start();
}

void TScreenPane::Close()
{
    m_tick.stop();
    m_path.clear();
    m_opened = false;
    m_awaiting = false;
    m_problem.clear();
    m_pictureTime = -1;
    m_view->SetPicture(QImage());
    m_sync.Follow(0, 0);
    PlaceView();
}

void TScreenPane::Opened(const TScreenPictureWorker::Opened& o)
{
    m_awaiting = false;
    if (m_path.isEmpty())
        return;
    m_opened = o.Ok;
    if (!o.Ok) {
        m_problem = Message(442).arg(o.Error);
        Log(QStringLiteral("Archive: screen file %1 cannot be read: %2").arg(QFile::decodeName(m_path), o.Error));
    } else if (o.Damaged) {
        m_problem = Message(441);
        Log(QStringLiteral("Archive: screen file %1 is damaged: %2").arg(QFile::decodeName(m_path), o.Error));
    }
    if (m_sync.IsAlone())
        m_sync.Alone(o.DurationMs);
    else
        m_sync.Follow(m_sync.OffsetMs(), o.DurationMs);
    m_slider->setRange(0, int(std::min<int64_t>(o.DurationMs, std::numeric_limits<int>::max())));
    PlaceView();
    Tick();
}

void TScreenPane::Shown(int64_t askedMs, const std::optional<TScreenFilePicture>& picture)
{
    Q_UNUSED(askedMs);
    if (m_awaiting || m_path.isEmpty())
        return; // asked of the file before
    if (!picture) {
        m_sync.Forget();
        return;
    }
    if (picture->PositionMs != m_pictureTime || m_view->Picture().isNull()) {
        const bool first = m_view->Picture().isNull();
        m_view->SetPicture(ToImage(*picture));
        m_pictureTime = picture->PositionMs;
        if (first && m_inWindow)
            PlaceView(); // the window takes the screen's size
    }
    emit PictureShown();
}

void TScreenPane::Tick()
{
    if (m_path.isEmpty() || !m_opened)
        return;
    std::optional<int64_t> ask;
    if (m_sync.IsAlone()) {
        ask = m_sync.ForClock(Now());
        const int64_t at = m_sync.Position(Now());
        if (!m_slider->isSliderDown())
            m_slider->setValue(int(at));
        m_time->setText(FormatPlayTime(at));
        m_play->setIcon(style()->standardIcon(
            m_sync.State(Now()) == TScreenSync::TState::Playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    } else if (m_audio) {
        ask = m_sync.ForAudio(m_audio().PositionMs);
    }
    if (ask)
        m_worker->Request(*ask);
}

void TScreenPane::PlayAlone()
{
    if (!m_sync.IsAlone())
        return;
    m_sync.Play(Now());
    Tick();
}

void TScreenPane::PauseAlone()
{
    if (!m_sync.IsAlone())
        return;
    m_sync.Pause(Now());
    Tick();
}

void TScreenPane::SeekAlone(int64_t positionMs)
{
    if (!m_sync.IsAlone())
        return;
    m_sync.Seek(positionMs, Now());
    Tick();
}

QString TScreenPane::Note() const
{
    return m_problem;
}

void TScreenPane::SetInWindow(bool inWindow)
{
    m_inWindow = inWindow;
    m_windowBox->setChecked(inWindow);
    PlaceView();
}

void TScreenPane::ShowAloneControls()
{
    const bool alone = m_sync.IsAlone() && !m_path.isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(m_play), static_cast<QWidget*>(m_slider), static_cast<QWidget*>(m_time)})
        w->setVisible(alone);
}

// The pane shows beside the list while a screen is open, or its window does.
void TScreenPane::PlaceView()
{
    m_note->setText(m_problem);
    m_note->setVisible(!m_problem.isEmpty());
    const bool open = !m_path.isEmpty();
    QWidget* home = m_inWindow ? m_window : this;
    if (m_body->parentWidget() != home) {
        m_body->setParent(home);
        home->layout()->addWidget(m_body);
        m_body->show();
    }
    if (m_inWindow) {
        hide();
        if (!open) {
            m_window->hide();
            return;
        }
        const QImage& picture = m_view->Picture();
        if (!picture.isNull() && !m_windowSized) {
            // At the screen's own size, as far as the desktop has room.
            m_windowSized = true;
            QSize size =
                picture.size() + QSize(4, 4) + QSize(0, m_body->sizeHint().height() - m_view->sizeHint().height());
            if (const QScreen* screen = QApplication::primaryScreen())
                size = size.boundedTo(screen->availableGeometry().size());
            m_window->resize(size);
        }
        m_window->show();
    } else {
        m_window->hide();
        setVisible(open);
    }
}
