#include "AlertDialog.h"

#include "uTranslatorStrings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TAlertDialog::TAlertDialog(const TAlertSettings& settings, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AlertDialog"));
    setWindowTitle(Message(386));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout();
    grid->addWidget(new QLabel(Message(387), this), 0, 0);
    grid->addWidget(new QLabel(Message(388), this), 0, 1);
    grid->addWidget(new QLabel(Message(389), this), 0, 2);
    for (int i = 0; i < kAlertRuleCount; ++i) {
        const AlertRule rule = AlertRule(i);
        auto* name = new QLabel(AlertRuleText(rule), this);
        auto* seconds = new QSpinBox(this);
        seconds->setObjectName(QStringLiteral("ed") + TAlertSettings::Key(rule));
        seconds->setRange(0, TAlertSettings::kMaxSeconds);
        seconds->setValue(settings.Threshold(rule));
        name->setBuddy(seconds);
        auto* sound = new QCheckBox(this);
        sound->setObjectName(QStringLiteral("cb") + TAlertSettings::SoundKey(rule));
        sound->setChecked(settings.SoundOn(rule));
        grid->addWidget(name, i + 1, 0);
        grid->addWidget(seconds, i + 1, 1);
        grid->addWidget(sound, i + 1, 2, Qt::AlignCenter);
        m_seconds[size_t(i)] = seconds;
        m_sounds[size_t(i)] = sound;
    }
    layout->addLayout(grid);
    auto* note = new QLabel(Message(392), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TAlertSettings TAlertDialog::Result() const
{
    TAlertSettings s;
    for (int i = 0; i < kAlertRuleCount; ++i) {
        s.Seconds[size_t(i)] = m_seconds[size_t(i)]->value();
        s.Sound[size_t(i)] = m_sounds[size_t(i)]->isChecked();
    }
    return s;
}
