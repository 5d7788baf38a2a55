#include "EditLimit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

const char* const FilterName = "quillin-typing-limit";

// Sits in front of one edit (and of its combo box, which hands keys and
// input-method text to the edit without passing its event filters) and lets
// only as much of the user's new text through as the limit leaves room for.
class TypingLimitFilter : public QObject {
public:
    TypingLimitFilter(QLineEdit* edit, int limit) : QObject(edit), edit_(edit), limit_(limit)
    {
        setObjectName(QLatin1String(FilterName));
    }

    int Limit() const { return limit_; }
    void SetLimit(int limit) { limit_ = limit; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString FittingPart(const QString& incoming, const QString& remaining) const;
    QString TextWithoutSelection() const;
    void InsertLimited(const QString& incoming);
    bool KeyPress(QObject* watched, QKeyEvent* event);
    bool InputMethod(QObject* watched, QInputMethodEvent* event);
    bool ContextMenu(QContextMenuEvent* event);
    bool MiddleClick(QMouseEvent* event);
    bool Drop(QDropEvent* event);

    QLineEdit* edit_;
    int limit_;
};

TypingLimitFilter* FilterOf(const QLineEdit* edit)
{
    if (!edit)
        return nullptr;
    return dynamic_cast<TypingLimitFilter*>(
        edit->findChild<QObject*>(QLatin1String(FilterName), Qt::FindDirectChildrenOnly));
}

QComboBox* ComboOf(QLineEdit* edit)
{
    auto* box = qobject_cast<QComboBox*>(edit->parentWidget());
    return box && box->lineEdit() == edit ? box : nullptr;
}

// Whether the edit would insert this key's text: the same test the edit
// applies, so that a full field still takes every short-cut and control key.
bool InsertsText(const QKeyEvent* event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    if (first.category() == QChar::Other_Format)
        return true;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

}  // namespace

QStringList VisibleCharacters(const QString& text)
{
    QStringList pieces;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        pieces << text.mid(start, next - start);
        start = next;
    }
    return pieces;
}

int VisibleLength(const QString& text)
{
    return static_cast<int>(VisibleCharacters(text).size());
}

QString LeftVisible(const QString& text, int count)
{
    return count <= 0 ? QString() : VisibleCharacters(text).mid(0, count).join(QString());
}

void SetTypingLimit(QLineEdit* edit, int limit)
{
    if (!edit)
        return;
    TypingLimitFilter* filter = FilterOf(edit);
    if (limit <= 0) {
        delete filter;  // deleting an event filter uninstalls it everywhere
        return;
    }
    if (filter) {
        filter->SetLimit(limit);
        return;
    }
    filter = new TypingLimitFilter(edit, limit);
    edit->installEventFilter(filter);
    if (QComboBox* box = ComboOf(edit))
        box->installEventFilter(filter);
}

int TypingLimit(const QLineEdit* edit)
{
    const TypingLimitFilter* filter = FilterOf(edit);
    return filter ? filter->Limit() : 0;
}

// ---------------------------------------------------------------- the filter

// What of `incoming` fits beside the text that stays. A text set longer
// than the limit by the program leaves no room at all, so the user can only
// shorten it.
QString TypingLimitFilter::FittingPart(const QString& incoming, const QString& remaining) const
{
    return LeftVisible(incoming, limit_ - VisibleLength(remaining));
}

QString TypingLimitFilter::TextWithoutSelection() const
{
    QString text = edit_->text();
    if (edit_->hasSelectedText())
        text.remove(edit_->selectionStart(), edit_->selectionLength());
    return text;
}

// New text replaces the selection, as a paste does; when none of it fits,
// nothing happens and the selection stays.
void TypingLimitFilter::InsertLimited(const QString& incoming)
{
    if (incoming.isEmpty()) {
        if (edit_->hasSelectedText())
            edit_->insert(QString());
        return;
    }
    const QString fit = FittingPart(incoming, TextWithoutSelection());
    if (!fit.isEmpty())
        edit_->insert(fit);
}

