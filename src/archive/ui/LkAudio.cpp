#include "LkAudio.h"

#include "FontUtils.h"
#include "uTranslatorWorks.h"

TfmLkAudio* fmLkAudio = nullptr;

TfmLkAudio::TfmLkAudio(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmLkAudio"));
    setWindowTitle(QStringLiteral("Просмотр записей разговоров"));
    resize(775, 596);
    TranslateForm(this);
    FixFonts(this);
    fmLkAudio = this;
}

TfmLkAudio::~TfmLkAudio()
{
    if (fmLkAudio == this)
        fmLkAudio = nullptr;
}
