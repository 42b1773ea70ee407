/*
 * Shows a review form as a two-level tree, sections with their questions, and gives each question
 * a combo box for its answer. A box holds no answer itself: its index points into the list that
 * Choices builds from the question, and ShowForm, Answers and Choose each rebuild that list, so it
 * must come out the same every time. The tree keeps a plain pointer to the form, which therefore
 * has to outlive its use here or be replaced through ShowForm.
 */
#include "EvaluationTree.h"

#include "uTranslatorStrings.h"

#include <QComboBox>
#include <QHeaderView>
#include <optional>
#include <vector>

namespace {

// The item carries its question's id under this role, which is how a box is traced back to its
// question.
constexpr int kQuestionRole = Qt::UserRole + 1;

// The answers a question offers, in the order of its box; the first is "not answered".
std::vector<std::optional<TReviewAnswer>> Choices(const TReviewQuestion& q)
{
    // Index 0 is the empty choice, so on a scale question the index equals the points: index 4 is
    // Scale(4), and "not applicable", if allowed, is index 6. On a yes/no question it is index 3.
    std::vector<std::optional<TReviewAnswer>> out{std::nullopt};
    if (q.AnswerKind == TReviewQuestion::Kind::YesNo) {
        out.push_back(TReviewAnswer::Yes());
        out.push_back(TReviewAnswer::No());
    } else {
        for (int p = 1; p <= 5; ++p)
            out.push_back(TReviewAnswer::Scale(p));
    }
    if (q.NotApplicableAllowed)
        out.push_back(TReviewAnswer::NotApplicable());
    return out;
}

// A scale answer leaves the switch and is shown as its number; the other kinds have a text of
// their own.
QString ChoiceText(const std::optional<TReviewAnswer>& a)
{
    if (!a)
        return QStringLiteral("—");
    switch (a->AnswerKind) {
    case TReviewAnswer::Kind::Yes:
        return Message(313);
    case TReviewAnswer::Kind::No:
        return Message(136);
    case TReviewAnswer::Kind::NotApplicable:
        return Message(432);
    case TReviewAnswer::Kind::Scale:
        break;
    }
    return QString::number(a->Value);
}

// The box of each question's item, by the tree's items: the boxes of a form shown before may
// still wait for their deletion.
template <typename Visit> void EachQuestion(const QTreeWidget& tree, Visit visit)
{
    for (int s = 0; s < tree.topLevelItemCount(); ++s) {
        QTreeWidgetItem* section = tree.topLevelItem(s);
        for (int i = 0; i < section->childCount(); ++i) {
            QTreeWidgetItem* item = section->child(i);
            if (auto* box = qobject_cast<QComboBox*>(tree.itemWidget(item, 1)))
                visit(item->data(0, kQuestionRole).toString(), box);
        }
    }
}

} // namespace

TEvaluationTree::TEvaluationTree(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderHidden(true);
    setWordWrap(true);
    // Qt stretches the last column by default, which would override the fitting of the answer
    // column to its contents.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

void TEvaluationTree::ShowForm(const TReviewForm* form, const TReviewAnswers& answers)
{
    m_form = form;
    clear();
    if (!form)
        return;
    for (const TReviewSection& s : form->Sections()) {
        auto* section = new QTreeWidgetItem(this, {s.Title});
        // Spanning works only for an item that is already in a tree, which the constructor call
        // above has seen to.
        section->setFirstColumnSpanned(true);
        section->setFlags(Qt::ItemIsEnabled);
        QFont bold = section->font(0);
        bold.setBold(true);
        section->setFont(0, bold);
        for (const TReviewQuestion& q : s.Questions) {
            auto* item = new QTreeWidgetItem(section, {q.Critical ? q.Text + QStringLiteral(" (!)") : q.Text});
            // The id is stored apart from the visible text, which may carry the added "(!)".
            item->setData(0, kQuestionRole, q.Id);
            item->setToolTip(0, q.Critical ? q.Text + u'\n' + Message(312) : q.Text);
            auto* box = new QComboBox(this);
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(5);
            box->setObjectName(QStringLiteral("answer_") + q.Id);
            int current = 0;
            const auto choices = Choices(q);
            for (size_t i = 0; i < choices.size(); ++i) {
                box->addItem(ChoiceText(choices[i]));
                // A stored answer that the question no longer offers matches no choice, and the
                // box stays at "not answered".
                if (choices[i] && answers.contains(q.Id) && answers.value(q.Id) == *choices[i])
                    current = int(i);
            }
            box->setCurrentIndex(current);
            // Connected after the box is filled and set, because adding the first entry and
            // setting the index both change the current index; showing a form thus emits no
            // answersChanged.
            connect(box, &QComboBox::currentIndexChanged, this, &TEvaluationTree::answersChanged);
            setItemWidget(item, 1, box);
        }
    }
    expandAll();
}

// Questions left at index 0 are absent from the result rather than stored as empty, and so is a
// box with no current entry (-1).
TReviewAnswers TEvaluationTree::Answers() const
{
    TReviewAnswers out;
    if (!m_form)
        return out;
    EachQuestion(*this, [&](const QString& id, QComboBox* box) {
        const TReviewQuestion* q = m_form->Question(id);
        if (!q)
            return;
        const auto choices = Choices(*q);
        const int at = box->currentIndex();
        if (at > 0 && at < int(choices.size()))
            out.insert(id, *choices[size_t(at)]);
    });
    return out;
}

// Returns false if the question is not in the form or does not offer this answer, such as Scale(3)
// for a yes/no question. A choice that changes the box emits answersChanged, just as one made by
// hand does.
bool TEvaluationTree::Choose(const QString& questionId, const TReviewAnswer& answer)
{
    const TReviewQuestion* q = m_form ? m_form->Question(questionId) : nullptr;
    if (!q)
        return false;
    bool chosen = false;
    EachQuestion(*this, [&](const QString& id, QComboBox* box) {
        if (id != questionId || chosen)
            return;
        const auto choices = Choices(*q);
        // Starts at 1 because entry 0 is the empty optional and must not be dereferenced.
        for (size_t c = 1; c < choices.size(); ++c)
            if (*choices[c] == answer) {
                box->setCurrentIndex(int(c));
                chosen = true;
                return;
            }
    });
    return chosen;
}
