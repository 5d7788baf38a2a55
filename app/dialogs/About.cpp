#include "About.h"

#include "Shell.h"

#include <QLabel>
#include <QMouseEvent>

TAboutForm* AboutForm = nullptr;

void InitAppResources();

namespace {

// A label knows no clicks: this tells the window of one on the link.
class LinkClickFilter : public QObject {
public:
    explicit LinkClickFilter(TAboutForm* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        form_->WebsiteTextClick(watched);
        return true;
    }

private:
    TAboutForm* form_;
};

}  // namespace

TAboutForm::TAboutForm(QWidget* Owner) : TForm(Owner)
{
    InitAppResources();
    setupUi(this);
    // A dialog border without border icons, client area fixed.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(430, 241);
    BindModalResult(Button1, mrOk);
    WebsiteText->installEventFilter(new LinkClickFilter(this));
}

void TAboutForm::WebsiteTextClick(QObject* Sender)
{
    const auto* label = qobject_cast<QLabel*>(Sender);
    if (!label)
        return;
    // The label's text goes to the desktop as an address, never through a shell;
    // whether a browser could open it is not reported.
    ShellExecuteA(nullptr, QString(), label->text(), QString(), QStringLiteral("/"), SW_SHOWDEFAULT);
}
