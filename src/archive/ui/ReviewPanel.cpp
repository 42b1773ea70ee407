#include "ReviewPanel.h"

#include "ArchiveRecordingKey.h"
#include "EvaluationTree.h"
#include "FileNodeData.h"
#include "ReviewTags.h"
#include "WaveName.h"
#include "uLog.h"
#include "uTranslatorStrings.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kNoteIdRole = Qt::UserRole;

QString NoteLine(const TReviewNote& n)
{
    const QString at = n.IsSpan() ? FormatPlayTime(n.StartMs) + QStringLiteral("–") + FormatPlayTime(n.EndMs)
                                  : FormatPlayTime(n.StartMs);
    return at + QStringLiteral("  ") + n.Text;
}

QString Number(double v)
{
    return QLocale(QLocale::Russian).toString(v, 'f', v == std::floor(v) ? 0 : 1);
}

} // namespace

TReviewPanel::TReviewPanel(QWidget* parent) : QGroupBox(Message(417), parent), m_mailbox(std::make_shared<TMailbox>())
{
    setObjectName(QStringLiteral("gbReview"));
    m_mailbox->Target = this;
    BuildControls();
    MakeReview();
    ShowReview();
}

TReviewPanel::~TReviewPanel()
{
    // An answer the store's thread hands over from now on goes nowhere.
    std::lock_guard lock(m_mailbox->Lock);
    m_mailbox->Target = nullptr;
}

void TReviewPanel::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    lState = new QLabel(this);
    lState->setObjectName(QStringLiteral("lReviewState"));
    lState->setWordWrap(true);
    layout->addWidget(lState);
    // Notes, tags and the form side by side, so that all three stay in view while listening.
    parts = new QSplitter(Qt::Horizontal, this);
    parts->setObjectName(QStringLiteral("splitReviewParts"));
    parts->setChildrenCollapsible(false);
    layout->addWidget(parts, 1);
    const auto title = [](const QString& text, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        return l;
    };

    // Notes.
    auto* notes = new QWidget(parts);
    auto* nl = new QVBoxLayout(notes);
    nl->setContentsMargins(2, 2, 2, 2);
    nl->addWidget(title(Message(418), notes));
    lwNotes = new QListWidget(notes);
    lwNotes->setObjectName(QStringLiteral("lwNotes"));
    // A long note wraps; its whole text is also its tool tip.
    lwNotes->setWordWrap(true);
    lwNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    nl->addWidget(lwNotes, 1);
    edNote = new QLineEdit(notes);
    edNote->setObjectName(QStringLiteral("edNote"));
    edNote->setPlaceholderText(Message(418));
    edNote->setToolTip(Message(424));
    nl->addWidget(edNote);
    auto* nb = new QHBoxLayout;
    btnAddNote = new QPushButton(Message(421), notes);
    btnAddNote->setObjectName(QStringLiteral("btnAddNote"));
    btnAddNote->setToolTip(Message(424));
    btnEditNote = new QPushButton(Message(422), notes);
    btnEditNote->setObjectName(QStringLiteral("btnEditNote"));
    btnRemoveNote = new QPushButton(Message(423), notes);
    btnRemoveNote->setObjectName(QStringLiteral("btnRemoveNote"));
    nb->addWidget(btnAddNote);
    nb->addWidget(btnEditNote);
    nb->addWidget(btnRemoveNote);
    nl->addLayout(nb);
    parts->addWidget(notes);
    connect(btnAddNote, &QPushButton::clicked, this, &TReviewPanel::AddNoteClicked);
    connect(edNote, &QLineEdit::returnPressed, this, [this] {
        if (SelectedNote() == 0)
            AddNoteClicked();
        else
            btnEditNote->click();
    });
    connect(btnEditNote, &QPushButton::clicked, this, [this] {
        if (m_review->EditNote(SelectedNote(), edNote->text()))
            edNote->clear();
    });
    connect(btnRemoveNote, &QPushButton::clicked, this, [this] { m_review->RemoveNote(SelectedNote()); });
    connect(lwNotes, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        for (const TReviewNote& n : m_review->Notes())
            if (n.Id == item->data(kNoteIdRole).toLongLong()) {
                edNote->setText(n.Text);
                emit seekRequested(n.StartMs);
            }
    });

    // Tags.
    auto* tags = new QWidget(parts);
    auto* tl = new QVBoxLayout(tags);
    tl->setContentsMargins(2, 2, 2, 2);
    tl->addWidget(title(Message(419), tags));
    lwTags = new QListWidget(tags);
    lwTags->setObjectName(QStringLiteral("lwTags"));
    tl->addWidget(lwTags, 1);
    edTag = new QLineEdit(tags);
    edTag->setObjectName(QStringLiteral("edTag"));
    edTag->setPlaceholderText(Message(425));
    edTag->setMaxLength(reviewtags::kMaxTagLength);
    tl->addWidget(edTag);
    parts->addWidget(tags);
    connect(edTag, &QLineEdit::returnPressed, this, [this] {
        if (m_review->AddTag(edTag->text()))
            edTag->clear();
    });
    connect(lwTags, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (m_filling)
            return;
        if (item->checkState() == Qt::Checked)
            m_review->AddTag(item->text());
        else
            m_review->RemoveTag(item->text());
    });

    // The evaluation.
    auto* form = new QWidget(parts);
    auto* fl = new QVBoxLayout(form);
    fl->setContentsMargins(2, 2, 2, 2);
    auto* fh = new QHBoxLayout;
    fh->addWidget(title(Message(420), form));
    cbForm = new QComboBox(form);
    cbForm->setObjectName(QStringLiteral("cbForm"));
    // The panel fits beside the filters on a 1024-pixel screen: long titles are cut, not widening it.
    cbForm->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbForm->setMinimumContentsLength(8);
    fh->addWidget(cbForm, 1);
    fl->addLayout(fh);
    twForm = new TEvaluationTree(form);
    twForm->setObjectName(QStringLiteral("twForm"));
    connect(twForm, &TEvaluationTree::answersChanged, this, &TReviewPanel::ShowScore);
    fl->addWidget(twForm, 1);
    lScore = new QLabel(form);
    lScore->setObjectName(QStringLiteral("lScore"));
    QFont bold = lScore->font();
    bold.setBold(true);
    lScore->setFont(bold);
    fl->addWidget(lScore);
    edComment = new QLineEdit(form);
    edComment->setObjectName(QStringLiteral("edComment"));
    edComment->setPlaceholderText(Message(434));
    auto* fb = new QHBoxLayout;
    fb->addWidget(edComment, 1);
    btnSaveEvaluation = new QPushButton(Message(426), form);
    btnSaveEvaluation->setObjectName(QStringLiteral("btnSaveEvaluation"));
    fb->addWidget(btnSaveEvaluation);
    fl->addLayout(fb);
    lSaved = new QLabel(form);
    lSaved->setObjectName(QStringLiteral("lSaved"));
    lSaved->setWordWrap(true);
    fl->addWidget(lSaved);
    parts->addWidget(form);
    parts->setStretchFactor(0, 3);
    parts->setStretchFactor(1, 2);
    parts->setStretchFactor(2, 5);
    connect(cbForm, &QComboBox::activated, this, &TReviewPanel::FormChosen);
    connect(btnSaveEvaluation, &QPushButton::clicked, this, &TReviewPanel::SaveEvaluationClicked);
}

