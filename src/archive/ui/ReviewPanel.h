#pragma once

#include "FormLibrary.h"
#include "RecordingReview.h"

#include <QGroupBox>
#include <functional>
#include <memory>
#include <mutex>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class TEvaluationTree;

// How the archive window reaches the review store, handed over by the program.
struct TReviewSetup
{
    TRecordingReview::TPost Post;       // runs a job on the store's thread; null: no store
    std::function<QString()> OpenError; // why the store has no database
    std::function<int32_t()> Evaluator; // the logged-in supervisor's operator number
    QString FormsFolder;
};

// Beside the player: the notes of the recording listened to (a click plays from there), its
// tags and its evaluation on a form of the forms folder, scored as the supervisor answers.
// The logic is TRecordingReview's; this is layout and calls.
class TReviewPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit TReviewPanel(QWidget* parent = nullptr);
    ~TReviewPanel() override;

    void SetSetup(TReviewSetup setup);
    // The recording loaded in the player; an empty path: none.
    void SetRecording(const QByteArray& nativePath);
    // Where a new note goes: the player's position, unless a span was dragged on the bar.
    void SetPositionSource(std::function<int64_t()> position) { m_position = std::move(position); }
    void SetSpan(int64_t startMs, int64_t endMs);
    void ClearSpan() { SetSpan(-1, -1); }
    int64_t SpanStart() const { return m_spanStart; }
    int64_t SpanEnd() const { return m_spanEnd; }

    TRecordingReview* Review() const { return m_review.get(); }
    // Hands answers to this panel's thread while it lives (for the window's own questions).
    TRecordingReview::TDeliver Deliver() const;
    const TFormLibrary& Forms() const { return m_forms; }
    // The form shown and the answers chosen in it.
    const TReviewForm* ShownForm() const;
    TReviewAnswers ChosenAnswers() const;
    // Chooses an answer as the supervisor would (for tests and keys).
    bool ChooseAnswer(const QString& questionId, const TReviewAnswer& answer);
    // Adds a note with the text typed (the handler of the add button).
    void AddNoteClicked();
    void SaveEvaluationClicked();

    QLabel* lState = nullptr;
    QSplitter* parts = nullptr;
    QListWidget* lwNotes = nullptr;
    QLineEdit* edNote = nullptr;
    QPushButton* btnAddNote = nullptr;
    QPushButton* btnEditNote = nullptr;
    QPushButton* btnRemoveNote = nullptr;
    QListWidget* lwTags = nullptr;
    QLineEdit* edTag = nullptr;
    QComboBox* cbForm = nullptr;
    TEvaluationTree* twForm = nullptr;
    QLabel* lScore = nullptr;
    QLineEdit* edComment = nullptr;
    QPushButton* btnSaveEvaluation = nullptr;
    QLabel* lSaved = nullptr;

signals:
    void seekRequested(int64_t ms);
    // The notes changed (for the marks on the playback bar).
    void notesChanged();

private:
    struct TMailbox
    {
        std::mutex Lock;
        QObject* Target = nullptr;
    };

    void BuildControls();
    void MakeReview();
    void ShowReview();
    void ShowNotes();
    void ShowTags();
    void ShowForm(const TReviewForm* form, const TReviewAnswers& answers);
    void ShowScore();
    void ShowSaved();
    void FormChosen(int index);
    int64_t SelectedNote() const;

    TReviewSetup m_setup;
    std::shared_ptr<TMailbox> m_mailbox;
    std::unique_ptr<TRecordingReview> m_review;
    TFormLibrary m_forms;
    const TReviewForm* m_shownForm = nullptr;
    std::function<int64_t()> m_position;
    int64_t m_spanStart = -1;
    int64_t m_spanEnd = -1;
    bool m_filling = false;
    // The recording's evaluation is put into the form once, when it arrives; later changes of
    // the panel leave the supervisor's answers alone.
    bool m_formLoaded = false;
    bool m_hasRecording = false;
};
