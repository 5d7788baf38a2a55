#include "Forms.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A secondary window as the program builds them: an edit, OK and Cancel
// buttons with their modal results, and a short-cut handler that closes on Esc.
class SampleForm : public TForm {
public:
    SampleForm()
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("&OK"), this);
        cancel = new QPushButton(QStringLiteral("&Cancel"), this);
        layout->addWidget(edit);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        BindModalResult(ok, mrOk);
        BindModalResult(cancel, mrCancel);
        OnShow = [this] { ++shows; };
        OnClose = [this](TCloseAction& action) {
            closeResults << ModalResult();
            if (refuseClose) {
                refuseClose = false;
                action = caNone;
            }
        };
        OnShortCut = [this](TWMKey& msg, bool& handled) {
            keys << msg.CharCode;
            if (msg.CharCode == VK_ESCAPE)
                Close();
            handled = consumeKeys;
        };
    }

    QLineEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;
    int shows = 0;
    QList<int> closeResults;
    QList<int> keys;
    bool refuseClose = false;
    bool consumeKeys = false;
};

// Runs `step` once the modal loop has started.
void WhenShown(std::function<void()> step)
{
    QTimer::singleShot(0, step);
}

}  // namespace

TEST(Form, ButtonsEndTheModalShowingWithTheirResult)
{
    SampleForm form;
    WhenShown([&] { form.ok->click(); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.closeResults, QList<int>{mrOk});   // the result is known at close

    form.edit->setText(QStringLiteral("kept"));
    WhenShown([&] { form.cancel->click(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(form.shows, 2);
    EXPECT_EQ(form.edit->text(), QStringLiteral("kept"));   // hidden, not destroyed
}

TEST(Form, EscReachesTheShortCutHandlerAndCancels)
{
    SampleForm form;
    WhenShown([&] {
        QTest::keyClick(form.edit, Qt::Key_A);
        QTest::keyClick(form.edit, Qt::Key_Escape);
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    // Each key reaches the handler once, though Qt hands it on to the parents.
    EXPECT_EQ(form.keys, (QList<int>{'A', VK_ESCAPE}));
    EXPECT_EQ(form.edit->text(), QStringLiteral("a"));   // unhandled keys go on to the control
    EXPECT_EQ(form.closeResults, QList<int>{mrCancel});
}

TEST(Form, HandledKeysStopAndCloseCanBeRefused)
{
    SampleForm form;
    form.refuseClose = true;
    WhenShown([&] {
        form.consumeKeys = true;
        QTest::keyClick(form.edit, Qt::Key_B);
        EXPECT_EQ(form.edit->text(), QString());   // a handled key goes no further
        form.consumeKeys = false;
        form.close();                              // the title-bar close box; refused
        QTimer::singleShot(0, [&] {
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(form.ModalResult(), mrNone);
            form.close();
        });
    });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(form.closeResults, (QList<int>{mrCancel, mrCancel}));
}

TEST(Form, LastResultSetInOneHandlerWins)
{
    SampleForm form;
    WhenShown([&] {
        form.Close();
        form.SetModalResult(mrOk);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.closeResults.size(), 1);
}

TEST(Form, ModelessCloseRunsTheCloseHandlerAndHides)
{
    SampleForm form;
    form.Show();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.shows, 1);
    form.Close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.closeResults, QList<int>{mrNone});
    form.Close();   // already hidden: nothing more
    EXPECT_EQ(form.closeResults.size(), 1);
}

TEST(CheckBox, SettingTheStateInCodeRunsTheClickHandlerOnChange)
{
    TCheckBox box(QStringLiteral("Enabled"));
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
    box.SetChecked(false);
    EXPECT_EQ(clicks, 2);
    box.click();   // a click by the user as well
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(box.Checked());
}