void TReviewPanel::SetSetup(TReviewSetup setup)
{
    m_setup = std::move(setup);
    m_forms.Load(m_setup.FormsFolder);
    // A form the administrator got wrong is said in the log, where and why; the others are offered.
    for (const TFormLibrary::TFileError& e : m_forms.Errors())
        LogMessage(QStringLiteral("Review: the form %1 is refused: %2").arg(e.File, e.Error.Text()));
    MakeReview();
    ShowReview();
}

void TReviewPanel::MakeReview()
{
    TRecordingReview::TPost post = m_setup.Post;
    if (!post)
        post = [](TRecordingReview::TJob job) { job(nullptr); };
    m_review = std::make_unique<TRecordingReview>(std::move(post), Deliver(), m_setup.Evaluator);
    m_review->SetChanged([this] { ShowReview(); });
    m_hasRecording = false;
}

TRecordingReview::TDeliver TReviewPanel::Deliver() const
{
    return [mailbox = m_mailbox](std::function<void()> answer) {
        std::lock_guard lock(mailbox->Lock);
        if (mailbox->Target)
            QMetaObject::invokeMethod(mailbox->Target, std::move(answer), Qt::QueuedConnection);
    };
}

void TReviewPanel::SetRecording(const QByteArray& nativePath)
{
    ClearSpan();
    edNote->clear();
    edComment->clear();
    m_shownForm = nullptr;
    m_formLoaded = false;
    if (nativePath.isEmpty()) {
        m_hasRecording = false;
        m_review->Close();
        return;
    }
    m_hasRecording = true;
    const TRecordingKey key = ArchiveRecordingKey(nativePath);
    m_review->Open(key, ParseOperator(BaseNameOf(QFile::decodeName(key.Name))));
}

void TReviewPanel::SetSpan(int64_t startMs, int64_t endMs)
{
    m_spanStart = std::min(startMs, endMs);
    m_spanEnd = std::max(startMs, endMs);
    if (m_spanStart < 0)
        m_spanStart = m_spanEnd = -1;
}

void TReviewPanel::AddNoteClicked()
{
    const int64_t at = m_position ? m_position() : 0;
    const bool span = m_spanStart >= 0 && m_spanEnd > m_spanStart;
    if (m_review->AddNote(span ? m_spanStart : at, span ? m_spanEnd : at, edNote->text())) {
        edNote->clear();
        ClearSpan();
    }
}

