// The About window: its texts, pictures and size, and the web link.
#include "About.h"

#include "Shell.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AboutFormTest, ShowsTheProgramsNameMakerAndPictureInAFixedDialog)
{
    TAboutForm about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About"));
    // With the minimum equal to the maximum, the layout system and the user have no other size to
    // give the window.
    EXPECT_EQ(about.size(), QSize(430, 241));
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    EXPECT_FALSE(about.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMinMaxButtonsHint);

    EXPECT_EQ(about.QuillinLogo->text(), QStringLiteral("Quillin' MP3"));
    EXPECT_EQ(about.QuillinShadow->text(), about.QuillinLogo->text());
    // The shadow lies behind the name, one pixel right and two below.
    EXPECT_EQ(about.QuillinShadow->pos() - about.QuillinLogo->pos(), QPoint(1, 2));
    // Sibling widgets are painted in the order of their parent's child list, so the lower index
    // puts the shadow underneath; the other way round it would cover the name.
    EXPECT_LT(about.children().indexOf(about.QuillinShadow), about.children().indexOf(about.QuillinLogo));
    EXPECT_EQ(about.DescTxt->text(), QStringLiteral("The easy way to manage MP3 tags!"));
    EXPECT_FALSE(about.CopyrightTxt->text().isEmpty());
    EXPECT_FALSE(about.IconText->text().isEmpty());
    EXPECT_FALSE(about.Image1->pixmap().isNull());
    // text() keeps the mnemonic mark, so the ampersand belongs to the expected string.
    EXPECT_EQ(about.Button1->text(), QStringLiteral("&OK"));
    EXPECT_EQ(about.WebsiteText->cursor().shape(), Qt::PointingHandCursor);

    // Every text fits its label at the font the window shows it with.
    for (QLabel* label :
         {about.QuillinLogo, about.VersionTxt, about.DescTxt, about.CopyrightTxt, about.IconText, about.WebsiteText})
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->objectName().toStdString();
}

TEST(AboutFormTest, ClickingTheLinkOpensTheAddressTheLabelShowsOnce)
{
    QList<QUrl> opened;
    const UrlOpener previous = SetUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    TAboutForm about;
    about.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    // Changing the label after construction shows that the address is read from it at the click,
    // not fixed beforehand.
    about.WebsiteText->setText(QStringLiteral("https://example.org/elsewhere"));
    QTest::mouseClick(about.WebsiteText, Qt::LeftButton);
    about.Hide();
    SetUrlOpener(previous);

    // Exactly one entry rules out a double opening, and stopping here on failure keeps opened[0]
    // from indexing an empty list.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://example.org/elsewhere")));
}

}  // namespace
