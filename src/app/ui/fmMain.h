#pragma once

#include <QMainWindow>

class QMdiArea;
class QMdiSubWindow;

// The frame of the whole program: it covers the screen and holds the archive and control
// windows as child windows in its client area (a QMdiArea as the central widget). Its header
// line, status line, menus, timers, login and server link are added to this class.
class TZOLForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TZOLForm(QWidget* parent = nullptr);
    ~TZOLForm() override;

    QMdiArea* ClientArea() const { return m_clientArea; }
    // Puts a window into the client area as a child window and returns its frame there.
    QMdiSubWindow* AddChildWindow(QWidget* window, Qt::WindowFlags flags = {});

    // Outer bounds including the window frame: the screen plus 4 pixels on every side, so the
    // frame lies outside the screen and the caption stays visible at the top.
    void CoverScreen(const QSize& screen);
    // Places the control window over the free part of the client area.
    void FitControlWindow(QWidget* controlWindow);

signals:
    // The window accepted a close: the program's message loop ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QMdiArea* m_clientArea = nullptr;
};

// The program's main window while it exists.
extern TZOLForm* ZOLForm;