void TReviewPanel::SaveEvaluationClicked()
{
    if (m_shownForm)
        m_review->SaveEvaluation(*m_shownForm, ChosenAnswers(), edComment->text());
}

int64_t TReviewPanel::SelectedNote() const
{
    const QListWidgetItem* item = lwNotes->currentItem();
    return item && item->isSelected() ? item->data(kNoteIdRole).toLongLong() : 0;
}

void TReviewPanel::ShowReview()
{
    using S = TRecordingReview::TState;
    const S state = m_review->State();
    QString says;
    if (state == S::Unavailable)
        says = Message(429).arg(m_setup.OpenError ? m_setup.OpenError() : QString());
    else if (m_hasRecording && m_forms.Forms().empty())
        says = Message(430).arg(m_setup.FormsFolder);
    lState->setText(says);
    lState->setVisible(!says.isEmpty());
    const bool ready = state == S::Ready;
    for (QWidget* w : std::initializer_list<QWidget*>{edNote, btnAddNote, btnEditNote, btnRemoveNote, lwTags, edTag,
                                                      cbForm, twForm, edComment, btnSaveEvaluation})
        w->setEnabled(ready);
    ShowNotes();
    ShowTags();
    // The evaluation kept is shown once, when it arrives; the supervisor's answers are left alone.
    const TEvaluation* kept = m_review->Evaluation();
    if (ready && !m_formLoaded) {
        m_formLoaded = true;
        const TReviewForm* form = nullptr;
        if (kept)
            form = m_forms.Find(kept->FormId, kept->FormVersion);
        if (!form && kept)
            form = m_forms.Latest(kept->FormId);
        if (!form && !m_forms.Forms().empty())
            form = m_forms.Latest(m_forms.Forms().front().Id());
        if (kept)
            edComment->setText(kept->Comment);
        ShowForm(form, kept ? kept->Answers : TReviewAnswers());
    } else if (!ready) {
        m_formLoaded = false;
        ShowForm(nullptr, {});
    }
    ShowSaved();
}

void TReviewPanel::ShowNotes()
{
    const int64_t selected = SelectedNote();
    lwNotes->clear();
    for (const TReviewNote& n : m_review->Notes()) {
        auto* item = new QListWidgetItem(NoteLine(n), lwNotes);
        item->setData(kNoteIdRole, qlonglong(n.Id));
        item->setToolTip(n.Text);
        if (n.Id == selected)
            lwNotes->setCurrentItem(item);
    }
    emit notesChanged();
}

void TReviewPanel::ShowTags()
{
    m_filling = true;
    lwTags->clear();
    QStringList offered = reviewtags::BuiltIn();
    for (const QString& t : m_review->Tags())
        if (!offered.contains(t))
            offered << t;
    for (const QString& t : offered) {
        auto* item = new QListWidgetItem(t, lwTags);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_review->Tags().contains(t) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

void TReviewPanel::ShowForm(const TReviewForm* form, const TReviewAnswers& answers)
{
    m_shownForm = form;
    cbForm->clear();
    QStringList ids;
    for (const TReviewForm& f : m_forms.Forms())
        if (!ids.contains(f.Id())) {
            ids << f.Id();
            const TReviewForm* latest = m_forms.Latest(f.Id());
            cbForm->addItem(latest->Title(), latest->Id());
        }
    if (form)
        cbForm->setCurrentIndex(int(ids.indexOf(form->Id())));
    twForm->ShowForm(form, answers);
    ShowScore();
}

const TReviewForm* TReviewPanel::ShownForm() const
{
    return m_shownForm;
}

TReviewAnswers TReviewPanel::ChosenAnswers() const
{
    return twForm->Answers();
}

bool TReviewPanel::ChooseAnswer(const QString& questionId, const TReviewAnswer& answer)
{
    return twForm->Choose(questionId, answer);
}

void TReviewPanel::ShowScore()
{
    if (!m_shownForm) {
        lScore->clear();
        return;
    }
    const TFormScore s = TFormScore::Of(*m_shownForm, ChosenAnswers());
    QString text = Message(427).arg(Number(s.Score), Number(s.MaxScore));
    if (s.CriticalFailed)
        text += QStringLiteral(" — ") + Message(312);
    lScore->setText(text);
}

void TReviewPanel::ShowSaved()
{
    const TEvaluation* kept = m_review->Evaluation();
    if (!kept) {
        lSaved->clear();
        return;
    }
    lSaved->setText(Message(428)
                        .arg(QLocale(QLocale::Russian).toString(kept->At, QStringLiteral("dd.MM.yyyy HH:mm")))
                        .arg(kept->Evaluator)
                        .arg(kept->Revision));
}

void TReviewPanel::FormChosen(int index)
{
    const TReviewForm* form = m_forms.Latest(cbForm->itemData(index).toString());
    const TEvaluation* kept = m_review->Evaluation();
    ShowForm(form, kept && form && kept->FormId == form->Id() ? kept->Answers : TReviewAnswers());
}
