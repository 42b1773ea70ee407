#include "fmMain.h"

#include "FontUtils.h"
#include "uTranslatorStrings.h"
#include "uTranslatorWorks.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

TZOLForm* ZOLForm = nullptr;

namespace {
// How far the window's outer frame reaches beyond each screen edge.
constexpr int kFrameOverhang = 4;
} // namespace

TZOLForm::TZOLForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ZOLForm"));
    QFont designFont(QStringLiteral("MS Sans Serif"));
    designFont.setPixelSize(13);
    setFont(designFont);

    m_clientArea = new QMdiArea(this);
    m_clientArea->setObjectName(QStringLiteral("ClientArea"));
    m_clientArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_clientArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(m_clientArea);

    setWindowTitle(ProgramTitle());
    TranslateForm(this);
    FixFonts(this);
    ZOLForm = this;
}

TZOLForm::~TZOLForm()
{
    if (ZOLForm == this)
        ZOLForm = nullptr;
}

QMdiSubWindow* TZOLForm::AddChildWindow(QWidget* window, Qt::WindowFlags flags)
{
    return m_clientArea->addSubWindow(window, flags);
}

void TZOLForm::CoverScreen(const QSize& screen)
{
    const QRect outer(-kFrameOverhang, -kFrameOverhang, screen.width() + 2 * kFrameOverhang,
                      screen.height() + 2 * kFrameOverhang);
    // The frame's thickness is known only once the window manager has framed the window;
    // before that it counts as none and the call is repeated after showing.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    move(outer.topLeft());
    resize(outer.size() - frameExtra);
}

void TZOLForm::FitControlWindow(QWidget* controlWindow)
{
    if (!controlWindow)
        return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(controlWindow->parentWidget())) {
        sub->setGeometry(m_clientArea->viewport()->rect());
        sub->showMaximized();
    }
}

void TZOLForm::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}