bool TypingLimitFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (edit_->isReadOnly())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: return KeyPress(watched, static_cast<QKeyEvent*>(event));
    case QEvent::InputMethod: return InputMethod(watched, static_cast<QInputMethodEvent*>(event));
    case QEvent::ContextMenu: return watched == edit_ && ContextMenu(static_cast<QContextMenuEvent*>(event));
    case QEvent::MouseButtonRelease: return watched == edit_ && MiddleClick(static_cast<QMouseEvent*>(event));
    case QEvent::Drop: return watched == edit_ && Drop(static_cast<QDropEvent*>(event));
    default: return false;
    }
}

bool TypingLimitFilter::KeyPress(QObject* watched, QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        InsertLimited(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        return true;
    }
    if (!InsertsText(event))
        return false;
    const QString fit = FittingPart(event->text(), TextWithoutSelection());
    if (fit == event->text())
        return false;
    if (!fit.isEmpty()) {
        // The shortened key goes the whole way again, so that the field's
        // other key filters still see it.
        QKeyEvent shortened(event->type(), event->key(), event->modifiers(), fit, event->isAutoRepeat(),
                            static_cast<quint16>(event->count()));
        QCoreApplication::sendEvent(watched, &shortened);
    }
    return true;
}

bool TypingLimitFilter::InputMethod(QObject* watched, QInputMethodEvent* event)
{
    const QString commit = event->commitString();
    if (commit.isEmpty())
        return false;
    // The committed text replaces the selection and then the stretch the
    // input method names around the cursor.
    QString remaining = TextWithoutSelection();
    qsizetype cursor = edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
    cursor = std::clamp<qsizetype>(cursor + event->replacementStart(), 0, remaining.size());
    remaining.remove(cursor, std::max(0, event->replacementLength()));
    const QString fit = FittingPart(commit, remaining);
    if (fit == commit)
        return false;
    QInputMethodEvent shortened(event->preeditString(), event->attributes());
    shortened.setCommitString(fit, event->replacementStart(), event->replacementLength());
    QCoreApplication::sendEvent(watched, &shortened);
    return true;
}

// The edit's own menu, with its Paste going through the limit.
bool TypingLimitFilter::ContextMenu(QContextMenuEvent* event)
{
    QMenu* menu = edit_->createStandardContextMenu();
    if (!menu)
        return false;
    bool found = false;
    for (QAction* action : menu->actions()) {
        // Qt has made this connection both by name and by pointer over its versions.
        if (QObject::disconnect(action, &QAction::triggered, edit_, &QLineEdit::paste) ||
            QObject::disconnect(action, SIGNAL(triggered()), edit_, SLOT(paste()))) {
            connect(action, &QAction::triggered, edit_,
                    [this] { InsertLimited(QGuiApplication::clipboard()->text(QClipboard::Clipboard)); });
            found = true;
        }
    }
    if (!found) {
        delete menu;  // a menu of another make: leave it to the edit
        return false;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    return true;
}

// The middle button pastes the selection where the mouse put the cursor.
bool TypingLimitFilter::MiddleClick(QMouseEvent* event)
{
    if (event->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection())
        return false;
    edit_->deselect();
    InsertLimited(QGuiApplication::clipboard()->text(QClipboard::Selection));
    return true;
}

bool TypingLimitFilter::Drop(QDropEvent* event)
{
    const QString text = event->mimeData() ? event->mimeData()->text() : QString();
    if (text.isEmpty() || (event->source() == edit_ && event->dropAction() == Qt::MoveAction))
        return false;  // moving text inside the field does not lengthen it
    const QString fit = FittingPart(text, edit_->text());
    if (fit == text)
        return false;
    if (fit.isEmpty()) {
        event->ignore();
        return true;
    }
    // Only part of the text is taken, so it is copied: a move would delete
    // all of it at its source.
    QMimeData part;
    part.setText(fit);
    QDropEvent shortened(event->position(), Qt::CopyAction, &part, event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(edit_, &shortened);
    event->setDropAction(Qt::CopyAction);
    event->setAccepted(shortened.isAccepted());
    return true;
}
