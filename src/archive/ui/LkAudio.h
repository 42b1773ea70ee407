#pragma once

#include <QWidget>

// The archive window: a child window of the main window's client area, visible from start-up,
// in which the recorded conversations are browsed and played. Its grid, filters and player are
// added to this class.
class TfmLkAudio : public QWidget
{
    Q_OBJECT
public:
    explicit TfmLkAudio(QWidget* parent = nullptr);
    ~TfmLkAudio() override;
};

extern TfmLkAudio* fmLkAudio;
